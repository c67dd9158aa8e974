#include "viewer_support.h"

#include "fake_platform.h"
#include "state.h"

#include <GL/glut.h>
#include <cstring>

void resetState() {
    viewPosX = 0.0f;
    viewPosY = -5.5f;
    viewPosZ = 0.0f;
    pitch = 0.0f;
    yaw = 0.0f;
    anchorX = 50;
    anchorY = 50;
    lastTicks = 0.0f;
    cullFaces = 1;
    wireframe = 0;
    lampMode = 0;
    light0On = 0;
    light1On = 1;
    light2On = 1;
    light3On = 1;
    smoothShading = 1;
    const float ambient[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    memcpy(ambientLight, ambient, sizeof ambient);
    theMap = nullptr;
    textureIds = nullptr;
    fakeReset();
}

void setLightSwitches(int lamp, const int switches[4]) {
    lampMode = lamp;
    light0On = switches[0];
    light1On = switches[1];
    light2On = switches[2];
    light3On = switches[3];
}

void ensureGlWindow(int width, int height) {
    static int window = 0;
    if (window == 0) {
        int argc = 1;
        char name[] = "roomwalk-test";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        // Clear of the programs' windows and pointer anchors, so that GL tests
        // can run beside the end-to-end ones on the same display.
        glutInitWindowPosition(800, 640);
        glutInitWindowSize(width, height);
        window = glutCreateWindow("roomwalk-test");
    }
    glutSetWindow(window);
}

#include "app.h"
#include "keyboard.h"
#include "map.h"
#include "platform.h"
#include "state.h"

#include <GL/glut.h>
#include <cstdio>

int runRoomwalk(int argc, char** argv, const WindowSettings& settings) {
    windowSettings = settings;
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    if (!settings.fullScreen) {
        glutInitWindowPosition(settings.x, settings.y);
        glutInitWindowSize(settings.width, settings.height);
    }
    // The GL context must exist before anything is loaded: the textures are
    // uploaded as they are read.
    glutCreateWindow("Roomwalk");
    glutSetCursor(GLUT_CURSOR_NONE);
    if (settings.fullScreen) {
        glutFullScreen();
    }

    fprintf(stderr, "reading map: %s...", mapPath);
    theMap = readMap(mapPath);
    if (!theMap) {
        fprintf(stderr, "\nUnable to parse file: %s\n", mapPath);
        return -1;
    }
    fprintf(stderr, " done.\n");
    fprintf(stderr, "reading textures...");
    startScene(readTextureWithDot);
    fprintf(stderr, " done.\n");

    glutKeyboardFunc(onKeyboard);
    glutReshapeFunc(onReshape);
    glutDisplayFunc(onDisplay);
    // The first frame's step counts from here, so it includes the time the
    // window takes to show.
    lastTicks = (float)clockTicks();
    glutMainLoop();
    return 0;
}

#include "app.h"
#include "movement.h"
#include "platform.h"
#include "state.h"

#include <GL/glut.h>

void onReshape(int width, int height) {
    setProjection(width, height);
    if (width == 0) {
        width = 1;
    }
    if (height == 0) {
        height = 1;
    }
    // The anchor comes from the window's size alone and is used as a screen
    // position: the centre when full screen. While another window has the
    // focus the pointer stays where the user has it, and goes to the anchor
    // in the first frame that has the focus again.
    anchorX = width / 2;
    anchorY = height / 2;
    SetCursorPos(anchorX, anchorY);
}

void onDisplay() {
    // One reading of the keys and the pointer serves the whole frame: the
    // walk, the mouse look and the crouch.
    beginInputFrame();
    updateMovement();
    drawFrame(GetKeyState(VK_CONTROL) & keyDownFlag);
    glutSwapBuffers();
    glutPostRedisplay();
}

#include "keyboard.h"

#include "state.h"

#include <GL/glut.h>
#include <cstdlib>

static void flip(int* option) {
    *option = 1 - *option;
}

void onKeyboard(unsigned char key, int, int) {
    switch (key) {
    case 27:
        // Through exit, not _exit: streams are flushed and handlers run.
        exit(1);
    case '1':
        flip(&light0On);
        break;
    case '2':
        flip(&light1On);
        break;
    case '3':
        flip(&light2On);
        break;
    case '4':
        flip(&light3On);
        break;
    case 'x':
        flip(&lampMode);
        break;
    case 'c':
        // Culling and polygon mode are set only at start-up and here, not per
        // frame, so the GL state must follow the switch now.
        flip(&cullFaces);
        if (cullFaces) {
            glEnable(GL_CULL_FACE);
        } else {
            glDisable(GL_CULL_FACE);
        }
        break;
    case 'z':
        flip(&wireframe);
        glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
        break;
    default:
        // Upper case included: C, X and Z are not commands.
        return;
    }
    glutPostRedisplay();
}

// The benchmarks that need GL share one window of the windowed program's size.
#pragma once

#include <GL/glut.h>
#include <cstdlib>

inline void drawNothing() {}

// False without a display; otherwise the window's context is current.
inline bool ensureBenchWindow() {
    static bool windowMade = false;
    if (!windowMade) {
        if (!getenv("DISPLAY")) {
            return false;
        }
        int argc = 1;
        char name[] = "roomwalk-bench";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowSize(400, 320);
        glutCreateWindow("roomwalk-bench");
        // GLUT insists on one when its events are run.
        glutDisplayFunc(drawNothing);
        windowMade = true;
    }
    return true;
}

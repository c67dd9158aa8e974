#include "lights.h"
#include "drawing.h"
#include "state.h"

#include <GL/gl.h>

namespace {

const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat lampPosition[4] = {6.0f, 8.0f, 28.0f, 1.0f};

const GLenum rigLights[rigLightCount] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3};
const int* const rigOn[rigLightCount] = {&light0On, &light1On, &light2On, &light3On};

void lightWhite(GLenum light, const GLfloat* position) {
    glLightfv(light, GL_POSITION, position);
    glLightfv(light, GL_SPECULAR, white);
    glLightfv(light, GL_DIFFUSE, white);
}

} // namespace

// Positions are given under the view transform every frame, so the lights
// stay put in the world while the viewer moves.
void setupLights() {
    // The surface normals are not unit length.
    glEnable(GL_NORMALIZE);
    glEnable(GL_LIGHTING);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambientLight);
    glShadeModel(smoothShading ? GL_SMOOTH : GL_FLAT);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    if (lampMode) {
        glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
        lightWhite(GL_LIGHT0, lampPosition);
        glEnable(GL_LIGHT0);
        glDisable(GL_LIGHT1);
        glDisable(GL_LIGHT2);
        glDisable(GL_LIGHT3);
        return;
    }
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 0);
    for (int i = 0; i < rigLightCount; i++) {
        if (*rigOn[i]) {
            // w = 0: a direction towards the light
            const GLfloat position[4] = {rigTowards[i][0], rigTowards[i][1], rigTowards[i][2],
                                         0.0f};
            lightWhite(rigLights[i], position);
            glEnable(rigLights[i]);
        } else {
            glDisable(rigLights[i]);
        }
    }
}

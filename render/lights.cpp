#include "lights.h"
#include "state.h"

#include <GL/gl.h>

namespace {

const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const GLfloat lampPosition[4] = {6.0f, 8.0f, 28.0f, 1.0f};

struct RigLight {
    GLenum light;
    const int* on;
    GLfloat position[4]; // w = 0: a direction towards the light
};

const RigLight rig[4] = {
    {GL_LIGHT0, &light0On, {1.0f, 1.0f, 1.0f, 0.0f}},
    {GL_LIGHT1, &light1On, {-1.0f, 1.0f, -1.0f, 0.0f}},
    {GL_LIGHT2, &light2On, {28.0f, 8.0f, 0.0f, 0.0f}},
    {GL_LIGHT3, &light3On, {28.0f, 8.0f, 53.0f, 0.0f}},
};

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
    for (const RigLight& each : rig) {
        if (*each.on) {
            lightWhite(each.light, each.position);
            glEnable(each.light);
        } else {
            glDisable(each.light);
        }
    }
}

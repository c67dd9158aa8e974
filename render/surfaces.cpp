#include "surfaces.h"
#include "drawing.h"
#include "lights.h"
#include "map.h"
#include "state.h"

#include <GL/gl.h>

namespace {

// Texture row 0 is the bottom row of the picture, so corner 0 (top left)
// takes t = 1.
const GLfloat cornerTexCoords[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};

const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// A textured surface gets the fixed grey of drawing.h.
void applyTexturedMaterial() {
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, texturedAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, texturedDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0.0f);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
}

void applyColouredMaterial(const Surface& surface) {
    const GLfloat ambient[4] = {surface.color[0] * colouredAmbientShare,
                                surface.color[1] * colouredAmbientShare,
                                surface.color[2] * colouredAmbientShare, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, surface.color);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, surface.specular);
    // Passed unclamped: GL refuses a value outside 0 to 128 and keeps the
    // previous surface's shininess.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, surface.shininess);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, surface.emission);
}

} // namespace

void drawWorld() {
    setupLights();
    for (int i = 0; i < theMap->numSurfaces; i++) {
        const Surface& surface = theMap->surfaces[i];
        if (surface.textureIndex >= 0) {
            // An index with no texture behind it is drawn like an image that
            // failed to load: untextured, with the fixed material.
            if (textureIds && surface.textureIndex < theMap->numTextures) {
                glEnable(GL_TEXTURE_2D);
                glBindTexture(GL_TEXTURE_2D, textureIds[surface.textureIndex]);
            } else {
                glDisable(GL_TEXTURE_2D);
            }
            applyTexturedMaterial();
        } else {
            glDisable(GL_TEXTURE_2D);
            applyColouredMaterial(surface);
        }
        glBegin(GL_QUADS);
        setQuadNormal(surface);
        for (int j = 0; j < 4; j++) {
            glTexCoord2f(cornerTexCoords[j][0], cornerTexCoords[j][1]);
            glVertex3f(surface.vertices[j][0] * worldScale, surface.vertices[j][1] * worldScale,
                       surface.vertices[j][2] * worldScale);
        }
        glEnd();
    }
}

// Left unnormalised: the lighting rig turns on GL_NORMALIZE.
void setQuadNormal(Surface surface) {
    const float* v0 = surface.vertices[0];
    const float* v1 = surface.vertices[1];
    const float* v3 = surface.vertices[3];
    float ux = v1[0] - v0[0], uy = v1[1] - v0[1], uz = v1[2] - v0[2];
    float wx = v3[0] - v0[0], wy = v3[1] - v0[1], wz = v3[2] - v0[2];
    glNormal3f(uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx);
}

#include "view.h"
#include "app.h"
#include "map.h"
#include "state.h"
#include "surfaces.h"

#include <GL/glu.h>

void startScene(TextureReader read) {
    // The textures are uploaded as they are read, into the context that
    // draws them.
    loadTexturesWith(read);
    initView();
    initRenderState();
}

void initView() {
    viewPosX = worldScale * theMap->startX;
    viewPosY = worldScale * theMap->startY;
    viewPosZ = worldScale * theMap->startZ;
    pitch = theMap->startPitch;
    yaw = theMap->startYaw;
}

void initRenderState() {
    glEnable(GL_DEPTH_TEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
    glCullFace(GL_BACK);
    if (cullFaces) {
        glEnable(GL_CULL_FACE);
    } else {
        glDisable(GL_CULL_FACE);
    }
}

void setProjection(int width, int height) {
    glViewport(0, 0, width, height);
    if (width == 0) {
        width = 1;
    }
    if (height == 0) {
        height = 1;
    }
    float aspect = (float)width / (float)height;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(windowSettings.fieldOfView, aspect, nearDistance, windowSettings.farDistance);
}

void drawFrame(bool crouched) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glPushMatrix();
    glRotatef(pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(yaw, 0.0f, 1.0f, 0.0f);
    // Crouching lowers the eye only while Ctrl is held; viewPosY stays.
    if (crouched) {
        glTranslatef(viewPosX, viewPosY / 2.0f, viewPosZ);
    } else {
        glTranslatef(viewPosX, viewPosY, viewPosZ);
    }
    glPushMatrix();
    drawWorld();
    glPopMatrix();
    glDisable(GL_TEXTURE_2D);
    glPopMatrix();
    glFlush();
}

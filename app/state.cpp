#include "state.h"
#include "app.h"
#include "drawing.h"

// fullScreenSettings and windowedSettings are core numbers (drawing.cpp):
// the exporter's camera and the importer's start pose show what
// roomwalk-windowed shows.
WindowSettings windowSettings = windowedSettings;

float viewPosX = 0.0f;
float viewPosY = -5.5f;
float viewPosZ = 0.0f;
float pitch = 0.0f;
float yaw = 0.0f;
int anchorX = 50;
int anchorY = 50;
float lastTicks = 0.0f;

const float mouseSensitivity = 0.15f;
const float moveSpeed = 15.0f;

int cullFaces = 1;
int wireframe = 0;
int lampMode = 0;
int light0On = rigOnAtStart[0];
int light1On = rigOnAtStart[1];
int light2On = rigOnAtStart[2];
int light3On = rigOnAtStart[3];
int smoothShading = 1;
float ambientLight[4] = {rigAmbient, rigAmbient, rigAmbient, 1.0f};

Map* theMap = nullptr;
GLuint* textureIds = nullptr;

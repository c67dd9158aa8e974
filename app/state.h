// The whole run-time state of Roomwalk: one instance of each, read and
// written in place by the modules that own the behaviour.
#pragma once

#include <GL/gl.h>

struct Map;

// ViewerState. The view position is the world's translation, so the eye
// stands at its negation; world units are map units times worldScale.
extern float viewPosX;
extern float viewPosY;
extern float viewPosZ;
extern float pitch;     // degrees about X; larger looks down
extern float yaw;       // degrees about Y; larger turns right
extern int anchorX;     // pointer anchor in screen pixels
extern int anchorY;
extern float lastTicks; // clock reading of the previous frame, ms

// Tuning values, never written at run time. worldScale is defined with the
// numbers that the tools share (drawing.cpp).
extern const float worldScale;
extern const float mouseSensitivity; // degrees per pixel
extern const float moveSpeed;        // world units per second

// RenderOptions. Switches hold 0 or 1; a key flips v to 1 - v.
extern int cullFaces;
extern int wireframe;
extern int lampMode;
extern int light0On;
extern int light1On;
extern int light2On;
extern int light3On;
extern int smoothShading;
extern float ambientLight[4];

// The loaded world; both live until the process ends.
extern Map* theMap;
extern GLuint* textureIds;

// The frame as GL alone draws it, with no window behind it: the programs
// draw each frame through these, and so does a picture taken offscreen, so
// that a picture is what the programs show.
#pragma once

#include "textures.h"

// What the programs and a picture do once, in this order, with theMap set
// and a GL context current: the map's textures read through `read` and
// uploaded, the view at the map's start, the render state set.
void startScene(TextureReader read);
// The start pose of the map as the view.
void initView();
// The GL state the programs set once, before their first frame.
void initRenderState();
// The viewport and the programs' projection (field of view and far distance
// of the settings in force) for a framebuffer of that size.
void setProjection(int width, int height);
// Clears and draws the house from the view; a crouch lowers the eye to half
// its height.
void drawFrame(bool crouched);

// The frame as GL alone draws it, with no window behind it: the programs
// draw each frame through these, and so does a picture taken offscreen, so
// that a picture is what the programs show.
#pragma once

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

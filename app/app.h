// Start-up and the frame loop.
#pragma once

// WindowSettings and the two programs' settings, which the tools share.
#include "drawing.h"
// The frame without the window, which the programs draw through.
#include "view.h"

extern WindowSettings windowSettings; // the one in force

// Relative to the working directory; messages print it as written here
// (defined beside the reader, which the tools share: map_reader.cpp).
extern const char* const mapPath;

// Opens the window, loads the world and enters GLUT's loop. Returns -1 only
// when the map cannot be read; otherwise it never returns.
int runRoomwalk(int argc, char** argv, const WindowSettings& settings);

void onReshape(int width, int height);
void onDisplay();

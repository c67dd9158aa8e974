// Turning and looking up and down with the mouse.
#pragma once

// x, y: the pointer in screen pixels, the coordinates of the anchor.
void applyMouseLook(int x, int y);

// Drawing the house: every surface of the map as one lit quad.
#pragma once

struct Surface;

void drawWorld();
void setQuadNormal(Surface surface);

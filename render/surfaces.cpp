#include "render/surfaces.h"
#include "map/map.h"

// Not written yet.
void drawWorld() {}
void setQuadNormal(Surface) {}

#include "image/textures.h"

// Not written yet.
void loadTextures() {}
void loadTexture(const char*) {}

#include "render/lights.h"

// Not written yet.
void setupLights() {}

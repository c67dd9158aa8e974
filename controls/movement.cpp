#include "controls/movement.h"

// Not written yet.
float frameStep() { return 0.0f; }
void updateMovement() {}

#include "controls/mouse_look.h"

// Not written yet.
void applyMouseLook(int, int) {}

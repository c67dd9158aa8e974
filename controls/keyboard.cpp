#include "controls/keyboard.h"

// Not written yet.
void onKeyboard(unsigned char, int, int) {}

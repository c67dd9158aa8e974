// The keyboard commands: light switches, lamp mode, culling, wireframe, Esc.
#pragma once

void onKeyboard(unsigned char key, int x, int y);

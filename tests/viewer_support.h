// What the viewer's tests share: a clean process-wide state and one real
// GL window.
#pragma once

// Every process-wide variable back to its start value, the fake platform too.
void resetState();

// The lamp mode and the four light switches, as the keys would leave them.
void setLightSwitches(int lamp, const int switches[4]);

// Creates the test window once per process (a double-buffered RGB window
// with depth, like the programs') and makes its context current. Draw into
// the back buffer and read it back with glReadPixels.
void ensureGlWindow(int width = 64, int height = 64);

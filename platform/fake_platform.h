// The steerable backend that tests link instead of X11.
#pragma once

#include "platform.h"

// The fake answers from what was set last, with or without a frame's reading.
void fakeReset(); // no key held, pointer readable at (0, 0), clock 0, no warps, no frames
void fakeSetKey(int virtualKey, bool down);
void fakeSetPointer(int x, int y);
void fakeSetPointerReadable(bool readable);
void fakeSetTicks(int ticks);
int fakeWarpCount(); // SetCursorPos calls since the last reset
CursorPoint fakeLastWarp();
int fakeInputFrames(); // beginInputFrame calls since the last reset

#include "fake_platform.h"

#include <cstring>

static bool keysDown[256];
static CursorPoint pointer;
static bool pointerReadable = true;
static int ticks;
static int warps;
static CursorPoint lastWarp;
static int inputFrames;

void fakeReset() {
    memset(keysDown, 0, sizeof keysDown);
    pointer = {0, 0};
    pointerReadable = true;
    ticks = 0;
    warps = 0;
    lastWarp = {0, 0};
    inputFrames = 0;
}

void fakeSetKey(int virtualKey, bool down) { keysDown[virtualKey & 0xFF] = down; }
void fakeSetPointer(int x, int y) { pointer = {x, y}; }
void fakeSetPointerReadable(bool readable) { pointerReadable = readable; }
void fakeSetTicks(int newTicks) { ticks = newTicks; }
int fakeWarpCount() { return warps; }
CursorPoint fakeLastWarp() { return lastWarp; }
int fakeInputFrames() { return inputFrames; }

void beginInputFrame() { inputFrames++; }

short GetKeyState(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 0xFF) {
        return 0;
    }
    return keysDown[virtualKey] ? keyDownFlag : 0;
}

bool GetCursorPos(CursorPoint* point) {
    if (!pointerReadable) {
        return false;
    }
    *point = pointer;
    return true;
}

bool SetCursorPos(int x, int y) {
    warps++;
    lastWarp = {x, y};
    pointer = {x, y};
    return true;
}

int clockTicks() { return ticks; }

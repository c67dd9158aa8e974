// The few services of the desktop that the controls poll every frame: key
// state, the pointer and a real-time clock. Two backends stand behind this
// header: X11 for the programs, a fake that tests steer (fake_platform.h).
#pragma once

// Virtual-key codes. Letter keys are their upper-case character codes
// ('W', 'A', 'S', 'D') and name the physical key, whatever it would type.
enum VirtualKey : int {
    VK_CONTROL = 0x11, // either Ctrl key
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
};

// Set in GetKeyState's result while the key is held down.
const short keyDownFlag = 0x80;

struct CursorPoint {
    int x;
    int y;
};

// Held-down state of a key at this moment; keys count only while Roomwalk's
// window has the input focus.
short GetKeyState(int virtualKey);
// The pointer in screen pixels, origin at the screen's top-left corner.
// False when it cannot be read for Roomwalk: on another screen, or while
// another window has the focus.
bool GetCursorPos(CursorPoint* point);
// Moves the pointer to a screen position; a still mouse reads it back on
// the next frame.
bool SetCursorPos(int x, int y);
// Whole milliseconds of real time since the program started.
int clockTicks();

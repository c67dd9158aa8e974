// The few services of the desktop that the controls poll every frame: key
// state, the pointer and a real-time clock. The programs link the X11 one,
// the viewer's tests a fake they steer (fake_platform.h). Drawing offscreen
// (offscreen.h) implements none of it: the scene it draws through asks
// nothing of the desktop.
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

// Reads the focus, the keys and the pointer once, at the start of a frame;
// the three calls below answer from this reading until the next one, so a
// frame costs the desktop the same few questions however often it asks.
void beginInputFrame();
// Held-down state of a key at the frame's reading; keys count only while
// Roomwalk's window has the input focus.
short GetKeyState(int virtualKey);
// The pointer in screen pixels at the frame's reading, origin at the
// screen's top-left corner. False when it cannot be read for Roomwalk: on
// another screen, or while another window has the focus.
bool GetCursorPos(CursorPoint* point);
// Moves the pointer to a screen position, only while Roomwalk has the focus:
// the pointer belongs to whoever the user works with. Otherwise the position
// is kept and the pointer goes there in the first frame that has the focus.
// False when the pointer was not moved now. A still mouse reads the position
// back, in this frame and the next.
bool SetCursorPos(int x, int y);
// Whole milliseconds of real time since the program started.
int clockTicks();

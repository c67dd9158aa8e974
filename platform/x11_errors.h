// Which errors from the X server Roomwalk survives. Xlib's own handler ends
// the program on any error, but on a desktop the windows that Roomwalk asks
// about (the focus, the window under the pointer, a window manager's frame
// on the way up the tree) belong to other programs and may be gone by the
// time the question arrives. This header names no X type, so a test can
// ask the choice without a server.
#pragma once

enum class XErrorVerdict {
    Ignore, // someone else's window went away: take it as gone
    Fatal,  // Xlib's own handler reports it and ends the program
};

// What an XErrorEvent says, in the protocol's numbers.
struct XErrorFacts {
    int errorCode;
    int requestCode; // the major opcode
    unsigned long resourceId;
};

// ownWindow is Roomwalk's window, which is also its GL drawable; 0 while
// it is not known, when every error is fatal.
XErrorVerdict judgeXError(const XErrorFacts& error, unsigned long ownWindow);

// The platform services on X11. freeglut owns the connection and the window;
// they are borrowed from the current GL context, so nothing here depends on
// GLUT and nothing works before the window exists.
#include "platform.h"
#include "x11_errors.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <ctime>

static long long monotonicMillis() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Taken during static initialisation, before main.
static const long long startMillis = monotonicMillis();

int clockTicks() {
    return (int)(monotonicMillis() - startMillis);
}

// The child of the root that holds w: the window that a window manager
// reparents, or w itself on a server without one. The walk learns the root
// on the way. None when a window on the way has gone, which happens to
// other programs' windows at any time (onXError lets that pass).
static Window topLevelOf(Display* display, Window w, Window* rootOut = nullptr) {
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, w, &root, &parent, &children, &count)) {
            return None;
        }
        if (children) {
            XFree(children);
        }
        if (rootOut) {
            *rootOut = root;
        }
        if (parent == root || parent == None) {
            return w;
        }
        w = parent;
    }
}

// What the server said at the start of the frame. Every frame asks the same
// few questions (the focus, the key map, the pointer), each round trip costs
// tens of microseconds, and within a frame the answers would hardly differ.
struct InputSnapshot {
    bool taken; // by at least one frame
    bool focused;
    char keys[32];
    bool pointerReadable;
    int pointerX, pointerY;
};

// Facts about the window that change only when a window manager reparents
// it or starts, so they are looked up again only when the focus answer
// cannot be matched against them.
struct WindowFacts {
    Display* display;
    Window window;   // GLUT's
    Window topLevel; // the window manager's frame, or window itself
    Window root;
    Window lastForeign; // the last window found to be someone else's
};

static InputSnapshot snapshot;
static WindowFacts facts;
static bool warpPending;
static int pendingX, pendingY;

static XErrorHandler xlibHandler;

static int onXError(Display* display, XErrorEvent* error) {
    XErrorFacts said = {error->error_code, error->request_code, error->resourceid};
    if (judgeXError(said, facts.window) == XErrorVerdict::Ignore) {
        return 0;
    }
    // Xlib's handler prints the error and exits with status 1; should some
    // library's handler stand there instead and return, the end is the same.
    xlibHandler(display, error);
    exit(1);
}

// Once, when the window is known: until then no other program's window is
// asked about. freeglut sets no handler of its own that stays; its
// spaceball code swaps one in around a single request and puts back
// whatever it found, this one included.
static void installErrorHandler() {
    if (!xlibHandler) {
        xlibHandler = XSetErrorHandler(onXError);
    }
}

static bool currentWindow(Display** display, Window* window) {
    *display = glXGetCurrentDisplay();
    *window = glXGetCurrentDrawable();
    return *display && *window;
}

static bool learnTopLevel() {
    facts.topLevel = topLevelOf(facts.display, facts.window, &facts.root);
    facts.lastForeign = None;
    return facts.topLevel != None;
}

// Whether a window that the server named (the focus, or the top-level window
// under the pointer) is Roomwalk's. Only an unknown window costs a walk up
// the tree; a window manager that has just reparented Roomwalk is noticed
// there too.
static bool isOurs(Window w) {
    if (w == None) {
        return false;
    }
    if (w == facts.topLevel || w == facts.window) {
        return true;
    }
    if (w == facts.lastForeign) {
        return false;
    }
    if (!learnTopLevel()) {
        return false;
    }
    if (w == facts.topLevel || topLevelOf(facts.display, w) == facts.topLevel) {
        return true;
    }
    facts.lastForeign = w;
    return false;
}

// False when the pointer is on another screen of the display.
static bool queryPointer(Window* child) {
    Window root;
    int rootX, rootY, winX, winY;
    unsigned mask;
    if (!XQueryPointer(facts.display, facts.root, &root, child, &rootX, &rootY, &winX, &winY,
                       &mask)) {
        return false;
    }
    snapshot.pointerX = rootX;
    snapshot.pointerY = rootY;
    return true;
}

static void warp(int x, int y) {
    XWarpPointer(facts.display, None, facts.root, 0, 0, 0, 0, x, y);
    // The server handles a client's requests in order, so the next pointer
    // query reads this position back without waiting here for a round trip.
    XFlush(facts.display);
    snapshot.pointerReadable = true;
    snapshot.pointerX = x;
    snapshot.pointerY = y;
}

// The server's key map is global: a key held while another program has the
// focus must not walk Roomwalk. A server without a window manager gives the
// focus to the window under the pointer, which counts as focus too. So does
// a focus on the root window itself, where the focus falls back when a
// focused window goes away: keys then go to the window under the pointer.
void beginInputFrame() {
    snapshot.focused = false;
    snapshot.pointerReadable = false;
    Display* display;
    Window window;
    if (!currentWindow(&display, &window)) {
        return;
    }
    if (display != facts.display || window != facts.window) {
        facts = WindowFacts{display, window, None, None, None};
        installErrorHandler();
        if (!learnTopLevel()) {
            return;
        }
    }
    snapshot.taken = true;
    Window focus;
    int revertTo;
    XGetInputFocus(display, &focus, &revertTo);
    if (focus == PointerRoot || focus == facts.root) {
        Window child = None;
        snapshot.pointerReadable = queryPointer(&child);
        snapshot.focused = snapshot.pointerReadable && isOurs(child);
    } else {
        snapshot.focused = isOurs(focus);
        if (snapshot.focused && !warpPending) {
            Window child;
            snapshot.pointerReadable = queryPointer(&child);
        }
    }
    if (!snapshot.focused) {
        return;
    }
    if (warpPending) {
        warpPending = false;
        warp(pendingX, pendingY);
    }
    XQueryKeymap(display, snapshot.keys);
}

// The keys that are not letters or digits; Ctrl is either of two.
struct NamedKey {
    int virtualKey;
    KeySym syms[2];
    int count;
};

static const NamedKey namedKeys[] = {
    {VK_CONTROL, {XK_Control_L, XK_Control_R}, 2},
    {VK_LSHIFT, {XK_Shift_L}, 1},
    {VK_RSHIFT, {XK_Shift_R}, 1},
    {VK_LEFT, {XK_Left}, 1},
    {VK_UP, {XK_Up}, 1},
    {VK_RIGHT, {XK_Right}, 1},
    {VK_DOWN, {XK_Down}, 1},
};

// Fills up to two keysyms for a virtual-key code; returns how many.
static int keysymsOf(int virtualKey, KeySym syms[2]) {
    for (const NamedKey& key : namedKeys) {
        if (key.virtualKey == virtualKey) {
            syms[0] = key.syms[0];
            syms[1] = key.syms[1];
            return key.count;
        }
    }
    // Letters by the lower-case keysym: the physical key, whatever its case.
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        syms[0] = XK_a + (virtualKey - 'A');
        return 1;
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        syms[0] = XK_0 + (virtualKey - '0');
        return 1;
    }
    return 0;
}

short GetKeyState(int virtualKey) {
    KeySym syms[2];
    int count = keysymsOf(virtualKey, syms);
    if (!snapshot.focused) {
        return 0;
    }
    for (int i = 0; i < count; i++) {
        // Answered from the key mapping that Xlib keeps, without a request.
        KeyCode code = XKeysymToKeycode(facts.display, syms[i]);
        if (code != 0 && (snapshot.keys[code / 8] & (1 << (code % 8)))) {
            return keyDownFlag;
        }
    }
    return 0;
}

bool GetCursorPos(CursorPoint* point) {
    if (!snapshot.focused || !snapshot.pointerReadable) {
        return false;
    }
    point->x = snapshot.pointerX;
    point->y = snapshot.pointerY;
    return true;
}

bool SetCursorPos(int x, int y) {
    // Before the first frame nobody knows who has the focus: the first
    // frame decides, and moves the pointer if it is ours.
    if (!snapshot.taken || !snapshot.focused) {
        warpPending = true;
        pendingX = x;
        pendingY = y;
        return false;
    }
    warpPending = false;
    warp(x, y);
    return true;
}

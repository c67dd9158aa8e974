// The platform services on X11. freeglut owns the connection and the window;
// they are borrowed from the current GL context, so nothing here depends on
// GLUT and nothing works before the window exists.
#include "platform/platform.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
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
// on the way, which spares the focus test a round trip of its own.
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

static Window rootOf(Display* display, Window w) {
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!XGetGeometry(display, w, &root, &x, &y, &width, &height, &border, &depth)) {
        return None;
    }
    return root;
}

// The server's key map is global: a key held while another program has the
// focus must not walk Roomwalk. A server without a window manager gives the
// focus to the window under the pointer, which counts as focus too. So does
// a focus on the root window itself, where the focus falls back when a
// focused window goes away: keys then go to the window under the pointer.
static bool ownsFocus(Display* display, Window window) {
    Window focus;
    int revertTo;
    XGetInputFocus(display, &focus, &revertTo);
    if (focus == None) {
        return false;
    }
    Window screenRoot = None;
    Window ours = topLevelOf(display, window, &screenRoot);
    if (ours == None) {
        return false;
    }
    if (focus != PointerRoot && focus != screenRoot) {
        return topLevelOf(display, focus) == ours;
    }
    Window root, child;
    int rootX, rootY, winX, winY;
    unsigned mask;
    if (!XQueryPointer(display, screenRoot, &root, &child, &rootX, &rootY, &winX, &winY, &mask)) {
        return false;
    }
    return child != None && child == ours;
}

static bool currentWindow(Display** display, Window* window) {
    *display = glXGetCurrentDisplay();
    *window = glXGetCurrentDrawable();
    return *display && *window;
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
    Display* display;
    Window window;
    KeySym syms[2];
    int count = keysymsOf(virtualKey, syms);
    if (count == 0 || !currentWindow(&display, &window) || !ownsFocus(display, window)) {
        return 0;
    }
    char keys[32];
    XQueryKeymap(display, keys);
    for (int i = 0; i < count; i++) {
        KeyCode code = XKeysymToKeycode(display, syms[i]);
        if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) {
            return keyDownFlag;
        }
    }
    return 0;
}

bool GetCursorPos(CursorPoint* point) {
    Display* display;
    Window window;
    if (!currentWindow(&display, &window) || !ownsFocus(display, window)) {
        return false;
    }
    Window root, child;
    int rootX, rootY, winX, winY;
    unsigned mask;
    // False when the pointer is on another screen of the display.
    if (!XQueryPointer(display, rootOf(display, window), &root, &child, &rootX, &rootY, &winX,
                       &winY, &mask)) {
        return false;
    }
    point->x = rootX;
    point->y = rootY;
    return true;
}

bool SetCursorPos(int x, int y) {
    Display* display;
    Window window;
    if (!currentWindow(&display, &window)) {
        return false;
    }
    XWarpPointer(display, None, rootOf(display, window), 0, 0, 0, 0, x, y);
    // Wait until the server has moved it, so that the next frame reads the
    // anchor back when the mouse has not moved.
    XSync(display, False);
    return true;
}

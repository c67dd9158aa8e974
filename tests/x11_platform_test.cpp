// The X11 backend against a real server: keys through the server's key map,
// the pointer in root coordinates, and who has the focus. Keys are pressed
// with xdotool (XTest), as the end-to-end tests do.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "platform/platform.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

Display* display;
Window ours;  // the GLUT window
Window other; // another program's window, as far as focus goes
Window root;

void runXdotool(const std::string& args) {
    std::string command = "xdotool " + args;
    ASSERT_EQ(system(command.c_str()), 0) << command;
}

// True once the server's key map shows the key down, whoever has the focus.
bool physicallyDown(KeySym sym) {
    KeyCode code = XKeysymToKeycode(display, sym);
    for (int i = 0; i < 200; i++) {
        char keys[32];
        XQueryKeymap(display, keys);
        if (keys[code / 8] & (1 << (code % 8))) {
            return true;
        }
        usleep(5000);
    }
    return false;
}

void movePointer(int x, int y) {
    XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
    XSync(display, False);
}

void setFocus(Window focus) {
    XSetInputFocus(display, focus, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

void waitUntilViewable(Window window) {
    for (int i = 0; i < 500; i++) {
        glutMainLoopEvent();
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        if (attributes.map_state == IsViewable) {
            return;
        }
        usleep(2000);
    }
    FAIL() << "window never became viewable";
}

void noDisplay() {}

class X11Platform : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        int argc = 1;
        char name[] = "x11-platform-test";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        glutInitWindowPosition(300, 300);
        glutInitWindowSize(200, 100);
        glutCreateWindow("x11-platform-test");
        glutDisplayFunc(noDisplay);
        display = glXGetCurrentDisplay();
        ours = glXGetCurrentDrawable();
        root = DefaultRootWindow(display);
        other = XCreateSimpleWindow(display, root, 600, 300, 100, 100, 0, 0, 0);
        XMapWindow(display, other);
        waitUntilViewable(ours);
        waitUntilViewable(other);
    }
    void TearDown() override {
        runXdotool("keyup w Control_R Shift_L Up");
        setFocus(PointerRoot);
    }
};

const int insideX = 400, insideY = 350;   // over our window
const int outsideX = 900, outsideY = 700; // over the bare root
const int otherX = 650, otherY = 350;     // over the other window

bool wHeld() {
    return (GetKeyState('W') & keyDownFlag) != 0;
}

bool pointerReadable() {
    CursorPoint point;
    return GetCursorPos(&point);
}

// Who gets the keys decides whether they walk Roomwalk: the focus window, or
// with the focus on PointerRoot or on the root itself, the window under the
// pointer. A server without a window manager keeps PointerRoot.
TEST_F(X11Platform, KeysAndPointerCountOnlyWhileOurWindowHasTheFocus) {
    struct {
        const char* name;
        Window focus;
        int pointerX, pointerY;
        bool ours;
    } cases[] = {
        {"PointerRoot, pointer over us", PointerRoot, insideX, insideY, true},
        {"PointerRoot, pointer over the root", PointerRoot, outsideX, outsideY, false},
        {"PointerRoot, pointer over another window", PointerRoot, otherX, otherY, false},
        {"root focused, pointer over us", root, insideX, insideY, true},
        {"root focused, pointer over the root", root, outsideX, outsideY, false},
        {"we are focused, pointer elsewhere", ours, outsideX, outsideY, true},
        {"another window focused, pointer over us", other, insideX, insideY, false},
        {"no focus", None, insideX, insideY, false},
    };
    runXdotool("keydown w");
    ASSERT_TRUE(physicallyDown(XK_w));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        movePointer(c.pointerX, c.pointerY);
        setFocus(c.focus);
        EXPECT_EQ(wHeld(), c.ours);
        EXPECT_EQ(pointerReadable(), c.ours);
    }
}

TEST_F(X11Platform, LettersArePhysicalKeysAndCtrlIsEither) {
    movePointer(insideX, insideY);
    EXPECT_FALSE(wHeld());
    runXdotool("keydown Shift_L w");
    ASSERT_TRUE(physicallyDown(XK_w));
    EXPECT_TRUE(wHeld()) << "Shift must not hide the W key";
    EXPECT_TRUE(GetKeyState(VK_LSHIFT) & keyDownFlag);
    EXPECT_FALSE(GetKeyState(VK_RSHIFT) & keyDownFlag);
    EXPECT_FALSE(GetKeyState(VK_CONTROL) & keyDownFlag);
    runXdotool("keydown Control_R Up");
    ASSERT_TRUE(physicallyDown(XK_Control_R));
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & keyDownFlag);
    EXPECT_TRUE(GetKeyState(VK_UP) & keyDownFlag);
    EXPECT_FALSE(GetKeyState(VK_DOWN) & keyDownFlag);
    EXPECT_FALSE(GetKeyState('S') & keyDownFlag);
}

// The warp is complete when SetCursorPos returns: a still mouse reads the
// anchor back on the very next frame.
TEST_F(X11Platform, WarpIsReadBackAtOnceInScreenPixels) {
    movePointer(insideX, insideY);
    for (int x : {310, 420, 499}) {
        ASSERT_TRUE(SetCursorPos(x, 333));
        CursorPoint point = {-1, -1};
        ASSERT_TRUE(GetCursorPos(&point));
        EXPECT_EQ(point.x, x);
        EXPECT_EQ(point.y, 333);
    }
}

// clock() counts processor time, which stands still while the process sleeps.
TEST_F(X11Platform, ClockFollowsRealTime) {
    int before = clockTicks();
    timespec pause = {0, 300 * 1000000};
    nanosleep(&pause, nullptr);
    int elapsed = clockTicks() - before;
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(elapsed, 3000);
}

} // namespace

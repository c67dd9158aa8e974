// The X11 backend against a real server: keys through the server's key map,
// the pointer in root coordinates, who has the focus, and how many requests
// a frame's input costs. Keys are pressed by keycode through XTest, so that
// exactly one physical key goes down.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "app.h"
#include "map.h"
#include "platform.h"
#include "state.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <ctime>
#include <initializer_list>
#include <unistd.h>
#include <vector>

namespace {

Display* display;
Window ours;  // the GLUT window
Window other; // another program's window, as far as focus goes
Window root;

// One physical key by its keycode; XSync so the server has it before the
// next question.
void pressKey(KeySym sym, bool down) {
    KeyCode code = XKeysymToKeycode(display, sym);
    ASSERT_NE(code, 0) << "no keycode for " << XKeysymToString(sym);
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    XSync(display, False);
}

// The server's own key map, whoever has the focus.
bool physicallyDown(KeySym sym) {
    KeyCode code = XKeysymToKeycode(display, sym);
    char keys[32];
    XQueryKeymap(display, keys);
    return (keys[code / 8] & (1 << (code % 8))) != 0;
}

const KeySym everyKey[] = {XK_Control_L, XK_Control_R, XK_Shift_L, XK_Shift_R, XK_w,    XK_a,
                           XK_s,         XK_d,         XK_Up,      XK_Down,    XK_Left, XK_Right};

void releaseAll() {
    for (KeySym sym : everyKey) {
        if (physicallyDown(sym)) {
            pressKey(sym, false);
        }
    }
}

void movePointer(int x, int y) {
    XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
    XSync(display, False);
}

CursorPoint serverPointer() {
    Window r, child;
    int x = -1, y = -1, winX, winY;
    unsigned mask;
    XQueryPointer(display, root, &r, &child, &x, &y, &winX, &winY, &mask);
    return {x, y};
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

Map emptyMap;

const int insideX = 400, insideY = 350;   // over our window
const int outsideX = 900, outsideY = 700; // over the bare root
const int otherX = 650, otherY = 350;     // over the other window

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
        theMap = &emptyMap;
        windowSettings = windowedSettings;
    }
    void SetUp() override {
        releaseAll();
        movePointer(insideX, insideY);
        setFocus(PointerRoot);
        beginInputFrame();
    }
    void TearDown() override {
        releaseAll();
        setFocus(PointerRoot);
    }
};

bool held(int virtualKey) {
    return (GetKeyState(virtualKey) & keyDownFlag) != 0;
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
    pressKey(XK_w, true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        movePointer(c.pointerX, c.pointerY);
        setFocus(c.focus);
        beginInputFrame();
        EXPECT_EQ(held('W'), c.ours);
        EXPECT_EQ(pointerReadable(), c.ours);
    }
}

// Each key alone, so that a key read through its neighbour (the left Ctrl
// for either Ctrl, one Shift for both) shows.
TEST_F(X11Platform, EachKeyAloneIsSeenAndNoOther) {
    struct {
        KeySym sym;
        std::vector<int> down;
    } cases[] = {
        {XK_Control_L, {VK_CONTROL}},
        {XK_Control_R, {VK_CONTROL}},
        {XK_Shift_L, {VK_LSHIFT}},
        {XK_Shift_R, {VK_RSHIFT}},
        {XK_w, {'W'}},
        {XK_a, {'A'}},
        {XK_s, {'S'}},
        {XK_d, {'D'}},
        {XK_Up, {VK_UP}},
        {XK_Down, {VK_DOWN}},
        {XK_Left, {VK_LEFT}},
        {XK_Right, {VK_RIGHT}},
    };
    const int virtualKeys[] = {VK_CONTROL, VK_LSHIFT, VK_RSHIFT, 'W',     'A',     'S',
                               'D',        VK_UP,     VK_DOWN,   VK_LEFT, VK_RIGHT};
    for (const auto& c : cases) {
        SCOPED_TRACE(XKeysymToString(c.sym));
        pressKey(c.sym, true);
        for (KeySym sym : everyKey) {
            ASSERT_EQ(physicallyDown(sym), sym == c.sym) << XKeysymToString(sym);
        }
        beginInputFrame();
        for (int key : virtualKeys) {
            bool expected = false;
            for (int down : c.down) {
                expected = expected || down == key;
            }
            EXPECT_EQ(held(key), expected) << "virtual key " << key;
        }
        pressKey(c.sym, false);
        beginInputFrame();
        for (int key : virtualKeys) {
            EXPECT_FALSE(held(key)) << "after release, virtual key " << key;
        }
    }
}

TEST_F(X11Platform, LettersArePhysicalKeysWhateverTheShift) {
    pressKey(XK_Shift_L, true);
    pressKey(XK_w, true);
    beginInputFrame();
    EXPECT_TRUE(held('W')) << "Shift must not hide the W key";
    EXPECT_TRUE(held(VK_LSHIFT));
}

// The answers are the frame's: a key pressed after the reading counts from
// the next frame on.
TEST_F(X11Platform, KeysAreReadOncePerFrame) {
    pressKey(XK_w, true);
    EXPECT_FALSE(held('W'));
    beginInputFrame();
    EXPECT_TRUE(held('W'));
}

// The warp is complete when SetCursorPos returns: a still mouse reads the
// anchor back in the same frame and on the next.
TEST_F(X11Platform, WarpIsReadBackAtOnceInScreenPixels) {
    for (int x : {310, 420, 499}) {
        ASSERT_TRUE(SetCursorPos(x, 333));
        CursorPoint point = {-1, -1};
        ASSERT_TRUE(GetCursorPos(&point));
        EXPECT_EQ(point.x, x);
        EXPECT_EQ(point.y, 333);
        beginInputFrame();
        point = {-1, -1};
        ASSERT_TRUE(GetCursorPos(&point));
        EXPECT_EQ(point.x, x);
        EXPECT_EQ(point.y, 333);
    }
}

// While another window has the focus the pointer is the user's: a warp (a
// reshape's, say) waits, and the first frame with the focus makes it.
TEST_F(X11Platform, WarpWaitsForTheFocus) {
    for (Window focus : {other, (Window)None}) {
        SCOPED_TRACE(focus == None ? "no focus" : "another window focused");
        movePointer(otherX, otherY);
        setFocus(focus);
        beginInputFrame();
        EXPECT_FALSE(SetCursorPos(350, 320));
        EXPECT_EQ(serverPointer().x, otherX);
        EXPECT_EQ(serverPointer().y, otherY);
        beginInputFrame();
        EXPECT_EQ(serverPointer().x, otherX) << "moved in a frame without the focus";
        setFocus(ours);
        beginInputFrame();
        EXPECT_EQ(serverPointer().x, 350);
        EXPECT_EQ(serverPointer().y, 320);
        CursorPoint point = {-1, -1};
        ASSERT_TRUE(GetCursorPos(&point));
        EXPECT_EQ(point.x, 350);
        EXPECT_EQ(point.y, 320);
    }
}

// Another program's window may go between the server naming it and Roomwalk
// asking about it. Once a frame has installed the handler, the failed
// question means "gone", and the program and its input go on.
TEST_F(X11Platform, AnotherProgramsWindowThatWentAwayIsNoError) {
    Display* another = XOpenDisplay(nullptr);
    ASSERT_NE(another, nullptr);
    Window gone = XCreateSimpleWindow(another, DefaultRootWindow(another), 0, 0, 10, 10, 0, 0, 0);
    XSync(another, False);
    XDestroyWindow(another, gone);
    XSync(another, False);
    XCloseDisplay(another);
    XWindowAttributes attributes;
    EXPECT_EQ(XGetWindowAttributes(display, gone, &attributes), 0);
    Window parentRoot, parent, *children = nullptr;
    unsigned count = 0;
    EXPECT_EQ(XQueryTree(display, gone, &parentRoot, &parent, &children, &count), 0);
    pressKey(XK_w, true);
    beginInputFrame();
    EXPECT_TRUE(held('W'));
}

// An error about Roomwalk's own window still ends it, with Xlib's report and
// status 1 as before. The child of a threadsafe death test starts afresh
// with a window and a connection of its own.
TEST_F(X11Platform, AnErrorAboutOurOwnWindowEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Display* another = XOpenDisplay(nullptr);
            XDestroyWindow(another, ours);
            XSync(another, False);
            XWindowAttributes attributes;
            XGetWindowAttributes(display, ours, &attributes);
        },
        ::testing::ExitedWithCode(1), "BadWindow");
}

// The clock: clock() counts processor time, which stands still while the
// process sleeps.
TEST_F(X11Platform, ClockFollowsRealTime) {
    int before = clockTicks();
    timespec pause = {0, 300 * 1000000};
    nanosleep(&pause, nullptr);
    int elapsed = clockTicks() - before;
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(elapsed, 3000);
}

// Requests that a function sends on GLUT's connection, by the connection's
// own sequence counter.
unsigned long requestsOf(void (*work)()) {
    unsigned long before = NextRequest(display);
    work();
    return NextRequest(display) - before;
}

// A frame that draws nothing and asks nothing: what GL and GLUT send anyway.
void bareFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    glutSwapBuffers();
}

// Input costs at most four requests a frame: the focus, the key map, the
// pointer and, after the mouse moved, the warp back to the anchor. Each is
// a round trip but the warp, tens of microseconds on a local server.
TEST_F(X11Platform, AFrameAsksTheServerAtMostFourTimesForInput) {
    struct {
        const char* name;
        Window focus;
        int pointerX, pointerY;
        std::vector<KeySym> keys;
        bool moveMouse;
    } cases[] = {
        {"focused, still", PointerRoot, insideX, insideY, {}, false},
        {"focused, mouse moved", PointerRoot, insideX, insideY, {}, true},
        {"focused, walking crouched", PointerRoot, insideX, insideY, {XK_w, XK_Control_R}, false},
        {"our window focused, mouse moved", ours, insideX, insideY, {XK_Up, XK_Shift_L}, true},
        {"another window focused", other, insideX, insideY, {XK_w}, true},
        {"pointer over another window", PointerRoot, otherX, otherY, {XK_w}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        movePointer(c.pointerX, c.pointerY);
        setFocus(c.focus);
        for (KeySym sym : c.keys) {
            pressKey(sym, true);
        }
        // The anchor is where the pointer is, so a still mouse turns nothing;
        // the first frame also learns the windows involved.
        onReshape(2 * c.pointerX, 2 * c.pointerY);
        onDisplay();
        onDisplay();
        unsigned long bare = requestsOf(bareFrame);
        if (c.moveMouse) {
            movePointer(c.pointerX + 7, c.pointerY + 3);
        }
        unsigned long frame = requestsOf(onDisplay);
        EXPECT_LE(frame, bare + 4) << "bare frame " << bare << ", frame " << frame;
        // The bare frame's count is what GL and GLUT send; a frame can't
        // send less, or the two are not comparable.
        EXPECT_GE(frame, bare);
        releaseAll();
    }
}

} // namespace

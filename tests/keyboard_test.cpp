#include "keyboard.h"
#include "state.h"
#include "test_support.h"
#include "viewer_support.h"

#include <GL/freeglut.h>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

int displays; // calls of the test window's display callback

void countDisplay() {
    displays++;
}

// Runs GLUT's pending work, so that a posted redisplay reaches the window.
void pumpEvents() {
    for (int i = 0; i < 5; i++) {
        glutMainLoopEvent();
        usleep(2000);
    }
}

// Everything a key may change: the switches, the ambient colour and the two
// pieces of GL state that keys set directly.
struct Snapshot {
    int switches[8];
    float ambient[4];
    GLboolean culling;
    GLint polygonMode[2];
};

enum Slot { CullSlot, WireSlot, LampSlot, Light0Slot, Light1Slot, Light2Slot, Light3Slot };

Snapshot takeSnapshot() {
    Snapshot s = {
        {cullFaces, wireframe, lampMode, light0On, light1On, light2On, light3On, smoothShading},
        {ambientLight[0], ambientLight[1], ambientLight[2], ambientLight[3]},
        glIsEnabled(GL_CULL_FACE),
        {0, 0}};
    glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
    return s;
}

void expectSame(const Snapshot& a, const Snapshot& b) {
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(a.switches[i], b.switches[i]) << "switch " << i;
    }
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(a.ambient[i], b.ambient[i]);
    }
    EXPECT_EQ(a.culling, b.culling);
    EXPECT_EQ(a.polygonMode[0], b.polygonMode[0]);
    EXPECT_EQ(a.polygonMode[1], b.polygonMode[1]);
}

class Keyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        resetState();
        ensureGlWindow();
        glutDisplayFunc(countDisplay);
        // The window's first exposure draws once; wait for it so that every
        // later display is one that a key asked for.
        static bool shown = false;
        for (int i = 0; i < 1000 && !shown; i++) {
            glutMainLoopEvent();
            shown = displays > 0;
            usleep(2000);
        }
        ASSERT_TRUE(shown) << "the test window was never shown";
        pumpEvents();
        // The render state that the programs start with.
        glEnable(GL_CULL_FACE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        displays = 0;
    }
};

struct ToggleCase {
    unsigned char key;
    Slot slot;
};

const ToggleCase toggleCases[] = {
    {'1', Light0Slot}, {'2', Light1Slot}, {'3', Light2Slot}, {'4', Light3Slot},
    {'x', LampSlot},   {'c', CullSlot},   {'z', WireSlot},
};

TEST_F(Keyboard, EachToggleFlipsItsSwitchAndItsGlStateAndRedraws) {
    for (const ToggleCase& c : toggleCases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        resetState();
        Snapshot start = takeSnapshot();
        for (int press = 1; press <= 2; press++) {
            displays = 0;
            onKeyboard(c.key, 17, 23);
            Snapshot expected = start;
            if (press == 1) {
                expected.switches[c.slot] = 1 - start.switches[c.slot];
            }
            // Culling and polygon mode follow their switches at once.
            if (c.slot == CullSlot) {
                expected.culling = expected.switches[CullSlot] ? GL_TRUE : GL_FALSE;
            }
            if (c.slot == WireSlot) {
                GLint mode = expected.switches[WireSlot] ? GL_LINE : GL_FILL;
                expected.polygonMode[0] = expected.polygonMode[1] = mode;
            }
            expectSame(takeSnapshot(), expected);
            pumpEvents();
            EXPECT_EQ(displays, 1) << "press " << press;
        }
    }
}

// The lights read their switches each frame, so a switch flipped while the
// lamp is on must still be in force when the lamp goes off.
TEST_F(Keyboard, LightSwitchesKeepTheirStateAcrossLampMode) {
    onKeyboard('1', 0, 0);
    onKeyboard('x', 0, 0);
    onKeyboard('2', 0, 0);
    onKeyboard('x', 0, 0);
    EXPECT_EQ(lampMode, 0);
    EXPECT_EQ(light0On, 1);
    EXPECT_EQ(light1On, 0);
    EXPECT_EQ(light2On, 1);
    EXPECT_EQ(light3On, 1);
}

// The GL state follows the switch's new value, not a guess of the old state.
TEST_F(Keyboard, CullingFollowsTheNewValueFromOff) {
    cullFaces = 0;
    glDisable(GL_CULL_FACE);
    onKeyboard('c', 0, 0);
    EXPECT_EQ(cullFaces, 1);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    wireframe = 1;
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    onKeyboard('z', 0, 0);
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    EXPECT_EQ(modes[1], GL_FILL);
}

TEST_F(Keyboard, OtherKeysDoNothing) {
    const unsigned char ignored[] = {'C', 'X', 'Z', '0', '5', '6', '7', '8', '9', 'w',
                                     'a', 's', 'd', 'W', 'A', 'S', 'D', ' ', 13,  8,
                                     127, 0,   26,  28,  255, 'b', 'l', 'q', 'y', '!'};
    // From a state where every switch differs from its start value too.
    for (int flipped = 0; flipped <= 1; flipped++) {
        resetState();
        if (flipped) {
            for (unsigned char key : {'1', '2', '3', '4', 'x', 'c', 'z'}) {
                onKeyboard(key, 0, 0);
            }
            pumpEvents();
        }
        Snapshot before = takeSnapshot();
        displays = 0;
        for (unsigned char key : ignored) {
            SCOPED_TRACE(testing::Message() << "code " << (int)key);
            onKeyboard(key, 0, 0);
            expectSame(takeSnapshot(), before);
        }
        pumpEvents();
        EXPECT_EQ(displays, 0);
    }
}

// Esc goes through exit: nothing is printed and exit handlers run, which
// shows that the standard exit path was taken (buffered output is flushed).
void sayBye() {
    fputs("handler ran", stderr);
}

TEST(KeyboardEsc, ExitsWithStatusOneAndPrintsNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(onKeyboard(27, 0, 0), ::testing::ExitedWithCode(1), "^$");
    EXPECT_EXIT(
        {
            atexit(sayBye);
            onKeyboard(27, 0, 0);
        },
        ::testing::ExitedWithCode(1), "^handler ran$");
}

// From any state: with culling off, wireframe and the lamp on.
TEST(KeyboardEsc, ExitsFromAnyState) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ensureGlWindow();
            resetState();
            for (unsigned char key : {'c', 'z', 'x', '1'}) {
                onKeyboard(key, 0, 0);
            }
            onKeyboard(27, 0, 0);
        },
        ::testing::ExitedWithCode(1), "^$");
}

} // namespace

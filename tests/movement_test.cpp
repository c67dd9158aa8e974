#include "fake_platform.h"
#include "movement.h"
#include "state.h"
#include "test_support.h"
#include "viewer_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// The pointer-regain memory of updateMovement outlives a test; one readable
// frame clears it, then everything starts afresh.
void resetWithPointerReadable() {
    resetState();
    fakeSetPointer(anchorX, anchorY);
    updateMovement();
    resetState();
    fakeSetPointer(anchorX, anchorY);
}

TEST(FrameStep, MovesFifteenUnitsPerSecondAndRenewsLastTicks) {
    struct {
        float lastTicks;
        int reading;
        float step;
    } cases[] = {
        {0.0f, 1000, 15.0f},     // one second
        {500.0f, 500, 0.0f},     // no time passed
        {1000.0f, 1016, 0.24f},  // a 60 Hz frame
        {250.0f, 60250, 900.0f}, // a minute's pause: one long step, no cap
    };
    for (const auto& c : cases) {
        resetState();
        lastTicks = c.lastTicks;
        fakeSetTicks(c.reading);
        EXPECT_NEAR(frameStep(), c.step, 1e-4) << "reading " << c.reading;
        EXPECT_EQ(lastTicks, (float)c.reading);
    }
}

struct WalkCase {
    const char* name;
    std::vector<int> keys;
    float yaw;
    float dx, dz; // expected change of viewPosX and viewPosZ in one second
};

const WalkCase walkCases[] = {
    {"no key", {}, 0.0f, 0.0f, 0.0f},
    {"W forward at yaw 0", {'W'}, 0.0f, 0.0f, 15.0f},
    {"Up forward at yaw 0", {VK_UP}, 0.0f, 0.0f, 15.0f},
    {"S back", {'S'}, 0.0f, 0.0f, -15.0f},
    {"Down back", {VK_DOWN}, 0.0f, 0.0f, -15.0f},
    {"A left", {'A'}, 0.0f, 15.0f, 0.0f},
    {"Left left", {VK_LEFT}, 0.0f, 15.0f, 0.0f},
    {"D right", {'D'}, 0.0f, -15.0f, 0.0f},
    {"Right right", {VK_RIGHT}, 0.0f, -15.0f, 0.0f},
    {"forward at yaw 90", {'W'}, 90.0f, -15.0f, 0.0f},
    {"left at yaw 90", {'A'}, 90.0f, 0.0f, 15.0f},
    {"back at yaw -90", {'S'}, -90.0f, -15.0f, 0.0f},
    {"forward at yaw 180", {'W'}, 180.0f, 0.0f, -15.0f},
    {"forward at yaw 30", {'W'}, 30.0f, -7.5f, 12.990381f},
    {"forward and back cancel", {'W', VK_DOWN}, 37.0f, 0.0f, 0.0f},
    {"left and right cancel", {VK_LEFT, 'D'}, 37.0f, 0.0f, 0.0f},
    {"both keys of one direction count once", {'W', VK_UP}, 0.0f, 0.0f, 15.0f},
    {"forward and left is the diagonal", {'W', 'A'}, 0.0f, 15.0f, 15.0f},
    {"left Shift", {VK_LSHIFT, 'W'}, 0.0f, 0.0f, 5.25f},
    {"right Shift", {VK_RSHIFT, 'W'}, 0.0f, 0.0f, 5.25f},
    {"both Shifts count once", {VK_LSHIFT, VK_RSHIFT, 'W'}, 0.0f, 0.0f, 5.25f},
    {"Ctrl", {VK_CONTROL, 'W'}, 0.0f, 0.0f, 3.75f},
    {"Shift and Ctrl", {VK_LSHIFT, VK_CONTROL, 'W'}, 0.0f, 0.0f, 1.3125f},
    {"modifiers alone move nothing", {VK_LSHIFT, VK_CONTROL}, 0.0f, 0.0f, 0.0f},
};

class Walking : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walking, OneSecondOfKeys) {
    const WalkCase& c = GetParam();
    resetWithPointerReadable();
    viewPosX = 1.0f;
    viewPosZ = -2.0f;
    pitch = 40.0f;
    yaw = c.yaw;
    for (int key : c.keys) {
        fakeSetKey(key, true);
    }
    fakeSetTicks(1000);
    updateMovement();
    EXPECT_NEAR(viewPosX - 1.0f, c.dx, 1e-4);
    EXPECT_NEAR(viewPosZ + 2.0f, c.dz, 1e-4);
    // The walk stays horizontal whatever the pitch, and only the mouse turns.
    EXPECT_EQ(viewPosY, -5.5f);
    EXPECT_EQ(pitch, 40.0f);
    EXPECT_EQ(yaw, c.yaw);
    EXPECT_EQ(lastTicks, 1000.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Walking, ::testing::ValuesIn(walkCases),
                         [](const ::testing::TestParamInfo<WalkCase>& info) {
                             return testNameOf(info.param.name);
                         });

TEST(WalkingOverFrames, StillFramesDoNotCarryTheirTimeForward) {
    resetWithPointerReadable();
    fakeSetTicks(1000);
    updateMovement(); // nothing held for a second
    EXPECT_EQ(lastTicks, 1000.0f);
    fakeSetKey('W', true);
    fakeSetTicks(1500);
    updateMovement();
    EXPECT_NEAR(viewPosZ, 7.5f, 1e-4);
}

TEST(WalkingOverFrames, ManyShortFramesAddUpToTheSpeed) {
    resetWithPointerReadable();
    fakeSetKey('W', true);
    for (int ticks = 16; ticks <= 1008; ticks += 16) {
        fakeSetTicks(ticks);
        updateMovement();
    }
    EXPECT_NEAR(viewPosZ, 15.0f * 1.008f, 1e-3);
}

// The walk of a frame follows the heading before that frame's mouse look.
TEST(WalkingOverFrames, WalksOnTheHeadingBeforeTheTurn) {
    resetWithPointerReadable();
    fakeSetKey('W', true);
    fakeSetPointer(anchorX + 600, anchorY); // a 90 degree turn
    fakeSetTicks(1000);
    updateMovement();
    EXPECT_NEAR(viewPosX, 0.0f, 1e-4);
    EXPECT_NEAR(viewPosZ, 15.0f, 1e-4);
    EXPECT_NEAR(yaw, 90.0f, 1e-3);
}

TEST(PointerEachFrame, StillMouseTurnsNothingAndIsNotWarped) {
    resetWithPointerReadable();
    fakeSetTicks(10);
    updateMovement();
    EXPECT_EQ(yaw, 0.0f);
    EXPECT_EQ(fakeWarpCount(), 0);
}

TEST(PointerEachFrame, MovedMouseTurnsAndIsWarpedToTheAnchor) {
    resetWithPointerReadable();
    anchorX = 200;
    anchorY = 160;
    fakeSetPointer(300, 150);
    updateMovement();
    EXPECT_NEAR(yaw, 15.0f, 1e-4);
    EXPECT_NEAR(pitch, -1.5f, 1e-4);
    EXPECT_EQ(fakeWarpCount(), 1);
    EXPECT_EQ(fakeLastWarp().x, 200);
    EXPECT_EQ(fakeLastWarp().y, 160);
}

// While another window has the focus the user moves the mouse freely: the
// view must not follow, the pointer must not be pulled back, and the view
// must not jump by the whole distance once Roomwalk has the pointer again.
TEST(PointerEachFrame, UnreadablePointerIsLeftAloneAndRegainedWithoutAJump) {
    resetWithPointerReadable();
    fakeSetKey('W', true);
    fakeSetPointerReadable(false);
    for (int ticks = 100; ticks <= 300; ticks += 100) {
        fakeSetTicks(ticks);
        updateMovement();
    }
    EXPECT_EQ(yaw, 0.0f);
    EXPECT_EQ(pitch, 0.0f);
    EXPECT_EQ(fakeWarpCount(), 0);
    // Walking goes on: the keys are the platform's to refuse, not the pointer's.
    EXPECT_NEAR(viewPosZ, 4.5f, 1e-4);
    EXPECT_EQ(lastTicks, 300.0f);

    fakeSetPointerReadable(true);
    fakeSetPointer(anchorX + 700, anchorY - 300);
    updateMovement(); // regained: back on the anchor, no turn
    EXPECT_EQ(yaw, 0.0f);
    EXPECT_EQ(pitch, 0.0f);
    EXPECT_EQ(fakeWarpCount(), 1);
    EXPECT_EQ(fakeLastWarp().x, anchorX);
    EXPECT_EQ(fakeLastWarp().y, anchorY);

    fakeSetPointer(anchorX + 100, anchorY); // from now on the mouse turns again
    updateMovement();
    EXPECT_NEAR(yaw, 15.0f, 1e-4);
    EXPECT_EQ(fakeWarpCount(), 2);
}

TEST(PointerEachFrame, RegainedPointerOnTheAnchorTurnsNothing) {
    resetWithPointerReadable();
    fakeSetPointerReadable(false);
    updateMovement();
    fakeSetPointerReadable(true);
    updateMovement();
    updateMovement();
    EXPECT_EQ(yaw, 0.0f);
    EXPECT_EQ(fakeWarpCount(), 1);
}

// The program's first frame must turn at once: the pointer starts readable.
// The death-test child of the threadsafe style is a fresh process, so it sees
// the state as the program does at start.
TEST(PointerEachFrame, FirstFrameOfTheProcessTurnsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            resetState();
            fakeSetPointer(anchorX + 100, anchorY);
            updateMovement();
            bool turned = std::fabs(yaw - 15.0f) < 1e-4f && fakeWarpCount() == 1;
            exit(turned ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

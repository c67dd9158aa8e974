#include "fake_platform.h"
#include "mouse_look.h"
#include "state.h"
#include "test_support.h"
#include "viewer_support.h"

#include <gtest/gtest.h>
#include <string>

namespace {

struct LookCase {
    const char* name;
    float yawBefore, pitchBefore;
    int dx, dy; // pointer offset from the anchor, pixels
    float yawAfter, pitchAfter;
};

// 0.15 degrees per pixel: 100 pixels turn 15 degrees.
const LookCase lookCases[] = {
    {"pointer on the anchor", 30.0f, -20.0f, 0, 0, 30.0f, -20.0f},
    {"100 pixels right", 0.0f, 0.0f, 100, 0, 15.0f, 0.0f},
    {"10 pixels up", 0.0f, 0.0f, 0, -10, 0.0f, -1.5f},
    {"down and left at once", 10.0f, 10.0f, -20, 40, 7.0f, 16.0f},
    {"170 plus 21 wraps to -169", 170.0f, 0.0f, 140, 0, -169.0f, 0.0f},
    {"-175 minus 12 wraps to 173", -175.0f, 0.0f, -80, 0, 173.0f, 0.0f},
    {"180 stays 180", 180.0f, 0.0f, 0, 5, 180.0f, 0.75f},
    {"-180 stays -180", -180.0f, 0.0f, 0, 5, -180.0f, 0.75f},
    {"turned onto 180 stays", 165.0f, 0.0f, 100, 0, 180.0f, 0.0f},
    {"above 540 wraps once only", 170.0f, 0.0f, 2800, 0, 230.0f, 0.0f},
    {"below -540 wraps once only", -170.0f, 0.0f, -2800, 0, -230.0f, 0.0f},
    {"a yaw from the map outside the range wraps once", 400.0f, 0.0f, 0, 1, 40.0f, 0.15f},
    {"pitch 85 plus 10 clamps to 90", 0.0f, 85.0f, 0, 67, 0.0f, 90.0f},
    {"pitch -85 minus 10 clamps to -90", 0.0f, -85.0f, 0, -67, 0.0f, -90.0f},
    {"pitch on 90 stays", 0.0f, 90.0f, 3, 0, 0.45f, 90.0f},
    {"pitch on -90 stays", 0.0f, -90.0f, 3, 0, 0.45f, -90.0f},
    {"pitch far beyond clamps", 0.0f, 0.0f, 0, 5000, 0.0f, 90.0f},
};

class MouseLook : public ::testing::TestWithParam<LookCase> {
  protected:
    void SetUp() override {
        resetState();
        anchorX = 200;
        anchorY = 160;
    }
};

TEST_P(MouseLook, TurnsWrapsClampsAndWarpsBack) {
    const LookCase& c = GetParam();
    yaw = c.yawBefore;
    pitch = c.pitchBefore;
    applyMouseLook(anchorX + c.dx, anchorY + c.dy);
    EXPECT_NEAR(yaw, c.yawAfter, 1e-3);
    EXPECT_NEAR(pitch, c.pitchAfter, 1e-3);
    bool offAnchor = c.dx != 0 || c.dy != 0;
    EXPECT_EQ(fakeWarpCount(), offAnchor ? 1 : 0);
    if (offAnchor) {
        EXPECT_EQ(fakeLastWarp().x, 200);
        EXPECT_EQ(fakeLastWarp().y, 160);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MouseLook, ::testing::ValuesIn(lookCases),
                         [](const ::testing::TestParamInfo<LookCase>& info) {
                             return testNameOf(info.param.name);
                         });

// A still mouse reads the anchor back after a warp, so it turns nothing in
// the following frames.
TEST(MouseLookEdges, StillMouseAfterAWarpTurnsNothing) {
    resetState();
    applyMouseLook(anchorX + 100, anchorY);
    CursorPoint point;
    ASSERT_TRUE(GetCursorPos(&point));
    applyMouseLook(point.x, point.y);
    applyMouseLook(point.x, point.y);
    EXPECT_NEAR(yaw, 15.0f, 1e-4);
    EXPECT_EQ(fakeWarpCount(), 1);
}

// Until the first reshape the anchor is (50, 50).
TEST(MouseLookEdges, DefaultAnchorBeforeAnyReshape) {
    resetState();
    applyMouseLook(60, 50);
    EXPECT_NEAR(yaw, 1.5f, 1e-4);
    EXPECT_EQ(fakeLastWarp().x, 50);
    EXPECT_EQ(fakeLastWarp().y, 50);
}

} // namespace

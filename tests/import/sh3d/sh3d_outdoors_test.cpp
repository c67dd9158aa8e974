// A home's outdoors: the ground around it in its colour or texture, and the
// sky that its windows show, lit by itself and within the far distance.
#include "drawing.h"
#include "home_rays.h"
#include "sh3d.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A room of 4 x 4 m on the plan, its north wall (z = 0) pierced by a
// window from 1 m to 2 m high, between 1.5 m and 2.5 m along x.
const std::string roomWithWindow =
    "<doorOrWindow name='w' x='200' y='0' elevation='100' width='100' depth='20' "
    "height='100'/>\n"
    "<wall xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20' leftSideColor='FF000000' "
    "rightSideColor='FF000000'/>\n"
    "<wall xStart='400' yStart='0' xEnd='400' yEnd='400' thickness='20'/>\n"
    "<wall xStart='400' yStart='400' xEnd='0' yEnd='400' thickness='20'/>\n"
    "<wall xStart='0' yStart='400' xEnd='0' yEnd='0' thickness='20'/>\n"
    "<room><point x='0' y='0'/><point x='400' y='0'/><point x='400' y='400'/>"
    "<point x='0' y='400'/></room>\n";

// The look of the nearest face along a to b, or null; where along it lies
// (0 at a, 1 at b) in *at.
const Look* nearestLook(const Model& model, const RayPoint& a, const RayPoint& b,
                        double* at = nullptr) {
    double nearest = 2;
    const Look* look = nullptr;
    for (const Triangle& t : model.triangles) {
        std::optional<double> along = rayMeet(t, a, b);
        if (along && *along < nearest) {
            nearest = *along, look = &model.looks[(size_t)t.look];
        }
    }
    if (at) {
        *at = nearest;
    }
    return look;
}

bool emits(const Look& look) {
    return look.emission[0] > 0 || look.emission[1] > 0 || look.emission[2] > 0;
}

TEST(HomeOutdoors, WindowShowsTheSkyAndTheGroundLiesUnderTheFloor) {
    Model model = readHomeModelOf(
        writeHomeOf("outdoors.sh3d", "<environment groundColor='FF336600' skyColor='FF80C0FF' "
                                     "lightColor='FFD0D0D0' wallsAlpha='0.0'/>\n" +
                                         roomWithWindow));
    // From the middle of the room out through the window, slightly upwards.
    const Look* through = nearestLook(model, {2, 1.5, 2}, {2, 30, -500});
    ASSERT_NE(through, nullptr) << "the window shows the background";
    EXPECT_NEAR(through->emission[0], 0x80 / 255.0, 1e-6);
    EXPECT_NEAR(through->emission[1], 0xC0 / 255.0, 1e-6);
    EXPECT_NEAR(through->emission[2], 1.0, 1e-6);
    for (float channel : through->color) {
        EXPECT_EQ(channel, 0.0f) << "the fixed lights would shade the sky";
    }
    // Beside the house, looking down: the ground in its colour, just under
    // the floor's height.
    double along = 0;
    const Look* below = nearestLook(model, {-10, 1, -10}, {-10, -1, -10}, &along);
    ASSERT_NE(below, nullptr) << "no ground around the house";
    EXPECT_FALSE(emits(*below));
    // In its own colour: it is shaded for the walk's lights with the rest.
    EXPECT_NEAR(below->color[0], 0x33 / 255.0, 1e-6);
    EXPECT_NEAR(below->color[1], 0x66 / 255.0, 1e-6);
    double groundAt = 1 - 2 * along;
    EXPECT_LT(groundAt, 0.0) << "the ground would fight with the floor";
    EXPECT_GT(groundAt, -0.1);
    // The floor inside still shows over the ground, and the black walls
    // do not take the sky's look: they are lit as walls.
    const Look* floor = nearestLook(model, {2, 1, 2}, {2, -1, 2});
    ASSERT_NE(floor, nullptr);
    EXPECT_NE(floor, below);
    const Look* wall = nearestLook(model, {1, 0.5, 2}, {1, 0.5, -2});
    ASSERT_NE(wall, nullptr);
    EXPECT_FALSE(emits(*wall));
    EXPECT_EQ(wall->color[0], 0.0f);
    // Each corner of the outdoors within the far distance of any corner of
    // the house, or the far plane would cut the sky away.
    double far = windowedSettings.farDistance / worldScale;
    for (const Triangle& t : model.triangles) {
        for (const float* p : t.corners) {
            for (double x : {-0.1, 4.1}) {
                for (double z : {-0.1, 4.1}) {
                    for (double y : {0.0, 2.5}) {
                        double d = std::hypot(p[0] - x, p[1] - y, p[2] - z);
                        EXPECT_LE(d, far) << p[0] << ", " << p[1] << ", " << p[2];
                    }
                }
            }
        }
    }
}

TEST(HomeOutdoors, GroundTakesItsTextureAndAHomeWithoutEnvironmentHasNone) {
    const std::string image = std::string("P6\n1 1\n255\n") + std::string("\x10\x80\x10", 3);
    const std::string xml = "<?xml version='1.0'?><home wallHeight='250'>"
                            "<environment skyColor='FF80C0FF'>"
                            "<texture attribute='groundTexture' image='g' width='500' "
                            "height='250'/></environment>" +
                            roomWithWindow + "</home>";
    Model textured = readHomeModelOf(writeHomeZip("grass.sh3d", {{"Home.xml", xml}, {"g", image}}));
    const Look* below = nearestLook(textured, {-10, 1, -10}, {-10, -1, -10});
    ASSERT_NE(below, nullptr);
    ASSERT_GE(below->image, 0) << "the ground shows its colour instead of its texture";
    EXPECT_EQ(textured.images[(size_t)below->image].rgb[1], 0x80);

    Model bare = readHomeModelOf(writeHomeOf("bare.sh3d", roomWithWindow));
    EXPECT_EQ(nearestLook(bare, {2, 1.5, 2}, {2, 30, -500}), nullptr);
    EXPECT_EQ(nearestLook(bare, {-10, 1, -10}, {-10, -1, -10}), nullptr);
}

} // namespace

// The designer's walls beyond the straight ones: arcs joined to their
// neighbours and cut by windows, openings of arched and round outline, and
// wall tops in their colours; each home small enough to show one thing.
#include "home_rays.h"
#include "sh3d_internal.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A square room whose east wall is a quarter arc bulging out, 282.8 cm
// from its centre at (200, 200), all four walls joined end to start.
std::string archRoom(const std::string& extra, const char* arcExtent = "1.5707963") {
    return "<wall id='a' wallAtStart='d' wallAtEnd='b' xStart='0' yStart='0' xEnd='400' "
           "yEnd='0' thickness='20'/>\n"
           "<wall id='b' wallAtStart='a' wallAtEnd='c' xStart='400' yStart='0' xEnd='400' "
           "yEnd='400' thickness='20' arcExtent='" +
           std::string(arcExtent) +
           "'/>\n"
           "<wall id='c' wallAtStart='b' wallAtEnd='d' xStart='400' yStart='400' xEnd='0' "
           "yEnd='400' thickness='20'/>\n"
           "<wall id='d' wallAtStart='c' wallAtEnd='a' xStart='0' yStart='400' xEnd='0' "
           "yEnd='0' thickness='20'/>\n" +
           extra;
}

// A plan point (cm) at the given angle (degrees, y down) and radius from
// the arc's centre, in map metres.
std::pair<double, double> onArc(double degrees, double radius) {
    double a = degrees * pi / 180;
    return {(200 + radius * std::cos(a)) / 100, (200 + radius * std::sin(a)) / 100};
}

TEST(HomeArcs, ArcBulgesToItsLeftForAPositiveExtentAndStandsOnItsCircles) {
    struct Case {
        const char* extent;
        double side; // +1: the arc bulges east of its chord at x = 400
    } cases[] = {{"1.5707963", 1}, {"-1.5707963", -1}};
    for (const Case& c : cases) {
        Model model = readHomeModelOf(writeHomeOf("bulge.sh3d", archRoom("", c.extent)));
        double centreX = 400 - c.side * 200;
        for (double degrees = -30; degrees <= 30; degrees += 10) {
            double a = degrees * pi / 180;
            for (double radius : {275.0, 290.0}) { // inside the 20 cm strip
                double x = (centreX + c.side * radius * std::cos(a)) / 100;
                double z = (200 + radius * std::sin(a)) / 100;
                std::optional<double> top = rayTop(model, x, z);
                ASSERT_TRUE(top) << c.extent << " " << degrees << " " << radius;
                EXPECT_NEAR(*top, 2.5, 1e-4) << c.extent << " " << degrees;
            }
            // Just off the strip, on both circles, nothing stands.
            for (double radius : {270.0, 296.0}) {
                double x = (centreX + c.side * radius * std::cos(a)) / 100;
                EXPECT_FALSE(rayTop(model, x, (200 + radius * std::sin(a)) / 100))
                    << c.extent << " " << degrees << " " << radius;
            }
        }
    }
}

TEST(HomeArcs, ArcMeetsItsNeighboursOnMitredCorners) {
    Model model = readHomeModelOf(writeHomeOf("arc-joints.sh3d", archRoom("")));
    // Where the north wall's outer side (y = -10) meets the line of the
    // arc's first outer edge, at x = 404.3; a square end would leave the
    // wedge between x = 400 and the arc's first radius open.
    struct Case {
        const char* what;
        double x, z;
        bool standing;
    } cases[] = {
        {"outside corner, at the north wall", 4.03, -0.095, true},
        {"outside corner, at the south wall", 4.03, 4.095, true},
        {"inside corner", 3.96, 0.095, true},
        {"beyond the outside corner", 4.06, -0.105, false},
    };
    for (const Case& c : cases) {
        std::optional<double> top = rayTop(model, c.x, c.z);
        EXPECT_EQ(top.has_value(), c.standing) << c.what;
    }
    // From outside, rays into each joint from low to high are stopped.
    for (double y : {0.1, 1.2, 2.4}) {
        EXPECT_TRUE(rayBlocked(model, {4.4, y, -0.4}, {3.9, y, 0.1})) << y;
        EXPECT_TRUE(rayBlocked(model, {4.4, y, 4.4}, {3.9, y, 3.9})) << y;
    }
}

TEST(HomeArcs, WindowAcrossTheArcCutsThroughItWithReveals) {
    Model model = readHomeModelOf(
        writeHomeOf("arc-window.sh3d",
                    archRoom("<doorOrWindow x='482.84' y='200' elevation='100' angle='1.5707963' "
                             "width='91' depth='25' height='120'/>\n")));
    struct Case {
        const char* what;
        double degrees, height;
        bool stopped;
    } cases[] = {
        {"through the window's middle", 0, 1.6, false},
        {"through the window near its edge", 8, 1.6, false},
        {"through the window on the arc's other piece", -8, 1.2, false},
        {"under the window", 0, 0.8, true},
        {"over the window", 0, 2.3, true},
        {"beside the window", 12, 1.6, true},
        {"beside the window on the other side", -12, 1.6, true},
    };
    for (const Case& c : cases) {
        auto inside = onArc(c.degrees, 240), outside = onArc(c.degrees, 330);
        EXPECT_EQ(rayBlocked(model, {inside.first, c.height, inside.second},
                             {outside.first, c.height, outside.second}),
                  c.stopped)
            << c.what;
    }
    // Inside the wall, along the arc from the opening to the solid wall,
    // the jamb stops the ray; up from the opening, the head.
    auto middle = onArc(0, 286), jamb = onArc(12, 286);
    EXPECT_TRUE(
        rayBlocked(model, {middle.first, 1.6, middle.second}, {jamb.first, 1.6, jamb.second}));
    EXPECT_TRUE(
        rayBlocked(model, {middle.first, 1.6, middle.second}, {middle.first, 2.4, middle.second}));
}

TEST(HomeCutOuts, OpeningCutsItsShapeAndNotItsBox) {
    struct Case {
        const char* what;
        const char* shape;
        double elevation, height;
        std::vector<std::array<double, 2>> open, closed; // (x, height) in metres
    } cases[] = {
        {"round window",
         "M0,0.5 a0.5,0.5 0 1,0 1,0 a0.5,0.5 0 1,0 -1,0 z",
         100,
         100,
         {{2.0, 1.5}, {2.0, 1.97}, {2.3, 1.85}, {1.55, 1.5}},
         {{1.55, 1.05}, {2.45, 1.95}, {2.3, 1.95}, {2.0, 0.97}}},
        {"half round window, as the catalogue draws it",
         "M0,1 a0.5,0.997 0 1,1 1,0 z",
         200,
         50,
         {{2.0, 2.45}, {1.55, 2.02}, {2.4, 2.2}},
         {{1.55, 2.45}, {2.45, 2.4}, {2.0, 1.98}}},
        {"arched door in relative and absolute commands",
         "M0,1 V0.2 C0,-0.06 1,-0.06 1,0.2 l0,0.8 Z",
         0,
         200,
         {{2.0, 1.0}, {2.0, 1.9}, {1.55, 1.55}},
         {{1.55, 1.95}, {2.45, 1.9}}},
    };
    for (const Case& c : cases) {
        std::string window = "<doorOrWindow name='w' x='200' y='0' elevation='" +
                             std::to_string(c.elevation) + "' width='100' depth='20' height='" +
                             std::to_string(c.height) + "' cutOutShape='" + c.shape + "'/>\n";
        Model model = readHomeModelOf(writeHomeOf(
            testNameOf(c.what) + ".sh3d",
            window + "<wall xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20'/>\n"));
        for (const std::string& note : model.notes) { // the piece has no model to show
            EXPECT_EQ(note.find("cut-out"), std::string::npos) << c.what << ": " << note;
        }
        for (const auto& p : c.open) {
            EXPECT_FALSE(rayBlocked(model, {p[0], p[1], -1}, {p[0], p[1], 1}))
                << c.what << " at " << p[0] << ", " << p[1];
        }
        for (const auto& p : c.closed) {
            EXPECT_TRUE(rayBlocked(model, {p[0], p[1], -1}, {p[0], p[1], 1}))
                << c.what << " at " << p[0] << ", " << p[1];
        }
    }
}

TEST(HomeCutOuts, RevealsFollowTheShapeInsideTheWall) {
    Model model = readHomeModelOf(
        writeHomeOf("round-reveal.sh3d",
                    "<doorOrWindow x='200' y='0' elevation='100' width='100' depth='20' "
                    "height='100' cutOutShape='M0,0.5 a0.5,0.5 0 1,0 1,0 a0.5,0.5 0 1,0 -1,0 "
                    "z'/>\n<wall xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20'/>\n"));
    // 30 cm off the circle's centre its edge stands 40 cm above it: rays
    // up inside the wall stop there, not at the box's top.
    EXPECT_FALSE(rayBlocked(model, {2.3, 1.5, 0.03}, {2.3, 1.87, 0.03}));
    EXPECT_TRUE(rayBlocked(model, {2.3, 1.5, 0.03}, {2.3, 1.93, 0.03}));
    EXPECT_FALSE(rayBlocked(model, {2.3, 1.5, 0.03}, {2.3, 1.13, 0.03}));
    EXPECT_TRUE(rayBlocked(model, {2.3, 1.5, 0.03}, {2.3, 1.07, 0.03}));
}

TEST(HomeCutOuts, UnreadableShapeCutsTheWholeBoxWithANote) {
    Model model = readHomeModelOf(writeHomeOf(
        "bad-shape.sh3d",
        "<doorOrWindow name='Odd window' x='200' y='0' elevation='100' width='100' depth='20' "
        "height='100' cutOutShape='M0,0 S1,1 1,0 z'/>\n"
        "<wall xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20'/>\n"));
    const std::string note = "\"Odd window\" cuts its whole box out of the wall: its cut-out "
                             "shape cannot be read (the command 'S' is not read)";
    EXPECT_EQ(std::count(model.notes.begin(), model.notes.end(), note), 1) << model.notes[0];
    EXPECT_FALSE(rayBlocked(model, {1.55, 1.05, -1}, {1.55, 1.05, 1}));
}

TEST(HomeCutOuts, ShapesAreFlattenedWithinBoundsOrRefused) {
    std::string tooMany = "M0,0";
    for (int i = 0; i < 300; i++) {
        tooMany += " L" + std::to_string(i / 300.0) + ",1";
    }
    struct Case {
        std::string path;
        double area;       // of the flattened outline; < 0 for refused
        const char* error; // the reason, when refused
    } cases[] = {
        {"M0,0 v1 h1 v-1 z", 1.0, ""},
        {"M0,0 L1,0 1,1 0,1 Z", 1.0, ""}, // pairs after a line repeat it
        {"m0.5,0 l0.5,1 h-1 z", 0.5, ""},
        {"M0,0.5 a0.5,0.5 0 1,0 1,0 a0.5,0.5 0 1,0 -1,0 z", pi / 4, ""},
        {"M0,1 A.5,.5 0 011,1 Z", pi / 8, ""},                            // flags run together
        {"M0,1 a0.1,0.1 0 1,1 1,0 z", pi / 8, ""},                        // radii grown to reach
        // A quarter circle: its centre on the side its flags choose, not
        // across its chord, where the same ends make three quarters.
        {"M0,0 A1,1 0 0,1 1,1 L0,1 Z", pi / 4, ""},
        {"M0,1 Q0.5,-1 1,1 z", 2.0 / 3, ""},                              // area of a parabola
        {"M0,0 L1,0 L1,1 L0,1 z M0.25,0.25 h0.5 v0.5 h-0.5 z", 1.25, ""}, // two rings
        {"M0,0 L1,0 X", -1, "the command 'X' is not read"},
        {"M0,0 L1e9,0 L0,1 z", -1, "a corner lies far outside the piece"},
        {"M0,0 L1,nan L0,1 z", -1, "the command 'L' has bad numbers"},
        {tooMany, -1, "more than 256 corners"},
        {"M0,0 L1,1 z", -1, "it encloses nothing"},
        {"", -1, "it encloses nothing"},
    };
    for (const Case& c : cases) {
        std::vector<PlanPolygon> outline;
        std::string error;
        bool ok = parseCutOutShape(c.path.c_str(), &outline, &error);
        ASSERT_EQ(ok, c.area >= 0) << c.path << ": " << error;
        if (!ok) {
            EXPECT_EQ(error, c.error) << c.path;
            EXPECT_TRUE(outline.empty()) << c.path;
            continue;
        }
        double area = 0;
        size_t corners = 0;
        for (const auto& polygon : outline) {
            area += std::fabs(polygonArea(polygon));
            corners += polygon.size();
        }
        // Curves lose at most a percent of their area to flattening.
        EXPECT_NEAR(area, c.area, 0.01 * c.area) << c.path;
        EXPECT_LE(corners, maxCutOutPoints) << c.path;
    }
}

TEST(HomeWallTops, TopShowsItsColourOrEachHalfItsSidesColour) {
    struct Case {
        const char* what;
        const char* colours;
        float leftHalf[3], rightHalf[3];
    } cases[] = {
        {"top coloured",
         "leftSideColor='FFFF0000' rightSideColor='FF00FF00' topColor='FF0000FF'",
         {0, 0, 1},
         {0, 0, 1}},
        {"top as the sides",
         "leftSideColor='FFFF0000' rightSideColor='FF00FF00'",
         {1, 0, 0},
         {0, 1, 0}},
    };
    for (const Case& c : cases) {
        // The wall runs east: its left side is to the north (-z).
        Model model = readHomeModelOf(
            writeHomeOf(testNameOf(c.what) + ".sh3d",
                        std::string("<wall xStart='0' yStart='0' xEnd='400' yEnd='0' "
                                    "thickness='20' ") +
                            c.colours + "/>\n"));
        for (auto [z, want] :
             {std::make_pair(-0.05, c.leftHalf), std::make_pair(0.05, c.rightHalf)}) {
            int look = rayTopLook(model, 2.0, z);
            ASSERT_GE(look, 0) << c.what << " " << z;
            for (int i = 0; i < 3; i++) {
                EXPECT_FLOAT_EQ(model.looks[look].color[i], want[i]) << c.what << " " << z;
            }
        }
    }
}

} // namespace

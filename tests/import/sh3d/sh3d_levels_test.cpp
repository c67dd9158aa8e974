// A home's levels seen from each other: the slab under an upper room seen
// from below, floors of levels at one elevation in their order; the
// baseboards along the walls' feet; and the sizes the options give a home.
#include "home_rays.h"
#include "model.h"
#include "sh3d.h"
#include "test_support.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

struct Hit {
    double y;
    float color[3];
    bool facesDown;
};

// Every face the vertical line at plan point (x, z) meets between heights
// low and high, in metres.
std::vector<Hit> hitsAlong(const Model& model, double x, double z, double low, double high) {
    std::vector<Hit> hits;
    for (const Triangle& t : model.triangles) {
        if (std::optional<double> along = rayMeet(t, {x, low, z}, {x, high, z})) {
            Hit hit;
            hit.y = low + (high - low) * *along;
            const Look& look = model.looks[(size_t)t.look];
            std::copy(look.color, look.color + 3, hit.color);
            double e1[3], e2[3];
            for (int i = 0; i < 3; i++) {
                e1[i] = t.corners[1][i] - t.corners[0][i],
                e2[i] = t.corners[2][i] - t.corners[0][i];
            }
            hit.facesDown = e1[2] * e2[0] - e1[0] * e2[2] < 0;
            hits.push_back(hit);
        }
    }
    return hits;
}

// The colour of the nearest face the segment a to b meets, red channel, or
// -1 when it meets none.
float nearestRed(const Model& model, const RayPoint& a, const RayPoint& b) {
    double nearest = 2;
    float red = -1;
    for (const Triangle& t : model.triangles) {
        std::optional<double> along = rayMeet(t, a, b);
        if (along && *along < nearest) {
            nearest = *along, red = model.looks[(size_t)t.look].color[0];
        }
    }
    return red;
}

std::string square(double x0, double z0, double x1, double z1) {
    auto point = [](double x, double z) {
        return "<point x='" + std::to_string(x) + "' y='" + std::to_string(z) + "'/>";
    };
    return point(x0, z0) + point(x1, z0) + point(x1, z1) + point(x0, z1);
}

TEST(HomeLevels, UpperFloorIsSeenFromBelowWhereNoCeilingIs) {
    // The upper room spans x 0 to 4 m; the ground room under it only 0 to
    // 2 m, its ceiling (grey) at 2.5 m, where the upper slab's underside
    // is. From x 2 to 4 m nothing but the slab (red, the upper floor's
    // colour) is overhead.
    const std::string xml =
        "<?xml version='1.0'?><home wallHeight='250'>"
        "<level id='g' name='Ground' elevation='0' height='250' floorThickness='12'/>"
        "<level id='u' name='Upper' elevation='262' height='250' floorThickness='12'/>"
        "<room level='g' ceilingColor='FF808080' floorColor='FF00FF00'>" +
        square(0, 0, 200, 400) +
        "</room><room level='u' floorColor='FFFF0000' ceilingVisible='false'>" +
        square(0, 0, 400, 400) + "</room></home>";
    Model model = readHomeModelOf(writeHomeZip("underside.sh3d", {{"Home.xml", xml}}));
    struct Case {
        const char* what;
        double x, z;
        float color; // red of the one face overhead
        double y;    // its height
    } cases[] = {
        // Off the outlines' diagonals, where two triangles share an edge.
        {"under the ground room's ceiling", 1.03, 2.31, 128 / 255.0f, 2.5},
        {"under the slab alone", 3.07, 2.29, 1.0f, 2.5},
        {"under the slab alone, by the ceiling's edge", 2.05, 3.87, 1.0f, 2.5},
    };
    for (const Case& c : cases) {
        std::vector<Hit> overhead = hitsAlong(model, c.x, c.z, 1.0, 2.6);
        ASSERT_EQ(overhead.size(), 1u) << c.what;
        EXPECT_NEAR(overhead[0].y, c.y, 1e-5) << c.what;
        EXPECT_NEAR(overhead[0].color[0], c.color, 1e-5) << c.what;
        EXPECT_TRUE(overhead[0].facesDown) << c.what;
    }
    // The slab's edge closes it at the side, between 2.5 and 2.62 m.
    EXPECT_TRUE(rayBlocked(model, {5.0, 2.56, 2.0}, {3.9, 2.56, 2.0}));
    // The ground room has a floor but no slab under it.
    EXPECT_EQ(hitsAlong(model, 1.03, 2.31, -1.0, 0.5).size(), 1u);
}

// A ground wall along x from 0 to 4 m, outside (-z) dark red, and over it
// the upper level's, its slab 12 cm from 2.5 to 2.62 m, outside half red
// and inside a little, with a door at 2 m and a red baseboard; the upper room's floor (green)
// starts on that wall's inner side. Along x = 0 stands a ground wall only.
std::string upperHome() {
    return "<?xml version='1.0'?><home wallHeight='250'>"
           "<level id='g' name='Ground' elevation='0' height='250' floorThickness='12'/>"
           "<level id='u' name='Upper' elevation='262' height='250' floorThickness='12'/>"
           "<wall level='g' xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20' "
           "leftSideColor='FF400000'/>"
           "<wall level='g' xStart='0' yStart='0' xEnd='0' yEnd='400' thickness='20'/>"
           "<doorOrWindow level='u' x='200' y='0' elevation='0' width='90' depth='25' "
           "height='210'/>"
           "<wall level='u' xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20' "
           "leftSideColor='FF800000' rightSideColor='FF200000'><baseboard "
           "attribute='leftSideBaseboard' thickness='1' "
           "height='10' color='FFFF0000'/></wall>"
           "<room level='u' floorColor='FF00FF00'>" +
           square(0, 10, 400, 400) + "</room></home>";
}

TEST(HomeLevels, UpperWallsStandThroughTheirSlabOntoTheWallsBelow) {
    // Rays come from outside, 1 m off, and run into the room.
    const std::string xml = upperHome();
    Model model = readHomeModelOf(writeHomeZip("foot.sh3d", {{"Home.xml", xml}}));
    struct Case {
        const char* what;
        double x, y;
        float red; // of what the ray meets first; -1 nothing
    } cases[] = {
        {"the ground wall", 1.0, 2.0, 64 / 255.0f},
        {"the upper wall through its slab", 1.0, 2.56, 128 / 255.0f},
        {"the upper wall's foot under its door", 2.0, 2.56, 128 / 255.0f},
        {"through the door", 2.0, 2.75, -1},
        {"the baseboard on the upper floor", 1.0, 2.67, 1},
        {"no baseboard across the door", 2.0, 2.67, -1},
        {"above the baseboard", 1.0, 2.75, 128 / 255.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nearestRed(model, {c.x, c.y, -1}, {c.x, c.y, 0.5}), c.red) << c.what;
    }
    EXPECT_NEAR(*rayTop(model, 1.0, 0.0), 5.12, 1e-5) << "the upper wall's top";
}

TEST(HomeLevels, SlabEdgeIsLeftOutWhereAWallThroughTheSlabHidesIt) {
    Model model = readHomeModelOf(writeHomeZip("edges.sh3d", {{"Home.xml", upperHome()}}));
    auto facesMet = [&model](const RayPoint& a, const RayPoint& b) {
        return std::count_if(model.triangles.begin(), model.triangles.end(),
                             [&](const Triangle& t) { return rayMeet(t, a, b).has_value(); });
    };
    struct Case {
        const char* what;
        RayPoint from, to; // across the room's outline, 6 cm up its slab's edge
        long faces;
        float red; // of the nearest
    } cases[] = {
        {"along the upper wall: the wall alone",
         {1.03, 2.56, 2},
         {1.03, 2.56, 0.05},
         1,
         32 / 255.0f},
        {"along a ground wall only: the edge", {-1, 2.56, 2.03}, {0.05, 2.56, 2.03}, 1, 0},
        {"where no wall is: the edge", {5, 2.56, 2.03}, {3.9, 2.56, 2.03}, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(facesMet(c.from, c.to), c.faces) << c.what;
        EXPECT_EQ(nearestRed(model, c.from, c.to), c.red) << c.what;
    }
}

TEST(HomeLevels, FloorsAtOneElevationShowTheLaterLevelsWhereTheyOverlap) {
    // Two levels at elevation 0; the one with the higher index shows where
    // the two rooms overlap, whichever order the file lists them in.
    for (const char* order : {"ab", "ba"}) {
        std::string levels[2] = {
            "<level id='a' name='A' elevation='0' height='250' elevationIndex='0'/>",
            "<level id='b' name='B' elevation='0' height='250' elevationIndex='1'/>"};
        std::string xml = "<?xml version='1.0'?><home wallHeight='250'>" + levels[order[0] - 'a'] +
                          levels[order[1] - 'a'] +
                          "<room level='a' floorColor='FFFF0000' ceilingVisible='false'>" +
                          square(0, 0, 300, 300) +
                          "</room><room level='b' floorColor='FF0000FF' ceilingVisible='false'>" +
                          square(200, 0, 400, 300) + "</room></home>";
        Model model =
            readHomeModelOf(writeHomeZip(std::string(order) + ".sh3d", {{"Home.xml", xml}}));
        struct Case {
            double x;
            float red;
        } cases[] = {{1.03, 1.0f}, {2.53, 0.0f}, {3.47, 0.0f}};
        for (const Case& c : cases) {
            std::vector<Hit> floors = hitsAlong(model, c.x, 1.37, -1.0, 1.0);
            ASSERT_EQ(floors.size(), 1u) << order << " " << c.x;
            EXPECT_EQ(floors[0].color[0], c.red) << order << " " << c.x;
        }
    }
}

TEST(HomeBaseboards, RunAlongTheirSideAndStopAtOpenings) {
    // A wall along x from 0 to 4 m, 20 cm thick, its left side (the plan's
    // -y, the map's -z) red, a door at 2 m, 90 cm wide, and a window at
    // 3.2 m standing 1 m up. Rays come towards the wall 5 cm up and stop
    // just before the side, 1 cm short.
    const char* const wall =
        "<doorOrWindow x='200' y='0' elevation='0' width='90' depth='25' height='210'/>"
        "<doorOrWindow x='320' y='0' elevation='100' width='60' depth='25' height='100'/>"
        "<wall xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20' "
        "leftSideColor='FFFF0000' rightSideColor='FF0000FF'>";
    struct Case {
        const char* what;
        const char* boards;
        double x, z, y; // where the ray ends; it starts 1 m further out
        float red;      // of what it meets first; -1 nothing
    } cases[] = {
        {"no baseboard", "", 1.0, -0.105, 0.05, -1},
        {"green on the left",
         "<baseboard attribute='leftSideBaseboard' thickness='1' "
         "height='10' color='FF00FF00'/>",
         1.0, -0.105, 0.05, 0},
        {"the left side's colour",
         "<baseboard attribute='leftSideBaseboard' thickness='1' "
         "height='10'/>",
         1.0, -0.105, 0.05, 1},
        {"above the baseboard",
         "<baseboard attribute='leftSideBaseboard' thickness='1' "
         "height='10'/>",
         1.0, -0.105, 0.15, -1},
        {"through the door",
         "<baseboard attribute='leftSideBaseboard' thickness='1' "
         "height='10'/>",
         2.0, -0.105, 0.05, -1},
        {"under the window",
         "<baseboard attribute='leftSideBaseboard' thickness='1' "
         "height='10'/>",
         3.2, -0.105, 0.05, 1},
        {"the right side's",
         "<baseboard attribute='rightSideBaseboard' thickness='1' "
         "height='10'/>",
         1.0, 0.105, 0.05, 0},
        {"none on the right",
         "<baseboard attribute='leftSideBaseboard' thickness='1' "
         "height='10'/>",
         1.0, 0.105, 0.05, -1},
    };
    for (const Case& c : cases) {
        std::string xml = std::string("<?xml version='1.0'?><home wallHeight='250'>") + wall +
                          c.boards + "</wall></home>";
        Model model =
            readHomeModelOf(writeHomeZip(testNameOf(c.what) + ".sh3d", {{"Home.xml", xml}}));
        double out = c.z < 0 ? -1 : 1;
        EXPECT_EQ(nearestRed(model, {c.x, c.y, c.z + out}, {c.x, c.y, c.z}), c.red) << c.what;
    }
    // Along the wall's foot from the doorway, the baseboard's end closes it
    // at the door's jamb.
    std::string xml = std::string("<?xml version='1.0'?><home wallHeight='250'>") + wall +
                      "<baseboard attribute='leftSideBaseboard' thickness='1' height='10' "
                      "color='FF00FF00'/></wall></home>";
    Model model = readHomeModelOf(writeHomeZip("jamb.sh3d", {{"Home.xml", xml}}));
    EXPECT_EQ(nearestRed(model, {2.0, 0.05, -0.105}, {1.0, 0.05, -0.105}), 0);
    EXPECT_TRUE(rayBlocked(model, {2.0, 0.05, -0.105}, {1.5, 0.05, -0.105}));
    EXPECT_FALSE(rayBlocked(model, {2.0, 0.05, -0.105}, {1.6, 0.05, -0.105}));
}

TEST(HomeBaseboards, FollowAnArchedWallOnBothSides) {
    // A quarter arc over the chord from 0 to 4 m on x, green boards on both
    // sides: a ray across the arc, 5 cm up, meets a board first from either
    // side, wherever it crosses.
    const std::string xml =
        "<?xml version='1.0'?><home wallHeight='250'>"
        "<wall xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20' arcExtent='1.5707963' "
        "leftSideColor='FFFF0000' rightSideColor='FFFF0000'>"
        "<baseboard attribute='leftSideBaseboard' thickness='2' height='10' color='FF00FF00'/>"
        "<baseboard attribute='rightSideBaseboard' thickness='2' height='10' color='FF00FF00'/>"
        "</wall></home>";
    Model model = readHomeModelOf(writeHomeZip("arched.sh3d", {{"Home.xml", xml}}));
    for (double x : {0.53, 1.27, 2.03, 2.91, 3.47}) {
        EXPECT_EQ(nearestRed(model, {x, 0.05, -5}, {x, 0.05, 5}), 0) << x;
        EXPECT_EQ(nearestRed(model, {x, 0.05, 5}, {x, 0.05, -5}), 0) << x;
        EXPECT_EQ(nearestRed(model, {x, 0.15, 5}, {x, 0.15, -5}), 1) << x << ", above";
    }
}

TEST(HomeBaseboards, MeetOnTheMitreAtJoinedCorners) {
    // Four walls 20 cm thick round a 4 m square, joined end to start, their
    // left sides outside. Wall a (along x at y 0) has red boards, wall d
    // (along y at x 0) green ones, 2 cm thick and 10 cm high on both sides;
    // b and c have none. At the corner at (0, 0) the outside boards meet
    // round (-10, -10) cm and the inside ones round (10, 10) cm, each on
    // the diagonal.
    const std::string board = "<baseboard attribute='leftSideBaseboard' thickness='2' "
                              "height='10' color='%'/><baseboard attribute='rightSideBaseboard' "
                              "thickness='2' height='10' color='%'/>";
    auto boards = [&board](const char* color) {
        std::string out = board;
        for (size_t at; (at = out.find('%')) != std::string::npos;) {
            out.replace(at, 1, color);
        }
        return out;
    };
    const std::string xml =
        "<?xml version='1.0'?><home wallHeight='250'>"
        "<wall id='a' wallAtStart='d' wallAtEnd='b' xStart='0' yStart='0' xEnd='400' yEnd='0' "
        "thickness='20'>" +
        boards("FFFF0000") +
        "</wall><wall id='b' wallAtStart='a' wallAtEnd='c' xStart='400' yStart='0' xEnd='400' "
        "yEnd='400' thickness='20'/>"
        "<wall id='c' wallAtStart='b' wallAtEnd='d' xStart='400' yStart='400' xEnd='0' "
        "yEnd='400' thickness='20'/>"
        "<wall id='d' wallAtStart='c' wallAtEnd='a' xStart='0' yStart='400' xEnd='0' yEnd='0' "
        "thickness='20'>" +
        boards("FF00FF00") + "</wall></home>";
    Model model = readHomeModelOf(writeHomeZip("mitre.sh3d", {{"Home.xml", xml}}));
    struct Case {
        const char* what;
        double x, z; // plan centimetres
        int tops;    // board tops over the point
        float red;   // of that one top
    } cases[] = {
        {"outside, a's side of the mitre", -10.5, -11.5, 1, 1},
        {"outside, d's side of the mitre", -11.5, -10.5, 1, 0},
        {"outside, past both boards", -12.3, -11, 0, -1},
        {"outside, past the mitre's corner", -12.2, -12.3, 0, -1},
        {"inside, a's side of the mitre", 11.5, 10.5, 1, 1},
        {"inside, d's side of the mitre", 10.5, 11.5, 1, 0},
        {"inside, off both boards", 12.3, 12.2, 0, -1},
        {"outside at a's far end, flush with b", 409.5, -11, 1, 1},
        {"outside past a's far end", 410.5, -11, 0, -1},
    };
    for (const Case& c : cases) {
        std::vector<Hit> tops = hitsAlong(model, c.x / 100, c.z / 100, 0.05, 0.15);
        ASSERT_EQ(tops.size(), (size_t)c.tops) << c.what;
        if (c.tops == 1) {
            EXPECT_NEAR(tops[0].y, 0.10, 1e-6) << c.what;
            EXPECT_EQ(tops[0].color[0], c.red) << c.what;
        }
    }
    // Along the diagonal at the boards' feet: stopped where the notch
    // would be, free just outside both boards.
    EXPECT_TRUE(rayBlocked(model, {-1, 0.05, -1}, {-0.105, 0.05, -0.105}));
    EXPECT_FALSE(rayBlocked(model, {-1, 0.05, -1}, {-0.123, 0.05, -0.123}));
    EXPECT_TRUE(rayBlocked(model, {2, 0.05, 2}, {0.115, 0.05, 0.115}));
    EXPECT_FALSE(rayBlocked(model, {2, 0.05, 2}, {0.123, 0.05, 0.123}));
}

TEST(HomeOptions, ScaleSetsMetresPerCentimetreAndUnitsAndUpLeaveAHome) {
    const std::string path = writeHomeOf(
        "options.sh3d", "<observerCamera attribute='observerCamera' x='100' y='200' z='170' "
                        "yaw='0' pitch='0'/><wall xStart='0' yStart='0' xEnd='400' yEnd='0' "
                        "thickness='20'/>");
    struct Case {
        const char* what;
        double scale; // 0: none given
        const char* units;
        bool zUp;
        double size; // times the real size
        const char* note;
    } cases[] = {
        {"as designed", 0, nullptr, false, 1, nullptr},
        {"--scale 0.02: twice", 0.02, nullptr, false, 2, nullptr},
        {"--scale 0.01: real size", 0.01, nullptr, false, 1, nullptr},
        {"--units cm: as designed", 0, "cm", false, 1, nullptr},
        {"--units m: noted", 0, "m", false, 1,
         "--units m is not for a home: its lengths are centimetres as designed"},
        {"--up z: noted", 0, nullptr, true, 1,
         "--up z is not for a home: it stands on its floors as designed"},
    };
    for (const Case& c : cases) {
        ImportOptions options;
        options.hasScale = c.scale > 0;
        options.scale = c.scale > 0 ? c.scale : 1.0;
        options.units = c.units ? unitNamed(c.units) : nullptr;
        options.zUp = c.zUp;
        Model model = readHomeModelOf(path, options);
        std::optional<double> top = rayTop(model, 2.0 * c.size, 0.0);
        ASSERT_TRUE(top) << c.what;
        EXPECT_NEAR(*top, 2.5 * c.size, 1e-4) << c.what;
        EXPECT_NEAR(model.camera.eye[1], 1.7 * c.size, 1e-5) << c.what;
        EXPECT_NEAR(model.camera.eye[2], 2.0 * c.size, 1e-5) << c.what;
        EXPECT_EQ(model.metresPerUnit, c.scale > 0 ? c.scale : 0.01) << c.what;
        std::vector<std::string> expected;
        if (c.note) {
            expected.push_back(c.note);
        }
        EXPECT_EQ(model.notes, expected) << c.what;
    }
}

} // namespace

namespace {

TEST(HomeLevels, OverviewCutsAboveTheLowestDrawnLevelsCeiling) {
    // Where the overview cuts the home away (metres): over the lowest level
    // drawn, whichever order the levels come in, or over the rooms of a
    // home of no levels.
    std::string ground = "<level id='g' name='Ground' elevation='0' height='240' "
                         "floorThickness='12'/>";
    std::string upper = "<level id='u' name='Upper' elevation='252' height='0' "
                        "floorThickness='12'/>";
    std::string rooms = "<room level='g'>" + square(0, 0, 400, 400) + "</room><room level='u'>" +
                        square(0, 0, 400, 400) + "</room>";
    struct Case {
        const char* what;
        std::string elements;
        double cut;
    } cases[] = {
        {"two levels", ground + upper + rooms, 2.4},
        {"two levels, the upper first", upper + ground + rooms, 2.4},
        {"the ground hidden",
         std::string(ground).insert(ground.size() - 2, " viewable='false'") + upper + rooms,
         2.52 + 2.5},
        {"no levels", "<room>" + square(0, 0, 400, 400) + "</room>", 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Model model = readHomeModelOf(writeHomeOf("cut.sh3d", c.elements));
        EXPECT_TRUE(model.hasOverviewCut);
        EXPECT_NEAR(model.overviewCut, c.cut, 1e-6);
    }
}

} // namespace

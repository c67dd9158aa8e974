// Sweet Home 3D homes: each test writes a small Home.xml, zips it, reads it
// through the importer's reader, and looks at the house with rays: where a
// ray passes, where it is stopped and at what height the first face is.
#include "home_rays.h"
#include "model.h"
#include "sh3d.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <zip.h>

namespace {

// Checks how a home's walls, rooms, textures, levels, cameras and furniture turn into triangles,
// looks and a start pose, and which homes are refused with which words. Tests of readable homes
// pass the path from writeHomeOf or writeHomeZip to readHomeModelOf and probe the Model with
// rayBlocked and rayTop, or read its triangles directly. Refusal tests call readHome themselves,
// to get at its Diagnostic. The XML gives centimetres on a plan of x and y; the model is in
// metres, with the plan's y as its z and height as its y. The tests share only constant strings
// and small helpers, so they can run in any order.
const char* const doorWall =
    "<doorOrWindow x='200' y='0' elevation='0' angle='0' width='90' depth='25' height='210'/>\n"
    "<wall id='w' xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20'/>\n";

TEST(HomeWalls, DoorCutsItsOpeningThroughTheWall) {
    Model model = readHomeModelOf(writeHomeOf("door.sh3d", doorWall));
    struct Case {
        const char* what;
        double x, y;
        bool stopped;
    } cases[] = {
        {"through the middle of the door", 2.0, 1.0, false},
        {"through the door near its left jamb", 1.6, 0.05, false},
        {"through the door under its head", 2.4, 2.05, false},
        {"beside the door", 1.4, 1.0, true},
        {"beside the door on its other side", 2.6, 1.0, true},
        {"above the door", 2.0, 2.3, true},
        {"above the wall", 2.0, 2.6, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rayBlocked(model, {c.x, c.y, -1}, {c.x, c.y, 1}), c.stopped) << c.what;
    }
}

TEST(HomeWalls, DoorRevealsCloseTheWallAroundTheOpening) {
    // Along the wall's inside, from the door's jamb to the wall's solid
    // part, a ray meets the reveal: no peeking into the wall.
    Model model = readHomeModelOf(writeHomeOf("reveal.sh3d", doorWall));
    // Both rays start in the middle of the opening at z=0, halfway through the wall's thickness,
    // and run within the wall's own plane. They can't meet its front or back, so only the jamb at
    // x=1.55 and the head at y=2.1 can stop them. Without those faces the wall would look hollow
    // from the doorway.
    EXPECT_TRUE(rayBlocked(model, {2.0, 1.0, 0}, {1.5, 1.0, 0}));
    EXPECT_TRUE(rayBlocked(model, {2.0, 1.0, 0}, {2.0, 2.2, 0}));
}

// The top is a straight line from 2.5 m at x=0 to 3.0 m at x=4, so at x=2 it must stand at 2.5 +
// 0.5 * 2 / 4 = 2.75 m. The probes keep a little away from both ends, where a ray would only graze
// the end faces.
TEST(HomeWalls, SlopingTopRunsFromHeightToHeightAtEnd) {
    Model model = readHomeModelOf(
        writeHomeOf("slope.sh3d", "<wall xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20' "
                                  "height='250' heightAtEnd='300'/>\n"));
    for (double x : {0.1, 1.0, 2.0, 3.9}) {
        std::optional<double> top = rayTop(model, x, 0.0);
        ASSERT_TRUE(top) << x;
        EXPECT_NEAR(*top, 2.5 + 0.5 * x / 4.0, 1e-4) << x;
    }
}

// The two cases describe the same corner at (4, 0) with the second wall's direction reversed. That
// swaps which of its ends, and which of its sides, meets the first wall, so a mitre that pairs
// left with left in one case must pair left with right in the other.
TEST(HomeWalls, JointsAreMitredWithoutGaps) {
    struct Case {
        const char* what;
        const char* walls;
    } cases[] = {
        {"drawn one after the other",
         "<wall id='a' wallAtEnd='b' xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20'/>"
         "<wall id='b' wallAtStart='a' xStart='400' yStart='0' xEnd='400' yEnd='400' "
         "thickness='20'/>"},
        {"drawn towards each other",
         "<wall id='a' wallAtEnd='b' xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20'/>"
         "<wall id='b' wallAtEnd='a' xStart='400' yStart='400' xEnd='400' yEnd='0' "
         "thickness='20'/>"},
    };
    for (const Case& c : cases) {
        Model model = readHomeModelOf(writeHomeOf(testNameOf(c.what) + ".sh3d", c.walls));
        // The outer corner's square belongs to neither wall's own rectangle.
        std::optional<double> corner = rayTop(model, 4.05, -0.05);
        ASSERT_TRUE(corner) << c.what;
        EXPECT_NEAR(*corner, 2.5, 1e-4) << c.what;
        // The walls are 10 cm thick on either side of their lines, so the mitre's tip is at (4.1,
        // -0.1). A probe at (4.05, -0.05) must find the top, and one at (4.15, -0.15) must find
        // nothing, or the joint would stick out past the corner.
        EXPECT_FALSE(rayTop(model, 4.15, -0.15)) << c.what;
        // Looking into the corner from outside, from low to high.
        for (double y : {0.1, 1.2, 2.4}) {
            EXPECT_TRUE(rayBlocked(model, {4.6, y, -0.6}, {3.9, y, 0.1})) << c.what << " " << y;
        }
        // No square end left standing inside the room at the joint.
        EXPECT_FALSE(rayBlocked(model, {3.5, 1.0, 0.5}, {3.85, 1.0, 0.15})) << c.what;
    }
}

// An arc extent of pi over a 4 m chord gives a half circle of radius 2 m. The wall is built of
// straight pieces, so the probes test both that the pieces follow the circle and that they join
// up.
TEST(HomeWalls, ArchedWallBulgesAsAChainWithoutGaps) {
    Model model = readHomeModelOf(
        writeHomeOf("arc.sh3d", "<wall xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20' "
                                "arcExtent='3.14159265'/>\n"));
    // A half circle of radius 2 m over the chord: its top runs through the
    // plan point 2 m off the chord's middle, and nothing stands on the chord.
    std::optional<double> far = rayTop(model, 2.0, 2.0);
    std::optional<double> nearSide = rayTop(model, 2.0, -2.0);
    // Exactly one side may carry the wall: the comparison fails if both do or if neither does. The
    // test accepts a bulge to either side and takes the one it finds for the probes that follow.
    EXPECT_TRUE(far.has_value() != nearSide.has_value());
    EXPECT_FALSE(rayTop(model, 2.0, 0.0));
    double side = far ? 1.0 : -1.0;
    // Eighteen probes, from 5 to 175 degrees, follow the circle on the wall's centre line. The
    // wall reaches 10 cm to each side of that line, so a straight piece may cut inside the true
    // arc by less than that and still be hit, while a gap between two pieces under a probe fails.
    for (double degrees = 5; degrees < 180; degrees += 10) {
        double a = degrees * 3.14159265358979 / 180;
        double x = 2.0 - 2.0 * std::cos(a), z = side * 2.0 * std::sin(a);
        std::optional<double> top = rayTop(model, x, z);
        ASSERT_TRUE(top) << degrees;
        EXPECT_NEAR(*top, 2.5, 1e-4) << degrees;
    }
}

TEST(HomeRooms, LShapedFloorCoversOnlyItsOutline) {
    // The outline in both turning senses, starting next to the inner
    // corner, where a fan from the first point would cover the notch.
    const char* const outlines[] = {
        "<point x='400' y='200'/><point x='200' y='200'/><point x='200' y='400'/>"
        "<point x='0' y='400'/><point x='0' y='0'/><point x='400' y='0'/>",
        "<point x='200' y='400'/><point x='200' y='200'/><point x='400' y='200'/>"
        "<point x='400' y='0'/><point x='0' y='0'/><point x='0' y='400'/>",
    };
    // The first four points stand on the L, the last four in the notch where both x and z are over
    // 2 m. A fan from (400, 200) would start with the triangle to (200, 200) and (200, 400), which
    // holds the probe (2.5, 2.9), since 2.5 + 2.9 is less than 6.
    struct Case {
        double x, z;
        bool floor;
    } cases[] = {{0.5, 0.5, true},  {3.5, 0.5, true},  {0.5, 3.5, true},  {1.9, 1.9, true},
                 {3.0, 3.0, false}, {2.1, 2.1, false}, {2.5, 2.9, false}, {3.9, 3.9, false}};
    for (const char* outline : outlines) {
        Model model = readHomeModelOf(writeHomeOf(
            "room.sh3d", std::string("<room floorColor='FF808000' ceilingVisible='false'>") +
                             outline + "</room>\n"));
        for (const Case& c : cases) {
            std::optional<double> top = rayTop(model, c.x, c.z);
            EXPECT_EQ(top.has_value(), c.floor) << outline << " at " << c.x << " " << c.z;
            if (top) {
                EXPECT_NEAR(*top, 0.0, 1e-6);
            }
        }
        ASSERT_FALSE(model.triangles.empty());
        // With the ceiling hidden and no walls in the home, each triangle belongs to the floor, so
        // the first one is enough to read the colour 808000 from.
        const Look& look = model.looks[(size_t)model.triangles[0].look];
        EXPECT_NEAR(look.color[0], 0x80 / 255.0, 1e-6);
        EXPECT_NEAR(look.color[2], 0.0, 1e-6);
    }
}

TEST(HomeTextures, FloorAndWallTilesRunAtTheirSizes) {
    // A 2 x 1 image: red on the left, blue on the right.
    const std::string image = std::string("P6\n2 1\n255\n") + std::string("\xff\0\0\0\0\xff", 6);
    const std::string xml =
        "<?xml version='1.0'?><home wallHeight='250'>"
        "<wall xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20'>"
        "<texture attribute='rightSideTexture' image='7' width='50' height='125'/></wall>"
        "<room><point x='0' y='0'/><point x='200' y='0'/><point x='200' y='100'/>"
        "<point x='0' y='100'/>"
        "<texture attribute='floorTexture' image='7' width='40' height='20'/></room>"
        "<room><point x='0' y='200'/><point x='100' y='200'/><point x='100' y='300'/>"
        "<texture attribute='floorTexture' image='missing' width='40' height='20'/></room>"
        "</home>";
    Model model = readHomeModelOf(writeHomeZip("textured.sh3d", {{"Home.xml", xml}, {"7", image}}));
    // Entry 7 is used by both the wall and a floor yet gives one image, and the missing entry
    // gives none. The bytes at 0 and 5 are the red of the left pixel and the blue of the right
    // one, which shows that neither the pixels nor the channels were swapped.
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].width, 2);
    EXPECT_EQ(model.images[0].rgb[0], 0xff);
    EXPECT_EQ(model.images[0].rgb[5], 0xff);
    int floors = 0, walls = 0, plain = 0;
    for (const Triangle& t : model.triangles) {
        const Look& look = model.looks[(size_t)t.look];
        for (int k = 0; k < 3; k++) {
            const float* p = t.corners[k];
            if (look.image < 0) {
                // Picks out the floor of the second room, whose texture is missing. The wall's
                // plain faces also touch height 0, but they lie within 10 cm of z=0, while this
                // room starts at z=2, so the depth tells them apart.
                plain += p[1] == 0 && p[2] >= 2.0f;
            } else if (t.corners[0][1] == 0 && t.corners[1][1] == 0 && t.corners[2][1] == 0) {
                // The floor: a tile every 40 cm along x, every 20 cm up the plan.
                EXPECT_NEAR(t.uv[k][0], p[0] * 100 / 40, 1e-4);
                // Tiles are counted from the plan's origin, not from the room's corner: at x=2 the
                // floor is 200 / 40 = 5 tiles along, and at z=1 it is at -100 / 20 = -5, as v
                // grows up the plan while z grows down it.
                EXPECT_NEAR(t.uv[k][1], -p[2] * 100 / 20, 1e-4);
                floors++;
            } else {
                // The wall's right side (+z) seen from the room: its right
                // runs towards -x; a tile every 50 cm, 125 cm up.
                EXPECT_NEAR(t.uv[k][0], -p[0] * 100 / 50, 1e-4);
                // Height counts from the wall's foot: at the top, 2.5 m, v is 250 / 125 = 2 whole
                // tiles.
                EXPECT_NEAR(t.uv[k][1], p[1] * 100 / 125, 1e-4);
                walls++;
            }
        }
    }
    EXPECT_GT(floors, 0);
    EXPECT_GT(walls, 0);
    EXPECT_GT(plain, 0) << "the room whose texture is missing shows its colour";
    EXPECT_NE(std::find(model.notes.begin(), model.notes.end(),
                        "texture \"missing\" is left out, its surfaces show their colour: the "
                        "home has no missing entry"),
              model.notes.end());
}

// Textures past the home's cap are left out as a missing one is: the
// surfaces show their colour, and a note says how many.
TEST(HomeTextures, TexturesPastTheCapAreNamedInANote) {
    const std::string image = std::string("P6\n1 1\n255\n") + std::string("\x80\x80\x80", 3);
    std::string xml = "<?xml version='1.0'?><home wallHeight='250'>";
    std::vector<HomeEntry> entries;
    // Two rooms more than the cap, each a small triangle with a texture entry of its own. The
    // images hold the same bytes, but the cap counts entries: images of equal content under
    // different names are not merged, or the cap would not be reached here.
    for (int64_t i = 0; i < maxHomeTextures + 2; i++) {
        std::string x = std::to_string(i * 100), x1 = std::to_string(i * 100 + 50);
        xml += "<room><point x='" + x + "' y='0'/><point x='" + x1 + "' y='0'/><point x='" + x1 +
               "' y='50'/><texture attribute='floorTexture' image='t" + std::to_string(i) +
               "' width='50' height='50'/></room>";
        entries.push_back({"t" + std::to_string(i), image});
    }
    entries.push_back({"Home.xml", xml + "</home>"});
    Model model = readHomeModelOf(writeHomeZip("many-textures.sh3d", entries));
    EXPECT_EQ(model.images.size(), (size_t)maxHomeTextures);
    const std::string note = "2 textures past the " + std::to_string(maxHomeTextures) +
                             " a home may hold are left out, their surfaces show their colour";
    // The left out textures share one note carrying their number, so a home with thousands of them
    // doesn't flood the notes. The text is compared in full and has to change together with the
    // importer's wording.
    EXPECT_EQ(std::count(model.notes.begin(), model.notes.end(), note), 1);
}

TEST(HomeRooms, CeilingFacesDownAtTheLevelsHeight) {
    Model model = readHomeModelOf(writeHomeOf(
        "ceiling.sh3d", "<room floorVisible='false'><point x='0' y='0'/><point x='100' y='0'/>"
                        "<point x='100' y='100'/><point x='0' y='100'/></room>\n"));
    ASSERT_FALSE(model.triangles.empty());
    // The floor is hidden and there are no walls, so each triangle must be part of the ceiling:
    // flat at 2.5 m and facing down.
    for (const Triangle& t : model.triangles) {
        for (const auto& corner : t.corners) {
            EXPECT_FLOAT_EQ(corner[1], 2.5f);
        }
        double e1[3], e2[3];
        for (int i = 0; i < 3; i++) {
            e1[i] = t.corners[1][i] - t.corners[0][i], e2[i] = t.corners[2][i] - t.corners[0][i];
        }
        // This is the y part of the cross product of the two edges, so its sign alone tells which
        // way a flat triangle's front faces. A positive value would show the ceiling's front to
        // the sky and its back to the room.
        EXPECT_LT(e1[2] * e2[0] - e1[0] * e2[2], 0) << "the ceiling's front faces down";
    }
}

TEST(HomeRooms, CeilingOnNoLevelStandsOverTheHighestWall) {
    // The designer's 3D view lifts the ceiling of a room on no level to the
    // top of the home's highest wall, wherever it stands; a level's rooms
    // keep the level's height. The room is 1 m square, the walls away from
    // it; the home's wall height is 250.
    const std::string wallAway = "<wall xStart='300' yStart='300' xEnd='600' yEnd='300' "
                                 "thickness='10' ";
    // The home's own wall height counts only when there are no walls: with one wall of 200 the
    // ceiling comes down to 2.0 m, below the home's 250. A sloping wall counts by its higher end,
    // so 250 rising to 300 gives 3.0 m. On a level of height 280 even a wall of 400 changes
    // nothing.
    struct Case {
        const char* what;
        std::string elements, roomLevel;
        double ceiling;
    } cases[] = {
        {"no walls: the home's wall height", "", "", 2.5},
        {"a wall of the home's height", wallAway + "/>", "", 2.5},
        {"a sloping wall rising to 300", wallAway + "heightAtEnd='300'/>", "", 3.0},
        {"walls lower than the home's", wallAway + "height='200'/>", "", 2.0},
        {"a room on a level keeps the level's height",
         "<level id='l' name='L' elevation='0' height='280'/>" + wallAway + "height='400'/>",
         " level='l'", 2.8},
    };
    for (const Case& c : cases) {
        Model model = readHomeModelOf(
            writeHomeOf(testNameOf(c.what) + ".sh3d",
                        c.elements + "<room floorVisible='false'" + c.roomLevel +
                            "><point x='0' y='0'/><point x='100' y='0'/><point x='100' y='100'/>"
                            "<point x='0' y='100'/></room>\n"));
        std::optional<double> top = rayTop(model, 0.5, 0.5);
        ASSERT_TRUE(top) << c.what;
        EXPECT_NEAR(*top, c.ceiling, 1e-4) << c.what;
    }
}

TEST(HomeLevels, EachLevelStandsAtItsElevation) {
    Model model = readHomeModelOf(writeHomeOf(
        "levels.sh3d",
        "<level id='ground' name='Ground' elevation='0' height='250'/>"
        "<level id='upper' name='Upper' elevation='300' height='250'/>"
        "<wall level='upper' xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20'/>"
        "<room level='upper' ceilingVisible='false'><point x='0' y='100'/><point x='100' y='100'/>"
        "<point x='100' y='200'/><point x='0' y='200'/></room>"
        "<room level='ground' floorVisible='false'><point x='200' y='100'/>"
        "<point x='300' y='100'/><point x='300' y='200'/><point x='200' y='200'/></room>\n"));
    // The upper level starts at 3.0 m, so the ray at 2.0 m must pass under its wall and the one at
    // 4.0 m must hit it.
    EXPECT_FALSE(rayBlocked(model, {2, 2.0, -1}, {2, 2.0, 1})) << "below the upper wall";
    EXPECT_TRUE(rayBlocked(model, {2, 4.0, -1}, {2, 4.0, 1})) << "the upper wall";
    // Heights add to the level's elevation: the upper wall ends at 3.0 + 2.5 = 5.5 m, the upper
    // floor lies at 3.0 m itself, and the ground level's ceiling is at 0 + 2.5 m. The two rooms
    // stand side by side on the plan so that neither hides the other from above.
    EXPECT_NEAR(*rayTop(model, 2.0, 0.0), 5.5, 1e-4);
    EXPECT_NEAR(*rayTop(model, 0.5, 1.5), 3.0, 1e-4);
    EXPECT_NEAR(*rayTop(model, 2.5, 1.5), 2.5, 1e-4);
}

TEST(HomeCameras, ObserverAndViewpointsBecomeStartPoses) {
    const std::string cameras =
        "<observerCamera attribute='observerCamera' x='100' y='200' z='170' yaw='0' "
        "pitch='0.1'/>"
        "<camera attribute='storedCameras' name='Kitchen' x='300' y='50' z='160' "
        "yaw='1.5707963' pitch='0'/>"
        "<observerCamera attribute='storedCamera' name='Hall' x='0' y='0' z='150' "
        "yaw='3.1415926' pitch='0'/>" +
        std::string(doorWall);
    std::string path = writeHomeOf("cameras.sh3d", cameras);
    // An empty viewpoint takes the observer camera; a name takes the stored camera of that name,
    // whichever of the two elements it was written as. The plan's x, y and z become the eye's x, z
    // and y, so 100, 200, 170 turns into (1.0, 1.7, 2.0). Angles turn from radians to degrees, 0.1
    // being 5.7295780, and the yaw gains half a turn: a quarter turn becomes 90 + 180 = 270.
    struct Case {
        const char* viewpoint;
        float eye[3], yaw, pitch;
    } cases[] = {
        // The designer's yaw 0 looks down the plan, towards +z; the walk's
        // 180 does.
        {"", {1.0f, 1.7f, 2.0f}, 180.0f, 5.7295780f},
        {"Kitchen", {3.0f, 1.6f, 0.5f}, 270.0f, 0.0f},
        {"Hall", {0.0f, 1.5f, 0.0f}, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        ImportOptions options;
        options.viewpoint = c.viewpoint;
        Model model = readHomeModelOf(path, options);
        ASSERT_TRUE(model.hasCamera);
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(model.camera.eye[i], c.eye[i], 1e-5) << c.viewpoint;
        }
        // Hall's yaw of half a turn becomes 360, which is the same direction as 0. Adding 360
        // before taking the remainder also brings a negative yaw, down to -360, into the range
        // that the cases are written in.
        EXPECT_NEAR(std::fmod(model.camera.yaw + 360.0, 360.0), c.yaw, 1e-3) << c.viewpoint;
        EXPECT_NEAR(model.camera.pitch, c.pitch, 1e-4) << c.viewpoint;
        // The notes name the stored viewpoints whichever one was chosen, so a user can learn the
        // names from any import.
        EXPECT_NE(std::find(model.notes.begin(), model.notes.end(), "viewpoint \"Kitchen\""),
                  model.notes.end());
    }
    ImportOptions unknown;
    unknown.viewpoint = "Attic";
    Model model;
    Diagnostic problem;
    // An unknown name fails the import instead of falling back to the observer's pose, and the
    // message lists the names there are, in the order of the file.
    EXPECT_FALSE(readHome(path.c_str(), unknown, &model, &problem));
    EXPECT_EQ(problem.text,
              "the home has no viewpoint named \"Attic\"; it has \"Kitchen\", \"Hall\"");
}

// A right prism, 2 x 1 x 1, whose right angle stands at the model's
// lowest x and z: where it lands shows the piece's turn and mirror.
const char* const prism = "v 0 0 0\nv 2 0 0\nv 0 0 1\nv 0 1 0\nv 2 1 0\nv 0 1 1\n"
                          "f 1 2 3\nf 4 6 5\nf 1 4 5 2\nf 1 3 6 4\nf 2 5 6 3\n";
const char* const prismMaterial = "newmtl green\nKd 0 1 0\n";

// Every face of a convex piece faces away from its middle.
bool facesOutward(const Model& model) {
    // The mean of all the corners is not the exact centre of mass, but for a convex piece it lies
    // inside, which is all the test needs. This holds for one convex piece alone: with a wall or a
    // second piece in the model, the middle could lie outside both. An empty model passes, so
    // callers must check separately that something is there.
    double middle[3] = {0, 0, 0};
    for (const Triangle& t : model.triangles) {
        for (const auto& corner : t.corners) {
            for (int i = 0; i < 3; i++) {
                middle[i] += corner[i] / (3.0 * (double)model.triangles.size());
            }
        }
    }
    for (const Triangle& t : model.triangles) {
        double e1[3], e2[3], centre[3];
        for (int i = 0; i < 3; i++) {
            e1[i] = t.corners[1][i] - t.corners[0][i], e2[i] = t.corners[2][i] - t.corners[0][i];
            centre[i] = (t.corners[0][i] + t.corners[1][i] + t.corners[2][i]) / 3 - middle[i];
        }
        double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                       e1[0] * e2[1] - e1[1] * e2[0]};
        // The normal follows from the order of the corners, and the vector from the middle to the
        // face points outwards, so their product must be positive. Zero counts as a failure too:
        // it means a triangle without area or one in a plane through the middle.
        if (n[0] * centre[0] + n[1] * centre[1] + n[2] * centre[2] <= 0) {
            return false;
        }
    }
    return true;
}

// The box is centred on (5, 3) and measures 2 x 1 m, from 0.3 m up to 0.3 + 0.5 = 0.8 m. Drawn
// plainly, the prism's right angle lands at (4, 2.5) and its slanted side cuts off the corner at
// (6, 3.5), so the probe at (5.9, 3.4) finds nothing. Mirroring moves the empty corner to low x,
// and a quarter turn moves it to low x and high z in a box that is now 1 x 2 m.
TEST(HomeFurniture, PieceIsFittedTurnedAndMirroredInItsBox) {
    // In the case stood up by its rotation, the slanted side becomes a slope falling along x from
    // 0.8 m to 0.3 m. At x=4.5, a quarter of the way, three quarters of the height are left: 0.3 +
    // 0.5 * 0.75 = 0.675 m.
    struct Probe {
        double x, z, top; // top < 0: nothing there
    };
    struct Case {
        const char* what;
        const char* attributes;
        std::vector<Probe> probes;
    } cases[] = {
        {"as drawn",
         "angle='0'",
         {{4.05, 2.55, 0.8}, {5.9, 2.52, 0.8}, {4.05, 3.45, 0.8}, {5.9, 3.4, -1}}},
        {"mirrored",
         "angle='0' modelMirrored='true'",
         {{5.95, 2.55, 0.8}, {4.1, 2.52, 0.8}, {5.95, 3.45, 0.8}, {4.1, 3.4, -1}}},
        {"turned a quarter",
         "angle='1.5707963'",
         {{5.45, 2.05, 0.8}, {5.48, 3.9, 0.8}, {4.55, 2.05, 0.8}, {4.6, 3.9, -1}}},
        {"stood up by its model rotation",
         "angle='0' modelRotation='1 0 0 0 0 1 0 -1 0'",
         {{4.5, 3.0, 0.3 + 0.5 * 0.75}, {5.5, 3.0, 0.3 + 0.5 * 0.25}, {6.1, 3.0, -1}}},
    };
    for (const Case& c : cases) {
        std::string xml = "<?xml version='1.0'?><home wallHeight='250'><pieceOfFurniture "
                          "name='Prism' model='0' x='500' y='300' elevation='30' width='200' "
                          "depth='100' height='50' " +
                          std::string(c.attributes) + "/></home>";
        std::string path =
            writeHomeZip(testNameOf(c.what) + ".sh3d", {{"Home.xml", xml}, {"0", prism}});
        Model model = readHomeModelOf(path);
        for (const Probe& probe : c.probes) {
            std::optional<double> top = rayTop(model, probe.x, probe.z);
            EXPECT_EQ(top.has_value(), probe.top >= 0)
                << c.what << " " << probe.x << " " << probe.z;
            if (top && probe.top >= 0) {
                EXPECT_NEAR(*top, probe.top, 1e-4) << c.what << " " << probe.x << " " << probe.z;
            }
        }
        // A mirror reverses the order in which a triangle's corners turn, so without swapping them
        // back a mirrored piece would show its inside. The probes can't notice this, as they look
        // only at heights.
        EXPECT_TRUE(facesOutward(model)) << c.what;
    }
}

TEST(HomeFurniture, ColoursComeFromTheModelUnlessThePieceSetsOne) {
    struct Case {
        const char* what;
        const char* color;
        float rgb[3];
    } cases[] = {{"the model's material", "", {0, 1, 0}},
                 {"the piece's colour", "color='FF0000FF'", {0, 0, 1}}};
    for (const Case& c : cases) {
        // An OBJ with its .mtl, as a folder of entries.
        std::string xml = "<?xml version='1.0'?><home><pieceOfFurniture name='Prism' "
                          "model='3/prism.obj' x='0' y='0' width='20' depth='10' height='5' " +
                          std::string(c.color) + "/></home>";
        // The material library is named without its folder, so it has to be looked up beside the
        // model, as 3/prism.mtl. Were it not found, the first case would miss the green.
        std::string obj = std::string("mtllib prism.mtl\nusemtl green\n") + prism;
        std::string path =
            writeHomeZip(testNameOf(c.what) + ".sh3d",
                         {{"Home.xml", xml}, {"3/prism.obj", obj}, {"3/prism.mtl", prismMaterial}});
        Model model = readHomeModelOf(path);
        ASSERT_FALSE(model.triangles.empty()) << c.what;
        for (const Triangle& t : model.triangles) {
            const Look& look = model.looks[(size_t)t.look];
            for (int i = 0; i < 3; i++) {
                EXPECT_NEAR(look.color[i], c.rgb[i], 1e-6) << c.what;
            }
        }
    }
}

// A piece that can't be read costs only itself: the wall and its door must still be in the model.
// The two notes differ on purpose, since a name that leads out of the home is turned down as a
// name, not reported as a missing entry.
TEST(HomeFurniture, PieceWhoseModelCannotBeHadIsLeftOutWithANote) {
    const std::string xml = "<?xml version='1.0'?><home>" + std::string(doorWall) +
                            "<pieceOfFurniture name='Ghost' model='9' x='0' y='0' width='20' "
                            "depth='10' height='5'/>"
                            "<pieceOfFurniture name='Escape' model='../etc/passwd' x='0' y='0' "
                            "width='20' depth='10' height='5'/></home>";
    Model model = readHomeModelOf(writeHomeZip("ghost.sh3d", {{"Home.xml", xml}}));
    EXPECT_FALSE(model.triangles.empty());
    std::vector<std::string> expected = {
        "\"Ghost\" is left out: the home has no 9 entry",
        "\"Escape\" is left out: its model entry \"../etc/passwd\" is no name inside the home"};
    for (const std::string& note : expected) {
        EXPECT_NE(std::find(model.notes.begin(), model.notes.end(), note), model.notes.end())
            << note;
    }
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; i++) {
        all += text;
    }
    return all;
}

TEST(HomeRefusals, HostileHomesAreRefusedWithTheReason) {
    // Fully expanded, the attribute would hold only 8 * 10 * 4 = 320 characters. The home is
    // therefore refused for declaring entities at all, not for the size they grow to.
    const std::string laughs =
        "<?xml version='1.0'?>\n<!DOCTYPE home [\n<!ENTITY a 'haha'>\n"
        "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>\n<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;'>\n"
        "]>\n<home><wall xStart='&c;'/></home>\n";
    // One point over the limit of 1000, and below one wall over the limit of 200000, so these
    // cases fail as soon as a limit is raised. The limits are also spelled out in the expected
    // messages.
    const std::string manyPoints = "<?xml version='1.0'?><home><room>" +
                                   repeated("<point x='1' y='2'/>", 1001) + "</room></home>";
    const std::string manyWalls =
        "<?xml version='1.0'?><home>" + repeated("<wall/>", 200001) + "</home>";
    struct Case {
        const char* what;
        std::vector<HomeEntry> entries;
        const char* error;
    } cases[] = {
        {"entity expansion",
         {{"Home.xml", laughs}},
         "Home.xml declares entities, which the designer never writes; it is refused"},
        {"a length that is not a number",
         {{"Home.xml", "<home><wall xStart='nan' thickness='10'/></home>"}},
         "Home.xml line 1: xStart=\"nan\" is not a number from -1e+06 to 1e+06"},
        {"a huge size",
         {{"Home.xml", "<home>\n<wall thickness='1e300'/></home>"}},
         "Home.xml line 2: thickness=\"1e300\" is not a number from 0 to 1e+06"},
        {"a negative height",
         {{"Home.xml", "<home><wall height='-5'/></home>"}},
         "Home.xml line 1: height=\"-5\" is not a number from 0 to 1e+06"},
        {"a room of too many points",
         {{"Home.xml", manyPoints}},
         "a room has more than 1000 points"},
        {"too many elements",
         {{"Home.xml", manyWalls}},
         "the home holds more than 200000 elements"},
        {"no Home.xml", {{"Content.digest", "x"}}, "the home has no Home.xml entry"},
        {"an old home",
         {{"Home", "serialized"}},
         "the home was saved by a Sweet Home 3D older than 5.3, without Home.xml; open it in "
         "a newer one and save it again"},
        {"Home.xml unpacking past the limit",
         {{"Home.xml", std::string(maxHomeXmlBytes + 1, ' ')}},
         "Home.xml unpacks to 67108865 bytes, more than the 67108864 a home may hold"},
        {"broken XML", {{"Home.xml", "<home><wall></home>"}}, "Home.xml line 1: mismatched tag"},
        {"nothing to walk", {{"Home.xml", "<home/>"}}, "the home has no walls or rooms to walk"},
    };
    // Each message is compared whole, including the line number, the offending value and the range
    // allowed, because it is all that the user gets to find the fault with. The path must come
    // along in the problem's file, even where the text speaks of Home.xml.
    for (const Case& c : cases) {
        std::string path = writeHomeZip(testNameOf(c.what) + ".sh3d", c.entries);
        Model model;
        Diagnostic problem;
        EXPECT_FALSE(readHome(path.c_str(), {}, &model, &problem)) << c.what;
        EXPECT_EQ(problem.text, c.error) << c.what;
        EXPECT_EQ(problem.file, path) << c.what;
    }
}

// A zip whose directory says Home.xml is smaller than it unpacks: the way
// to a zip that expands without end behind a small size.
TEST(HomeRefusals, EntryUnpackingPastItsDeclaredSizeIsRefused) {
    // The 2000 walls take 14000 bytes, far more than the 100 that the zip will be made to declare.
    std::string xml = "<?xml version='1.0'?><home>" + repeated("<wall/>", 2000) + "</home>";
    std::string path = writeHomeZip("lying.sh3d", {{"Home.xml", xml}});
    std::string bytes = readWholeFile(path);
    // The uncompressed size of the local header (at 22) and of the central
    // directory's record (at 24), both said to be 100 bytes.
    for (const char* record : {"PK\3\4", "PK\1\2"}) {
        // The home has a single entry, so the first match of each signature is Home.xml's own
        // record. A second entry could put another record first.
        size_t at = bytes.find(record);
        ASSERT_NE(at, std::string::npos);
        size_t field = at + (record[2] == 3 ? 22 : 24);
        // Four bytes replace four, the number 100 with its lowest byte first, so nothing in the
        // archive moves and the offsets in its directory still hold. The length is given because
        // the string contains zero bytes, at which it would otherwise end.
        bytes.replace(field, 4, std::string("\x64\0\0\0", 4));
    }
    path = writeTempFile("lying.sh3d", bytes);
    Model model;
    Diagnostic problem;
    EXPECT_FALSE(readHome(path.c_str(), {}, &model, &problem));
    EXPECT_EQ(problem.text, "Home.xml holds more or less than the zip says; the file is damaged");
}

// The content would do as a Home.xml, but the reader takes only a zip, whatever the file's ending.
// The last part of the message is libzip's own wording.
TEST(HomeRefusals, FileThatIsNoZipIsRefused) {
    std::string path = writeTempFile("plain.sh3d", "<home/>");
    Model model;
    Diagnostic problem;
    EXPECT_FALSE(readHome(path.c_str(), {}, &model, &problem));
    EXPECT_EQ(problem.text, "cannot open the home as a zip: Not a zip archive");
}

} // namespace

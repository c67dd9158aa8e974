// A home's furniture as the design dresses it: the piece's colour or
// texture over its model, or the looks the design sets on the model's
// materials by name; and the pieces the design hides are left out.
#include "home_rays.h"
#include "model.h"
#include "sh3d.h"
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <set>

namespace {

// A right prism, 2 x 1 x 1, whose caps show the material "seat" and whose
// sides show "legs": both green, so that only their names tell them apart.
const char* const twoMaterialPrism = "mtllib prism.mtl\n"
                                     "v 0 0 0\nv 2 0 0\nv 0 0 1\nv 0 1 0\nv 2 1 0\nv 0 1 1\n"
                                     "usemtl seat\nf 1 2 3\nf 4 6 5\n"
                                     "usemtl legs\nf 1 4 5 2\nf 1 3 6 4\nf 2 5 6 3\n";
const char* const twoGreens = "newmtl seat\nKd 0 1 0\nnewmtl legs\nKd 0 1 0\n";
// A 2 x 1 image: red, blue.
const std::string tile = std::string("P6\n2 1\n255\n") + std::string("\xff\0\0\0\0\xff", 6);

// The piece of the prism, 200 x 50 x 100 cm, dressed by `dress` (inside
// the element) and `attributes`.
Model readDressed(const std::string& name, const std::string& attributes,
                  const std::string& dress) {
    std::string xml = "<?xml version='1.0'?><home wallHeight='250'><pieceOfFurniture name='P' "
                      "model='3/prism.obj' x='500' y='300' width='200' depth='100' height='50' " +
                      attributes + ">" + dress + "</pieceOfFurniture></home>";
    return readHomeModelOf(writeHomeZip(name + ".sh3d", {{"Home.xml", xml},
                                                         {"3/prism.obj", twoMaterialPrism},
                                                         {"3/prism.mtl", twoGreens},
                                                         {"8", tile}}));
}

bool isCap(const Triangle& t) {
    return t.corners[0][1] == t.corners[1][1] && t.corners[1][1] == t.corners[2][1];
}

TEST(HomeFurnitureLooks, DesignDressesTheModelByMaterialName) {
    // What a face shows: a colour, or the image (the texture entry "8").
    enum Shows { Green, Red, Blue, Image };
    struct Case {
        const char* what;
        const char* attributes;
        const char* dress;
        Shows caps, sides;
    } cases[] = {
        {"the model's own", "", "", Green, Green},
        {"red on the seat only", "", "<material name='seat' color='FFFF0000'/>", Red, Green},
        {"a material the model has not", "", "<material name='arm' color='FFFF0000'/>", Green,
         Green},
        {"the seat red, the legs tiled", "",
         "<material name='seat' color='FFFF0000'/><material name='legs'>"
         "<texture image='8' width='50' height='50'/></material>",
         Red, Image},
        {"the piece's colour over its materials", "color='FF0000FF'",
         "<material name='seat' color='FFFF0000'/>", Blue, Blue},
        {"the piece's texture over its materials", "",
         "<material name='seat' color='FFFF0000'/><texture image='8' width='50' height='50'/>",
         Image, Image},
        {"a texture the home has not leaves the model's look", "",
         "<material name='legs'><texture image='9' width='50' height='50'/></material>", Green,
         Green},
    };
    for (const Case& c : cases) {
        Model model = readDressed(testNameOf(c.what), c.attributes, c.dress);
        ASSERT_EQ(model.triangles.size(), 8u) << c.what;
        for (const Triangle& t : model.triangles) {
            const Look& look = model.looks[(size_t)t.look];
            Shows shows = look.image >= 0      ? Image
                          : look.color[0] == 1 ? Red
                          : look.color[2] == 1 ? Blue
                                               : Green;
            EXPECT_EQ(shows, isCap(t) ? c.caps : c.sides) << c.what;
            if (look.image >= 0) {
                EXPECT_EQ(model.images[(size_t)look.image].name, "home-8") << c.what;
            }
        }
    }
}

TEST(HomeFurnitureLooks, TexturesTileAtTheirSizeOnEachFace) {
    // 50 x 25 cm tiles: along the 200 cm top, 4 tiles; across its 100 cm
    // depth, 4; up the 50 cm side, 2.
    Model model = readDressed("tiled", "", "<texture image='8' width='50' height='25'/>");
    ASSERT_FALSE(model.triangles.empty());
    struct Span {
        float low[2] = {1e9f, 1e9f}, high[2] = {-1e9f, -1e9f};
        void add(const float uv[2]) {
            for (int i = 0; i < 2; i++) {
                low[i] = std::min(low[i], uv[i]), high[i] = std::max(high[i], uv[i]);
            }
        }
    } top, back;
    for (const Triangle& t : model.triangles) {
        bool atTop = isCap(t) && t.corners[0][1] > 0.25f;
        // The side at the model's lowest z stands at the plan's y 250.
        bool atBack = std::all_of(t.corners, t.corners + 3,
                                  [](const float* p) { return std::fabs(p[2] - 2.5f) < 1e-5; });
        for (int k = 0; k < 3; k++) {
            if (atTop) {
                top.add(t.uv[k]);
            } else if (atBack) {
                back.add(t.uv[k]);
            }
        }
    }
    EXPECT_NEAR(top.high[0] - top.low[0], 4.0f, 1e-4);
    EXPECT_NEAR(top.high[1] - top.low[1], 4.0f, 1e-4);
    EXPECT_NEAR(back.high[0] - back.low[0], 4.0f, 1e-4);
    EXPECT_NEAR(back.high[1] - back.low[1], 2.0f, 1e-4);
}

TEST(HomeFurnitureLooks, ShininessOfAMaterialMakesItGlossy) {
    Model model = readDressed("glossy", "", "<material name='seat' shininess='0.5'/>");
    for (const Triangle& t : model.triangles) {
        const Look& look = model.looks[(size_t)t.look];
        EXPECT_EQ(look.shininess > 0, isCap(t));
        EXPECT_EQ(look.color[1], 1.0f) << "the colour stays the model's";
    }
}

TEST(HomeFurnitureLooks, HiddenPiecesAndLevelsAreLeftOut) {
    // Prisms: one hidden, one on each level the designer does not draw (the
    // user's unviewable one, the one its plan saved invisible), one in a
    // hidden group; only the shown ones, at x 1 m and in a shown group at
    // 9 m, stand there, unless --all-levels draws the two levels too.
    std::string piece = "<pieceOfFurniture name='P' model='3/prism.obj' y='300' width='50' "
                        "depth='50' height='50' ";
    std::string xml =
        "<?xml version='1.0'?><home wallHeight='250'>"
        "<level id='a' name='Ground' elevation='0' height='250' floorThickness='12'/>"
        "<level id='b' name='Attic' elevation='262' height='250' floorThickness='12' "
        "viewable='false'/>"
        "<level id='c' name='Roof' elevation='524' height='250' floorThickness='12' "
        "visible='false'/>" +
        piece + "level='a' x='100'/>" + piece + "level='a' x='300' visible='false'/>" + piece +
        "level='b' x='500'/>" + piece + "level='c' x='1100'/>" +
        "<furnitureGroup level='a' visible='false'>" + piece +
        "level='a' x='700'/></furnitureGroup><furnitureGroup level='a'>" + piece +
        "level='a' x='900'/></furnitureGroup>"
        "<wall level='b' xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20'/>"
        "<room level='b'><point x='0' y='0'/><point x='200' y='0'/><point x='200' y='200'/>"
        "</room></home>";
    std::string path = writeHomeZip(
        "hidden.sh3d",
        {{"Home.xml", xml}, {"3/prism.obj", twoMaterialPrism}, {"3/prism.mtl", twoGreens}});
    for (bool allLevels : {false, true}) {
        SCOPED_TRACE(allLevels ? "--all-levels" : "as designed");
        ImportOptions options;
        options.allLevels = allLevels;
        Model model = readHomeModelOf(path, options);
        EXPECT_TRUE(rayTop(model, 1.0, 3.0));
        EXPECT_FALSE(rayTop(model, 3.0, 3.0)) << "the hidden piece";
        EXPECT_EQ(bool(rayTop(model, 5.0, 3.0)), allLevels) << "the piece on the unviewable level";
        EXPECT_EQ(bool(rayTop(model, 11.0, 3.0)), allLevels)
            << "the piece on the level saved invisible";
        EXPECT_FALSE(rayTop(model, 7.0, 3.0)) << "the piece in the hidden group";
        EXPECT_TRUE(rayTop(model, 9.0, 3.0)) << "the piece in the shown group";
        EXPECT_EQ(bool(rayTop(model, 1.5, 0.5)), allLevels) << "the room on the unviewable level";
        EXPECT_EQ(rayBlocked(model, {2.0, 3.0, -1}, {2.0, 3.0, 1}), allLevels)
            << "the wall on the unviewable level";
        EXPECT_EQ(std::count_if(model.notes.begin(), model.notes.end(),
                                [](const std::string& note) {
                                    return note.find("hidden in the design") != std::string::npos;
                                }),
                  allLevels ? 0 : 1);
        EXPECT_EQ(std::count(model.notes.begin(), model.notes.end(),
                             "levels \"Attic\", \"Roof\" are hidden in the design: left out with "
                             "everything on them (--all-levels draws them)"),
                  allLevels ? 0 : 1);
    }
}

TEST(HomeFurnitureLooks, MissingTextureLeavesTheModelsOwnImageAndCoordinates) {
    // A flat square whose own image runs 0 to 1 across it; the design's
    // texture "9" is not in the home.
    const char* const square = "mtllib square.mtl\nusemtl own\n"
                               "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\n"
                               "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 4/4 3/3 2/2\n";
    std::string xml = "<?xml version='1.0'?><home wallHeight='250'><pieceOfFurniture name='P' "
                      "model='3/square.obj' x='0' y='0' width='200' depth='200' height='1'>"
                      "<texture image='9' width='50' height='50'/></pieceOfFurniture></home>";
    Model model = readHomeModelOf(
        writeHomeZip("own-image.sh3d", {{"Home.xml", xml},
                                        {"3/square.obj", square},
                                        {"3/square.mtl", "newmtl own\nmap_Kd own.ppm\n"},
                                        {"3/own.ppm", tile}}));
    ASSERT_FALSE(model.triangles.empty());
    for (const Triangle& t : model.triangles) {
        const Look& look = model.looks[(size_t)t.look];
        ASSERT_GE(look.image, 0);
        EXPECT_EQ(model.images[(size_t)look.image].name, "own.ppm");
        for (const auto& uv : t.uv) {
            for (float value : uv) {
                EXPECT_TRUE(value == 0.0f || value == 1.0f) << value;
            }
        }
    }
}

// A mirror or a turn that reflects the model (its rotation's determinant
// below zero) turns its faces inside out unless their corners are turned
// back: every face of a closed box stays facing out, whichever it gets.
TEST(HomeFurniturePlacing, MirroredAndReflectedPiecesFaceOut) {
    // A 1 x 1 x 1 box, each face counter-clockwise as seen from outside.
    const char* const box =
        "v 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nv 0 1 0\nv 1 1 0\nv 1 1 1\nv 0 1 1\n"
        "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 4 3 7 8\nf 1 4 8 5\nf 2 6 7 3\n";
    struct Case {
        const char* what;
        const char* attributes;
    } cases[] = {
        {"as modelled", ""},
        {"mirrored", "modelMirrored='true'"},
        {"turned by a reflection", "modelRotation='1 0 0 0 1 0 0 0 -1'"},
        {"mirrored and reflected", "modelMirrored='true' modelRotation='1 0 0 0 1 0 0 0 -1'"},
    };
    for (const Case& c : cases) {
        std::string xml = "<?xml version='1.0'?><home wallHeight='250'><pieceOfFurniture "
                          "name='B' model='3/box.obj' x='200' y='300' width='100' depth='100' "
                          "height='100' " +
                          std::string(c.attributes) + "/></home>";
        Model model = readHomeModelOf(
            writeHomeZip(testNameOf(c.what) + ".sh3d", {{"Home.xml", xml}, {"3/box.obj", box}}));
        ASSERT_EQ(model.triangles.size(), 12u) << c.what;
        const double centre[3] = {2.0, 0.5, 3.0}; // metres
        for (const Triangle& t : model.triangles) {
            double u[3], v[3], out[3];
            for (int i = 0; i < 3; i++) {
                u[i] = t.corners[1][i] - t.corners[0][i];
                v[i] = t.corners[2][i] - t.corners[0][i];
                out[i] = (t.corners[0][i] + t.corners[1][i] + t.corners[2][i]) / 3 - centre[i];
            }
            double normal[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                u[0] * v[1] - u[1] * v[0]};
            EXPECT_GT(normal[0] * out[0] + normal[1] * out[1] + normal[2] * out[2], 0) << c.what;
        }
    }
}

// The corners of a piece's faces, in millimetres, each once.
using Corners = std::set<std::array<long, 3>>;
Corners cornersOf(const Model& model) {
    Corners corners;
    for (const Triangle& t : model.triangles) {
        for (const auto& c : t.corners) {
            corners.insert(
                {std::lround(c[0] * 1000), std::lround(c[1] * 1000), std::lround(c[2] * 1000)});
        }
    }
    return corners;
}

TEST(HomeFurnitureTilt, TiltedBoxesStandWhereTheDesignerPutsThem) {
    // A box 200 wide, 100 deep, 50 high at (5 m, 3 m), tilted: the roll
    // about its depth, then the pitch about its width, about its centre,
    // then the turn on the plan; the tilted box stands on the floor.
    const char* const cube = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\n"
                             "v 0 1 1\nf 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\n"
                             "f 4 1 5 8\n";
    struct Case {
        const char* what;
        const char* attributes;
        std::vector<std::array<long, 3>> corners; // x, height, plan y (mm)
    } cases[] = {
        {"untilted",
         "",
         {{4000, 0, 2500},
          {4000, 0, 3500},
          {4000, 500, 2500},
          {4000, 500, 3500},
          {6000, 0, 2500},
          {6000, 0, 3500},
          {6000, 500, 2500},
          {6000, 500, 3500}}},
        // The front (plan y up) rises, the back falls; 93.3 cm high in all.
        {"pitched 30 degrees",
         "pitch='0.5235987756'",
         {{4000, 0, 2692},
          {4000, 500, 3558},
          {4000, 433, 2442},
          {4000, 933, 3308},
          {6000, 0, 2692},
          {6000, 500, 3558},
          {6000, 433, 2442},
          {6000, 933, 3308}}},
        // The left rises, the right falls; 143.3 cm high in all.
        {"rolled 30 degrees",
         "roll='0.5235987756'",
         {{4009, 1000, 2500},
          {4259, 1433, 2500},
          {5741, 0, 2500},
          {5991, 433, 2500},
          {4009, 1000, 3500},
          {4259, 1433, 3500},
          {5741, 0, 3500},
          {5991, 433, 3500}}},
        // Pitched upright, its depth its height, then turned a quarter on
        // the plan: its width runs along plan y.
        {"pitched upright and turned",
         "pitch='1.5707963268' angle='1.5707963268'",
         {{4750, 0, 2000},
          {4750, 0, 4000},
          {4750, 1000, 2000},
          {4750, 1000, 4000},
          {5250, 0, 2000},
          {5250, 0, 4000},
          {5250, 1000, 2000},
          {5250, 1000, 4000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string xml = std::string("<?xml version='1.0'?><home wallHeight='250'>"
                                      "<pieceOfFurniture name='Box' model='3/cube.obj' x='500' "
                                      "y='300' width='200' depth='100' height='50' ") +
                          c.attributes + "/></home>";
        Model model =
            readHomeModelOf(writeHomeZip("tilted.sh3d", {{"Home.xml", xml}, {"3/cube.obj", cube}}));
        EXPECT_EQ(cornersOf(model), Corners(c.corners.begin(), c.corners.end()));
    }
}

} // namespace

// roomwalk-shot's pieces that need no other program: the overview's framing,
// the halving of a thumbnail, the PNG written whole, the command line's
// refusals. The pictures themselves against the window's are
// tests/e2e/shot.sh, the thumbnailer in its sandbox tests/e2e/thumbnailer.sh.
#include <gtest/gtest.h>

#include "map.h"
#include "map_writer.h"
#include "shot.h"
#include "test_support.h"

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <stb_image.h>
#include <sys/stat.h>

namespace {

const double degrees = 3.14159265358979323846 / 180.0;

// A map whose bounds are the box from low to high (two surfaces at its
// corners are enough: the overview looks at the corners only).
struct BoxMap {
    Surface surfaces[2] = {};
    Map map = {};
    BoxMap(const float low[3], const float high[3]) {
        for (int corner = 0; corner < 4; corner++) {
            for (int axis = 0; axis < 3; axis++) {
                surfaces[0].vertices[corner][axis] = low[axis];
                surfaces[1].vertices[corner][axis] = high[axis];
            }
        }
        map.surfaces = surfaces;
        map.numSurfaces = 2;
    }
};

// A map point in the eye's coordinates, as the frame's glRotatef calls and
// translation by minus the eye put it (world units).
void toEye(const StartPose& pose, const double point[3], double eye[3]) {
    double p[3];
    for (int axis = 0; axis < 3; axis++) {
        p[axis] = (point[axis] - pose.eye[axis]) * worldScale;
    }
    double cy = cos(pose.yaw * degrees), sy = sin(pose.yaw * degrees);
    double cp = cos(pose.pitch * degrees), sp = sin(pose.pitch * degrees);
    double y1[3] = {cy * p[0] + sy * p[2], p[1], -sy * p[0] + cy * p[2]}; // about y
    eye[0] = y1[0];
    eye[1] = cp * y1[1] - sp * y1[2]; // then about x
    eye[2] = sp * y1[1] + cp * y1[2];
}

TEST(Overview, FramesEveryCornerOfTheHouseTightlyWithinTheFarPlane) {
    struct {
        const char* name;
        float low[3], high[3];
        bool fullScreen;
        double aspect;
    } cases[] = {
        {"the bundled house's plot", {0, 0, 0}, {14, 3, 27}, false, 1.25},
        {"a chair far from the origin", {100, -5, -300}, {100.5f, -4, -299.5f}, false, 1.25},
        {"a flat slab", {-50, 0, -50}, {50, 0.1f, 50}, false, 1.25},
        {"a tower in a wide picture", {0, 0, 0}, {2, 80, 2}, true, 3.0},
        {"a long wall in a tall picture", {0, 0, 0}, {120, 3, 0.2f}, false, 0.5},
        {"a building larger than the far plane", {0, 0, 0}, {400, 60, 300}, false, 1.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxMap box(c.low, c.high);
        const WindowSettings& settings = c.fullScreen ? fullScreenSettings : windowedSettings;
        StartPose pose;
        double farDistance = 0;
        ASSERT_TRUE(overviewPose(box.map, settings, c.aspect, false, &pose, &farDistance));
        EXPECT_GE(farDistance, settings.farDistance);
        EXPECT_GT(pose.pitch, 0) << "looks down";
        double halfHeight = tan(settings.fieldOfView * degrees / 2), widest = 0;
        for (int corner = 0; corner < 8; corner++) {
            double point[3], eye[3];
            for (int axis = 0; axis < 3; axis++) {
                point[axis] = (corner >> axis) & 1 ? c.high[axis] : c.low[axis];
            }
            toEye(pose, point, eye);
            double depth = -eye[2];
            ASSERT_GT(depth, nearDistance) << "corner " << corner;
            EXPECT_LT(depth, farDistance) << "corner " << corner;
            double x = eye[0] / depth / (halfHeight * c.aspect), y = eye[1] / depth / halfHeight;
            EXPECT_LE(fabs(x), 1.0) << "corner " << corner;
            EXPECT_LE(fabs(y), 1.0) << "corner " << corner;
            widest = std::max(widest, std::max(fabs(x), fabs(y)));
        }
        // Framed, not lost in the middle of the picture.
        EXPECT_GT(widest, 0.85);
    }
}

// A home's outdoors frame nothing: the sky around it and the ground far
// under its floor leave the view on the house, while a plain map framed on
// its floor alone keeps it.
TEST(Overview, FramesAHomeWithoutItsSkyAndGround) {
    const float low[3] = {0, 0, 0}, high[3] = {8, 5, 6};
    BoxMap house(low, high);
    StartPose alone, withOutdoors;
    double far = 0;
    ASSERT_TRUE(overviewPose(house.map, windowedSettings, 1.25, false, &alone, &far));
    Surface surfaces[4] = {house.surfaces[0], house.surfaces[1], {}, {}};
    const float ground[4][3] = {
        {-40, -0.02f, -40}, {40, -0.02f, -40}, {40, -0.02f, 40}, {-40, -0.02f, 40}};
    for (int corner = 0; corner < 4; corner++) {
        for (int axis = 0; axis < 3; axis++) {
            surfaces[2].vertices[corner][axis] = ground[corner][axis];
            surfaces[3].vertices[corner][axis] = ground[corner][axis] + (axis == 1 ? 40 : 0);
        }
    }
    surfaces[2].color[1] = 0.5f;
    surfaces[3].emission[2] = 1.0f; // the sky, black but for its own light
    Map map = {surfaces, 4, 0, nullptr, 0, 0, 0, 0, 0};
    ASSERT_TRUE(overviewPose(map, windowedSettings, 1.25, false, &withOutdoors, &far));
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_NEAR(withOutdoors.eye[axis], alone.eye[axis], 1e-4) << axis;
    }
    // Without a sky the same flat surface is part of what is shown.
    map.numSurfaces = 3;
    StartPose plain;
    ASSERT_TRUE(overviewPose(map, windowedSettings, 1.25, false, &plain, &far));
    EXPECT_GT(std::fabs(plain.eye[0] - alone.eye[0]), 10);
    // Nor when a home's overview cut has taken its sky away with its roof.
    StartPose cut;
    ASSERT_TRUE(overviewPose(map, windowedSettings, 1.25, true, &cut, &far));
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_NEAR(cut.eye[axis], alone.eye[axis], 1e-4) << axis;
    }
}

TEST(Overview, LooksOnlyAtCornersThatAreNumbers) {
    const float low[3] = {0, 0, 0}, high[3] = {4, 3, 4};
    BoxMap box(low, high);
    StartPose withNan, clean;
    double farNan = 0, farClean = 0;
    ASSERT_TRUE(overviewPose(box.map, windowedSettings, 1.25, false, &clean, &farClean));
    box.surfaces[1].vertices[2][0] = NAN;
    box.surfaces[1].vertices[3][1] = INFINITY;
    ASSERT_TRUE(overviewPose(box.map, windowedSettings, 1.25, false, &withNan, &farNan));
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_FLOAT_EQ(withNan.eye[axis], clean.eye[axis]);
    }
    Map empty = {};
    EXPECT_FALSE(overviewPose(empty, windowedSettings, 1.25, false, &clean, &farClean));
}

// A home as the importer writes it: a red floor 6 m square, its grey
// ceiling at 2.5 m looking down, a green wall's top looking up in that
// plane along its front, the blue floor of the level above at 2.62 m and a
// blue roof at 4 m; with overview.txt, the importer's cut at 2.5 m, and
// its outdoors: a grey ground 80 m square under it and a sky over it.
std::string homeFolder(const std::string& name, bool withCut) {
    std::string folder = tempDir() + "/" + name;
    mkdir(folder.c_str(), 0755);
    mkdir((folder + "/map_info").c_str(), 0755);
    struct Flat {
        float y, x0, z0, x1, z1;
        bool up;
        float rgb[3];
        bool sky = false; // black, lit by itself
    };
    std::vector<Flat> flats = {{0, 0, 0, 6, 6, true, {1, 0, 0}},
                               {2.5f, 0, 0, 6, 6, false, {.8f, .8f, .8f}},
                               {2.5f, 0, 5.8f, 6, 6, true, {0, 1, 0}},
                               {2.62f, 0, 0, 6, 6, true, {0, 0, 1}},
                               {4, -1, -1, 7, 7, true, {0, 0, 1}}};
    if (withCut) {
        flats.push_back({-0.02f, -37, -37, 43, 43, true, {.5f, .5f, .5f}});
        flats.push_back({40, -37, -37, 43, 43, false, {0, 0, 0}, true});
    }
    MapWriter writer;
    EXPECT_TRUE(beginMap(&writer, (folder + "/map_info/house.txt").c_str()));
    const float start[5] = {3, 1.7f, 10, 0, 0};
    writeStart(&writer, start);
    writeTextures(&writer, {});
    writeSurfaceCount(&writer, (int)flats.size());
    for (const Flat& f : flats) {
        // Anticlockwise seen from the side the surface looks to.
        float corners[4][2] = {{f.x0, f.z0}, {f.x0, f.z1}, {f.x1, f.z1}, {f.x1, f.z0}};
        Surface surface = {};
        for (int k = 0; k < 4; k++) {
            const float* c = corners[f.up ? k : 3 - k];
            surface.vertices[k][0] = c[0], surface.vertices[k][1] = f.y;
            surface.vertices[k][2] = c[1];
        }
        memcpy(surface.color, f.rgb, sizeof f.rgb);
        surface.color[3] = 1;
        surface.emission[2] = f.sky ? 1.0f : 0.0f;
        surface.textureIndex = -1;
        writeSurface(&writer, surface);
    }
    EXPECT_EQ(endMap(&writer), 0);
    if (withCut) {
        writeTempFile(name + "/map_info/overview.txt", "# the importer's\ncut-above 2.5\n");
    }
    return folder;
}

TEST(Overview, AHomesOverviewShowsItsRoomsUnderTheCut) {
    // The picture's middle shows the red floor when the home is cut, the
    // blue roof when it is not (another model's overview); the wall's top in
    // the cut's plane stays. The home's floor fills much of the picture:
    // its ground frames nothing though the cut took its sky.
    for (bool withCut : {true, false}) {
        SCOPED_TRACE(withCut ? "a home" : "no cut");
        std::string folder = homeFolder(withCut ? "overview-home" : "overview-model", withCut);
        ShotView view;
        view.kind = ViewKind::Overview;
        Picture picture;
        std::vector<Diagnostic> problems;
        ASSERT_TRUE(drawHouse(folder, view, &picture, &problems));
        auto pixel = [&](int x, int y) {
            return &picture.rgba[((size_t)y * picture.width + x) * 4];
        };
        const uint8_t* middle = pixel(picture.width / 2, picture.height / 2);
        int red = middle[0], blue = middle[2];
        EXPECT_EQ(red > 2 * blue + 10, withCut) << red << " " << (int)middle[1] << " " << blue;
        EXPECT_EQ(blue > 2 * red + 10, !withCut) << red << " " << (int)middle[1] << " " << blue;
        int greens = 0, reds = 0;
        for (int y = 0; y < picture.height; y++) {
            for (int x = 0; x < picture.width; x++) {
                const uint8_t* p = pixel(x, y);
                greens += p[1] > 2 * p[0] + 10 && p[1] > 2 * p[2] + 10;
                reds += p[0] > 2 * p[1] + 10 && p[0] > 2 * p[2] + 10;
            }
        }
        if (withCut) {
            EXPECT_GT(greens, 0) << "the wall's top in the cut's plane";
            EXPECT_GT(reds, picture.width * picture.height / 5) << "the floor framed";
        }
    }
}

Picture pictureOf(int width, int height, std::vector<uint8_t> rgba) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rgba = std::move(rgba);
    return picture;
}

TEST(Halved, EachPixelIsItsFourWeightedByAlpha) {
    struct {
        const char* name;
        std::vector<uint8_t> quad; // 2 x 2 RGBA
        std::vector<uint8_t> expected;
    } cases[] = {
        {"an edge against nothing keeps its colour",
         {200, 10, 20, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {200, 10, 20, 64}},
        {"opaque pixels average",
         {0, 0, 0, 255, 100, 100, 100, 255, 200, 0, 0, 255, 100, 0, 40, 255},
         {100, 25, 35, 255}},
        {"nothing stays nothing", std::vector<uint8_t>(16, 0), {0, 0, 0, 0}},
        {"means are rounded, not cut",
         {0, 3, 2, 255, 1, 3, 2, 255, 1, 3, 2, 255, 1, 2, 2, 255},
         {1, 3, 2, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture half = halved(pictureOf(2, 2, c.quad));
        EXPECT_EQ(half.width, 1);
        EXPECT_EQ(half.height, 1);
        EXPECT_EQ(half.rgba, c.expected);
    }
    // Rows keep their order: the top pair of rows becomes the top row.
    std::vector<uint8_t> tall(2 * 4 * 4, 0);
    for (int i = 0; i < 8; i++) {
        tall[i * 4 + 3] = i < 4 ? 255 : 0;
    }
    Picture half = halved(pictureOf(2, 4, tall));
    ASSERT_EQ(half.rgba.size(), 8u);
    EXPECT_EQ(half.rgba[3], 255);
    EXPECT_EQ(half.rgba[7], 0);
}

TEST(WritePng, ThePictureReadsBackAndNothingElseIsLeft) {
    std::string folder = tempDir() + "/png";
    mkdir(folder.c_str(), 0755);
    std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6};
    Diagnostic problem;
    ASSERT_TRUE(writePng(pictureOf(2, 2, rgba), folder + "/out.png", &problem)) << problem.text;
    int width = 0, height = 0, channels = 0;
    uint8_t* read = stbi_load((folder + "/out.png").c_str(), &width, &height, &channels, 4);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(read, read + 16), rgba);
    stbi_image_free(read);
    EXPECT_EQ(channels, 4);
    // The file it was written as beside the target is gone.
    EXPECT_EQ(entries(folder), std::vector<std::string>{"out.png"});

    EXPECT_FALSE(writePng(pictureOf(2, 2, rgba), folder + "/none/out.png", &problem));
    EXPECT_NE(problem.text.find("No such file"), std::string::npos) << problem.text;
}

TEST(ShotCommandLine, RefusesWhatItCannotDrawWithTheReason) {
    std::string existing = writeTempFile("shot/exists.png", "picture");
    struct {
        std::vector<std::string> args;
        std::string message; // the whole standard error
    } cases[] = {
        {{"--size", "0x10", "house", "out.png"},
         "roomwalk-shot: error: --size takes WIDTHxHEIGHT in pixels, such as 400x320, not 0x10\n"},
        {{"--size", "10x0", "house", "out.png"},
         "roomwalk-shot: error: --size takes WIDTHxHEIGHT in pixels, such as 400x320, not 10x0\n"},
        {{"--size", "400", "house", "out.png"},
         "roomwalk-shot: error: --size takes WIDTHxHEIGHT in pixels, such as 400x320, not 400\n"},
        {{"--size", "9000x10", "house", "out.png"},
         "roomwalk-shot: error: --size: a picture's sides are at most 8192 pixels\n"},
        {{"--view", "top", "house", "out.png"},
         "roomwalk-shot: error: --view takes start or overview, not top\n"},
        {{"--pose", "1 2 3", "house", "out.png"},
         "roomwalk-shot: error: --pose needs five numbers \"X Y Z PITCH YAW\", not 1 2 3\n"},
        {{"out.png"},
         "roomwalk-shot: error: name a house, a map or models, and the PNG to write "
         "(roomwalk-shot --help)\n"},
        {{"house", existing},
         "roomwalk-shot: " + existing + ": error: exists; add --force to replace it\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"roomwalk-shot"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ToolRun run = runTool(runShot, args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_EQ(run.err, c.message);
    }
    // The largest side is taken: what stops this one is the missing house.
    ToolRun run = runTool(runShot, {"roomwalk-shot", "--size", "8192x1", "no-such-house",
                                    tempDir() + "/shot/largest.png"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.find("--size"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("no-such-house"), std::string::npos) << run.err;
}

} // namespace

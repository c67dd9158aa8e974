// The offscreen platform and a house drawn on it: a framebuffer of the asked
// size read back top row first, sizes it refuses, and the pose, the
// transparent background and a missing texture as roomwalk-shot draws them.
// No X server: this runs without DISPLAY.
#include <gtest/gtest.h>

#include "offscreen.h"
#include "shot.h"
#include "test_support.h"

#include <GL/gl.h>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

TEST(Offscreen, ReadsBackTheFramebufferOfAnySizeTopRowFirst) {
    // The largest side it offers is given too, not only refused past it.
    const int sizes[][2] = {{1, 1}, {333, 77}, {2048, 1024}, {64, 4000}, {maxOffscreenSide, 2},
                            {3, maxOffscreenSide}};
    for (const auto& size : sizes) {
        int width = size[0], height = size[1];
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        std::string reason;
        ASSERT_TRUE(openOffscreen(width, height, &reason)) << reason;
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // GL's bottom row in another colour: the last row read back.
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, width, 1);
        glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(readOffscreen(&rgba, &reason)) << reason;
        ASSERT_EQ(rgba.size(), (size_t)width * height * 4);
        const uint8_t top[4] = {255, 0, 0, 255}, bottom[4] = {0, 0, 255, 0};
        size_t last = ((size_t)height - 1) * width * 4;
        EXPECT_TRUE(std::equal(bottom, bottom + 4, rgba.data() + last));
        if (height > 1) {
            EXPECT_TRUE(std::equal(top, top + 4, rgba.data()));
        }
        closeOffscreen();
    }
}

TEST(Offscreen, RefusesSidesItCannotGiveWithTheReason) {
    const int sizes[][2] = {{0, 10}, {10, -1}, {maxOffscreenSide + 1, 10}};
    for (const auto& size : sizes) {
        std::string reason;
        EXPECT_FALSE(openOffscreen(size[0], size[1], &reason));
        EXPECT_NE(reason.find("sides must be from 1 to"), std::string::npos) << reason;
        std::vector<uint8_t> rgba;
        EXPECT_FALSE(readOffscreen(&rgba, &reason));
    }
}

// One red wall from x = -1 to 1 and y = 0 to 2, at z = 0, facing +z, and
// beside it a surface whose texture file is not there.
const char* const wallMap = "0 -1 -4 0 0\n"
                            "NUM TEXTURES = 1\n"
                            "map_info/missing.bmp\n"
                            "NUM SURFACES = 2\n"
                            "COLOR = 0.8 0.1 0.1\n"
                            "SHININESS = 0\n"
                            "-1 2 0\n-1 0 0\n1 0 0\n1 2 0\n"
                            "TEXTURE = 0\n"
                            "1 2 0\n1 0 0\n2 0 0\n2 2 0\n";

// drawHouse works in the house's folder and goes back to the caller's.
void expectFolder(const char* expected) {
    char now[PATH_MAX];
    ASSERT_NE(getcwd(now, sizeof now), nullptr);
    EXPECT_STREQ(now, expected);
    if (strcmp(now, expected) != 0) {
        ASSERT_EQ(chdir(expected), 0);
    }
}

struct Coverage {
    bool centre;       // the middle pixel drawn
    bool cornersEmpty; // the four corners transparent
};

Coverage coverageOf(const Picture& picture) {
    auto alpha = [&](int x, int y) {
        return picture.rgba[((size_t)y * picture.width + x) * 4 + 3];
    };
    int w = picture.width - 1, h = picture.height - 1;
    return {alpha(w / 2, h / 2) == 255,
            alpha(0, 0) == 0 && alpha(w, 0) == 0 && alpha(0, h) == 0 && alpha(w, h) == 0};
}

TEST(DrawHouse, ShowsTheHouseFromThePoseOnATransparentBackground) {
    std::string house = tempDir() + "/wall";
    writeTempFile("wall/map_info/house.txt", wallMap);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    struct {
        const char* name;
        ViewKind kind;
        StartPose pose;
        Coverage expected;
    } cases[] = {
        {"the start pose, in front of the wall", ViewKind::Start, {}, {true, true}},
        {"an eye behind the wall looking away", ViewKind::Pose, {{0, 1, -4}, 0, 0}, {false, true}},
        {"an eye behind it turned round: culled",
         ViewKind::Pose,
         {{0, 1, -4}, 0, 180},
         {false, true}},
        {"close up, the wall fills the picture",
         ViewKind::Pose,
         {{0, 1, 0.6f}, 0, 0},
         {true, false}},
        {"the overview", ViewKind::Overview, {}, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShotView view;
        view.kind = c.kind;
        view.pose = c.pose;
        Picture picture;
        std::vector<Diagnostic> problems;
        ASSERT_TRUE(drawHouse(house, view, &picture, &problems))
            << (problems.empty() ? "" : problems[0].text);
        EXPECT_EQ(picture.width, 400);
        EXPECT_EQ(picture.height, 320);
        Coverage got = coverageOf(picture);
        EXPECT_EQ(got.centre, c.expected.centre);
        EXPECT_EQ(got.cornersEmpty, c.expected.cornersEmpty);
        // The missing texture is said once, and its surface drawn without it.
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].severity, Severity::Warning);
        EXPECT_EQ(problems[0].file, "map_info/missing.bmp");
        EXPECT_NE(problems[0].text.find("drawn without it"), std::string::npos);
        expectFolder(cwd);
    }
}

TEST(DrawHouse, AMapOverTheSurfacesAskedIsNotDrawn) {
    std::string house = tempDir() + "/wall";
    writeTempFile("wall/map_info/house.txt", wallMap);
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    for (int64_t most : {1, 2}) {
        ShotView view;
        view.maxSurfaces = most;
        Picture picture;
        std::vector<Diagnostic> problems;
        bool drawn = drawHouse(house, view, &picture, &problems);
        EXPECT_EQ(drawn, most == 2);
        ASSERT_FALSE(problems.empty());
        if (most == 1) {
            EXPECT_EQ(problems[0].text, "2 surfaces, more than the 1 a picture here draws");
            EXPECT_EQ(problems[0].severity, Severity::Error);
            EXPECT_EQ(problems[0].file, house + "/map_info/house.txt");
        }
        expectFolder(cwd);
    }
}

TEST(DrawHouse, AMapThatCannotBeReadIsAnErrorOnItsLine) {
    std::string house = tempDir() + "/broken";
    writeTempFile("broken/map_info/house.txt", "0 -1 -4 0 0\nNUM TEXTURES = x\n");
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    Picture picture;
    std::vector<Diagnostic> problems;
    EXPECT_FALSE(drawHouse(house, ShotView(), &picture, &problems));
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].severity, Severity::Error);
    EXPECT_EQ(problems[0].line, 2);
    expectFolder(cwd);
}

} // namespace

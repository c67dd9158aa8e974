// The map writer against the map reader: whatever it is given, readMap
// reads back the very same floats, and a file it cannot write says why.
#include "map.h"
#include "map_writer.h"
#include "test_support.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

Surface coloured(float x, const float rgb[3], const float specular[3], const float emission[3],
                 float shininess) {
    Surface s = {};
    const float corners[4][3] = {{x, 1, 0}, {x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}};
    memcpy(s.vertices, corners, sizeof corners);
    memcpy(s.color, rgb, 3 * sizeof(float));
    memcpy(s.specular, specular, 3 * sizeof(float));
    memcpy(s.emission, emission, 3 * sizeof(float));
    s.shininess = shininess;
    s.textureIndex = -1;
    return s;
}

bool sameFloat(float a, float b) {
    // -0 is written as 0; anything else must keep its bits.
    return a == b && (a != 0.0f || !std::signbit(b));
}

void expectSameSurface(const Surface& written, const Surface& read, int i) {
    SCOPED_TRACE("surface " + std::to_string(i));
    EXPECT_EQ(read.textureIndex < 0, written.textureIndex < 0);
    for (int c = 0; c < 4; c++) {
        for (int k = 0; k < 3; k++) {
            EXPECT_TRUE(sameFloat(written.vertices[c][k], read.vertices[c][k]))
                << written.vertices[c][k] << " read back as " << read.vertices[c][k];
        }
    }
    if (written.textureIndex >= 0) {
        EXPECT_EQ(read.textureIndex, written.textureIndex);
        return;
    }
    for (int k = 0; k < 3; k++) {
        EXPECT_TRUE(sameFloat(written.color[k], read.color[k]));
        EXPECT_TRUE(sameFloat(written.specular[k], read.specular[k]));
        EXPECT_TRUE(sameFloat(written.emission[k], read.emission[k]));
    }
    EXPECT_TRUE(sameFloat(written.shininess, read.shininess));
}

} // namespace

TEST(MapWriter, WhatItWritesReadsBackAsTheSameFloats) {
    // Numbers with no short decimal form, the extremes of a float, -0, and
    // the material lines the writer leaves out when black.
    const float awkward[] = {0.1f,   1.0f / 3.0f, -26.6f, 1e-7f,      FLT_MIN,
                             1e-45f, FLT_MAX,     -0.0f,  123456.79f, 16777217.0f};
    const float none[3] = {0, 0, 0}, grey[3] = {0.3f, 0.3f, 0.3f};
    std::vector<Surface> surfaces;
    for (size_t i = 0; i + 2 < sizeof awkward / sizeof awkward[0]; i++) {
        const float rgb[3] = {awkward[i], awkward[i + 1], awkward[i + 2]};
        surfaces.push_back(
            coloured(awkward[i], rgb, i % 2 ? grey : none, i % 3 ? none : rgb, awkward[i + 1]));
    }
    Surface textured = coloured(2, grey, none, none, 0);
    textured.textureIndex = 1;
    surfaces.push_back(textured);
    const float start[5] = {-4.6f, -1.7f, -26.6f, 0.1f, -12};

    std::string path = tempDir() + "/written.txt";
    MapWriter writer;
    ASSERT_TRUE(beginMap(&writer, path.c_str()));
    writeComment(&writer, "written by the test");
    writeStart(&writer, start);
    writeTextures(&writer, {"a.bmp", "b.bmp"});
    writeSurfaceCount(&writer, (int)surfaces.size());
    for (const Surface& surface : surfaces) {
        writeSurface(&writer, surface);
    }
    ASSERT_EQ(endMap(&writer), 0);

    Map* map = readMap(path.c_str());
    ASSERT_NE(map, nullptr) << readWholeFile(path);
    const float read[5] = {map->startX, map->startY, map->startZ, map->startPitch, map->startYaw};
    for (int i = 0; i < 5; i++) {
        EXPECT_TRUE(sameFloat(start[i], read[i])) << "start value " << i;
    }
    ASSERT_EQ(map->numTextures, 2);
    EXPECT_STREQ(textureName(map, 1), "b.bmp");
    ASSERT_EQ(map->numSurfaces, (int)surfaces.size());
    for (size_t i = 0; i < surfaces.size(); i++) {
        expectSameSurface(surfaces[i], map->surfaces[i], (int)i);
    }
    // Shortest forms, and the black material lines left out.
    std::string text = readWholeFile(path);
    EXPECT_EQ(text.rfind("# written by the test\n-4.6 -1.7 -26.6 0.1 -12\n", 0), 0u) << text;
    EXPECT_NE(text.find("COLOR = 0.1 0.33333334 -26.6\nEMISSION = 0.1 0.33333334 -26.6\n"
                        "SHININESS = 0.33333334\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("SPECULAR = 0 0 0"), std::string::npos) << text;
    EXPECT_EQ(text.find("EMISSION = 0 0 0"), std::string::npos) << text;
}

TEST(MapWriter, CommentsStayOneLineOfTheFormat) {
    const std::string cases[] = {"two\nlines\r", std::string(400, 'x'), "",
                                 std::string(252, 'y') + "\nz"};
    for (const std::string& comment : cases) {
        SCOPED_TRACE(comment.substr(0, 20));
        std::string path = tempDir() + "/comment.txt";
        MapWriter writer;
        ASSERT_TRUE(beginMap(&writer, path.c_str()));
        writeComment(&writer, comment);
        const float start[5] = {1, 2, 3, 4, 5};
        writeStart(&writer, start);
        writeTextures(&writer, {});
        writeSurfaceCount(&writer, 0);
        ASSERT_EQ(endMap(&writer), 0);
        std::string text = readWholeFile(path);
        std::string first = text.substr(0, text.find('\n'));
        EXPECT_EQ(first[0], '#');
        EXPECT_LE(first.size(), (size_t)mapLineSize - 2);
        EXPECT_EQ(first.find('\r'), std::string::npos);
        testing::internal::CaptureStderr();
        Map* map = readMap(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->startZ, 3.0f);
    }
}

TEST(MapWriter, SaysWhyAFileCannotBeWritten) {
    MapWriter writer;
    EXPECT_FALSE(beginMap(&writer, (tempDir() + "/no-such-folder/house.txt").c_str()));
    EXPECT_EQ(writer.error, ENOENT);

    // A full disk shows when the text reaches it, at the latest on close.
    ASSERT_TRUE(beginMap(&writer, "/dev/full"));
    const float start[5] = {1, 2, 3, 4, 5};
    writeStart(&writer, start);
    EXPECT_EQ(endMap(&writer), ENOSPC);
}

#include "map.h"
#include "test_support.h"

#include <cerrno>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

struct ReadResult {
    Map* map;
    std::string path;
    std::string errors;
};

ReadResult readText(const std::string& text, const std::string& name = "house.txt") {
    std::string path = writeTempFile(name, text);
    testing::internal::CaptureStderr();
    Map* map = readMap(path.c_str());
    return {map, path, testing::internal::GetCapturedStderr()};
}

std::string withCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

const std::string start = "1 2 3 4 5\n";
const std::string noNames = start + "NUM TEXTURES = 0\n";
const std::string oneSurface = noNames + "NUM SURFACES = 1\n";
const std::string corners = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";

const char* const expectFive = "Expected five numbers: x y z azimuth angle\n";
const char* const expectTextures = "Expected: NUM TEXTURES = #\n";
const char* const expectSurfaces =
    "Expected: NUM SURFACES = #\nCheck your value for NUM TEXTURES\n";
const char* const expectForm = "Expected: TEXTURE = #\n    or\n          COLOR = # # #\n";
const char* const expectShininess = "Expected: SHININESS = #\n";
const char* const expectCorner = "Expected three numbers: x y z\n";

struct FailureCase {
    const char* what;
    std::string text;
    int line;
    std::string message;
};

const FailureCase failures[] = {
    {"empty file", "", 1, expectFive},
    {"only comments and empty lines", "# house\n\n#\n", 4, expectFive},
    {"a line of blanks is data", "   \n" + start, 1, expectFive},
    {"blank before # is data", " # comment\n" + start, 1, expectFive},
    {"start line with four numbers", "\n1 2 3 4\n", 2, expectFive},
    {"texture count keyword misspelt", start + "NUM TEXTURE = 1\n", 2, expectTextures},
    {"texture count in lower case", start + "num textures = 0\n", 2, expectTextures},
    {"texture count indented", start + " NUM TEXTURES = 0\n", 2, expectTextures},
    {"texture count without number", start + "NUM TEXTURES = x\n", 2, expectTextures},
    {"end of file before texture count", start, 2, expectTextures},
    {"negative texture count", start + "#\nNUM TEXTURES = -1\n", 3,
     "NUM TEXTURES cannot be negative\n"},
    {"one name too many", start + "NUM TEXTURES = 1\na.bmp\nb.bmp\nNUM SURFACES = 0\n", 4,
     expectSurfaces},
    {"one name too few", start + "NUM TEXTURES = 2\na.bmp\nNUM SURFACES = 0\n", 5, expectSurfaces},
    {"comments between names are no names",
     start + "NUM TEXTURES = 2\na.bmp\n# b.bmp\n\nNUM SURFACES = 0\n", 7, expectSurfaces},
    {"surface count in lower case", noNames + "num surfaces = 0\n", 3, expectSurfaces},
    {"negative surface count", noNames + "NUM SURFACES = -5\n", 3,
     "NUM SURFACES cannot be negative\n"},
    {"block of neither form", oneSurface + "TEXTUR = 1\n" + corners, 4, expectForm},
    {"colour in lower case", oneSurface + "color = 1 1 1\nSHININESS = 1\n" + corners, 4,
     expectForm},
    {"colour with two numbers", oneSurface + "COLOR = 1 1\nSHININESS = 1\n" + corners, 4,
     expectForm},
    {"end of file inside the surface list", oneSurface, 4, expectForm},
    {"colour without shininess", oneSurface + "COLOR = 1 1 1\n" + corners, 5, expectShininess},
    {"emission before specular",
     oneSurface + "COLOR = 1 1 1\nEMISSION = 1 1 1\nSPECULAR = 1 1 1\nSHININESS = 2\n" + corners, 6,
     expectShininess},
    {"partial specular goes on to shininess",
     oneSurface + "COLOR = 1 1 1\nSPECULAR = 1 1\nSHININESS = 2\n" + corners, 5, expectShininess},
    {"end of file after the colour", oneSurface + "COLOR = 1 1 1\n", 5, expectShininess},
    {"textured block with a shininess line", oneSurface + "TEXTURE = 0\nSHININESS = 1\n" + corners,
     5, expectCorner},
    {"corner with two numbers", oneSurface + "TEXTURE = 0\n0 0 0\n1 0\n1 1 0\n0 1 0\n", 6,
     expectCorner},
    {"end of file before the fourth corner",
     oneSurface + "TEXTURE = 0\n# c\n0 0 0\n1 0 0\n\n1 1 0\n", 10, expectCorner},
    // The rest of an overlong line is a line of its own.
    {"piece after a 254-character start line",
     start.substr(0, 9) + std::string(245, ' ') + "\nNUM TEXTURES = x\n", 3, expectTextures},
    {"253-character start line is one line",
     start.substr(0, 9) + std::string(244, ' ') + "\nNUM TEXTURES = x\n", 2, expectTextures},
    {"overlong name runs into the count line",
     start + "NUM TEXTURES = 1\n" + std::string(260, 'a') + "\nNUM SURFACES = 0\n", 4,
     expectSurfaces},
    // Counts that the file cannot back fail where reading to the end would.
    {"huge surface count",
     oneSurface.substr(0, oneSurface.size() - 2) + "2000000000\n" + "TEXTURE = 0\n" + corners, 9,
     expectForm},
    {"huge texture count", start + "NUM TEXTURES = 2000000000\na.bmp\n# c\nNUM SURFACES = 0\n",
     2000000004, expectSurfaces},
    {"largest texture count whose end line fits", start + "NUM TEXTURES = 2147483644\na.bmp\n",
     2147483647, expectSurfaces},
    {"texture count whose end line would overflow", start + "NUM TEXTURES = 2147483645\na.bmp\n", 4,
     "The file ends long before its NUM TEXTURES names\n"},
};

TEST(MapReader, FailuresPrintTheLineAndMessage) {
    for (const FailureCase& c : failures) {
        for (bool crLf : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (crLf ? " (CR LF)" : ""));
            ReadResult result = readText(crLf ? withCrLf(c.text) : c.text);
            EXPECT_EQ(result.map, nullptr);
            EXPECT_EQ(result.errors, "error in " + result.path + " on line " +
                                         std::to_string(c.line) + "\n" + c.message);
        }
    }
}

// What the tools read: the same faults on the same lines as a record, and
// nothing printed.
TEST(MapReader, TheErrorRecordHoldsWhatReadMapPrints) {
    for (const FailureCase& c : failures) {
        SCOPED_TRACE(c.what);
        std::string path = writeTempFile("record.txt", c.text);
        Map map = {};
        MapError error;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(readMapFile(path.c_str(), &map, &error));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(error.line, c.line);
        EXPECT_EQ(mapFaultText(error.fault), c.message);
        EXPECT_EQ(map.textureNames, nullptr);
        EXPECT_EQ(map.surfaces, nullptr);
    }
    Map map = {};
    MapError error;
    EXPECT_FALSE(readMapFile((tempDir() + "/no such folder/house.txt").c_str(), &map, &error));
    EXPECT_EQ(error.fault, MapFault::CannotOpen);
    EXPECT_EQ(error.openFailure, ENOENT);
}

TEST(MapReader, LinesOfTheStartAndOfEachBlock) {
    // A TEXTURE line of -1 reads like a coloured surface in the record;
    // only the block's first line tells them apart.
    std::string text = "# start\n\n" + start + noNames.substr(start.size()) +
                       "NUM SURFACES = 3\n# a\nTEXTURE = -1\n" + corners +
                       "COLOR = 1 1 1\n\nSHININESS = 2\n" + corners + "\n\nTEXTURE = 0\n" + corners;
    std::string path = writeTempFile("lines.txt", text);
    Map map = {};
    MapError error;
    MapLines lines;
    ASSERT_TRUE(readMapFile(path.c_str(), &map, &error, &lines));
    EXPECT_EQ(lines.start, 3);
    ASSERT_EQ(lines.blocks.size(), 3u);
    const SurfaceBlock expected[3] = {{7, true}, {12, false}, {21, true}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(lines.blocks[i].line, expected[i].line) << i;
        EXPECT_EQ(lines.blocks[i].textured, expected[i].textured) << i;
    }
    EXPECT_EQ(map.surfaces[0].textureIndex, -1);
    // A second read into the same record frees the first one's arrays.
    ASSERT_TRUE(readMapFile(path.c_str(), &map, &error, &lines));
    EXPECT_EQ(lines.blocks.size(), 3u);
    freeMap(&map);
    EXPECT_EQ(map.surfaces, nullptr);
}

TEST(MapReader, MissingFileIsNullWithoutMessage) {
    std::string path = tempDir() + "/no such folder/house.txt";
    testing::internal::CaptureStderr();
    EXPECT_EQ(readMap(path.c_str()), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(MapReader, SmallestMapHasNoNamesAndNoSurfaces) {
    ReadResult result = readText(noNames + "NUM SURFACES = 0\n");
    ASSERT_NE(result.map, nullptr);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.map->numTextures, 0);
    EXPECT_EQ(result.map->numSurfaces, 0);
}

const std::string fullMap = "# a house\n"
                            "\n"
                            "  -1.5 2 3e1 45 -90 trailing words\n"
                            "NUM TEXTURES = 4\n"
                            "wall.bmp\n"
                            "# not a name\n"
                            "\n"
                            " floor tile.bmp \n" +
                            std::string(260, 'n') +
                            "\n"
                            "NUM SURFACES = 3.9\n"
                            "TEXTURE = 1\n"
                            "0 0 0\n"
                            "1 0 0 7\n"
                            "  1 1 0\n"
                            "0 1 0\n"
                            "COLOR = 0.5 0.25 1\n"
                            "SPECULAR = 0.1 0.2 0.3\n"
                            "EMISSION = 0.4 0.5 0.6\n"
                            "SHININESS = 7\n" +
                            corners +
                            "COLOR=1 0 0\n"
                            "SHININESS=3\n" +
                            corners +
                            "TEXTURE = 42\n"
                            "and never read\n";

void expectVec(const float* actual, std::initializer_list<float> expected) {
    int i = 0;
    for (float value : expected) {
        EXPECT_FLOAT_EQ(actual[i], value) << "component " << i;
        ++i;
    }
}

TEST(MapReader, ReadsEveryFieldAndIgnoresWhatFollowsTheLastBlock) {
    for (bool crLf : {false, true}) {
        SCOPED_TRACE(crLf ? "CR LF" : "LF");
        ReadResult result = readText(crLf ? withCrLf(fullMap) : fullMap);
        ASSERT_NE(result.map, nullptr) << result.errors;
        const Map& map = *result.map;
        expectVec(&map.startX, {-1.5f, 2.0f, 30.0f, 45.0f, -90.0f});

        // The 260-character line is two names: 253 characters kept of its
        // first piece, then the 6 left over.
        ASSERT_EQ(map.numTextures, 4);
        EXPECT_STREQ(textureName(&map, 0), "wall.bmp");
        EXPECT_STREQ(textureName(&map, 1), " floor tile.bmp ");
        EXPECT_EQ(std::string(textureName(&map, 2)), std::string(253, 'n'));
        EXPECT_EQ(std::string(textureName(&map, 3)), std::string(6, 'n'));
        EXPECT_EQ(lineNumber, 30);

        ASSERT_EQ(map.numSurfaces, 3);
        const Surface& textured = map.surfaces[0];
        EXPECT_EQ(textured.textureIndex, 1);
        expectVec(textured.vertices[1], {1, 0, 0});
        expectVec(textured.vertices[2], {1, 1, 0});
        expectVec(textured.color, {0, 0, 0, 0});
        expectVec(textured.specular, {0, 0, 0, 0});
        expectVec(textured.emission, {0, 0, 0, 0});
        EXPECT_EQ(textured.shininess, 0.0f);

        const Surface& coloured = map.surfaces[1];
        EXPECT_EQ(coloured.textureIndex, -1);
        expectVec(coloured.color, {0.5f, 0.25f, 1, 1});
        expectVec(coloured.specular, {0.1f, 0.2f, 0.3f, 1});
        expectVec(coloured.emission, {0.4f, 0.5f, 0.6f, 1});
        EXPECT_FLOAT_EQ(coloured.shininess, 7);
        expectVec(coloured.vertices[3], {0, 1, 0});

        const Surface& plain = map.surfaces[2];
        expectVec(plain.color, {1, 0, 0, 1});
        expectVec(plain.specular, {0, 0, 0, 1});
        expectVec(plain.emission, {0, 0, 0, 1});
        EXPECT_FLOAT_EQ(plain.shininess, 3);
    }
}

// Names are the one place where a stray CR would survive sscanf, so check
// the lengths where the CR LF ending straddles the end of a 254-character piece.
TEST(MapReader, CrLfNamesMatchLfNamesAtEveryLength) {
    for (int length : {1, 251, 252, 253, 254, 255}) {
        SCOPED_TRACE(length);
        std::string name(length, 'x');
        name[0] = 'n';
        std::string text = start + "NUM TEXTURES = 2\n" + name + "\nlast.bmp\nNUM SURFACES = 0\n";
        ReadResult lf = readText(text);
        int lfLines = lineNumber;
        std::string lfNames =
            lf.map ? std::string(textureName(lf.map, 0)) + "|" + textureName(lf.map, 1) : "";
        ReadResult crLf = readText(withCrLf(text));
        EXPECT_EQ(lineNumber, lfLines);
        EXPECT_EQ(crLf.errors, lf.errors);
        ASSERT_EQ(crLf.map != nullptr, lf.map != nullptr);
        if (crLf.map) {
            EXPECT_EQ(std::string(textureName(crLf.map, 0)) + "|" + textureName(crLf.map, 1),
                      lfNames);
        }
    }
}

TEST(MapReader, KeywordBlanksMatchAnyWhiteSpace) {
    const std::string text = start +
                             "NUMTEXTURES=1\n"
                             "a.bmp\n"
                             "NUM \t SURFACES   =\t2\n"
                             "TEXTURE=-3\n" +
                             corners +
                             "COLOR=1 1 1\n"
                             "SPECULAR=0.5 0.5 0.5\n"
                             "EMISSION   =   0.25 0.25 0.25\n"
                             "SHININESS=\t9\n" +
                             corners;
    ReadResult result = readText(text);
    ASSERT_NE(result.map, nullptr) << result.errors;
    EXPECT_EQ(result.map->numTextures, 1);
    // Any index is accepted; a negative one draws as a coloured surface, so
    // its zeroed material is what gets used.
    EXPECT_EQ(result.map->surfaces[0].textureIndex, -3);
    expectVec(result.map->surfaces[0].color, {0, 0, 0, 0});
    expectVec(result.map->surfaces[1].specular, {0.5f, 0.5f, 0.5f, 1});
    expectVec(result.map->surfaces[1].emission, {0.25f, 0.25f, 0.25f, 1});
    EXPECT_FLOAT_EQ(result.map->surfaces[1].shininess, 9);
}

TEST(MapReader, EveryReadAtTheEndOfTheFileCountsALine) {
    std::string path = writeTempFile("short.txt", "# only\n");
    FILE* file = fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    lineNumber = 0;
    char buffer[mapLineSize] = "stale";
    for (int expected = 2; expected <= 4; ++expected) {
        readDataLine(file, buffer);
        EXPECT_EQ(lineNumber, expected);
        EXPECT_STREQ(buffer, "");
    }
    fclose(file);
}

TEST(MapReader, PrintMapListsNamesSurfacesAndCorners) {
    const std::string text = start +
                             "NUM TEXTURES = 2\n"
                             "wall.bmp\n"
                             "floor.bmp\n"
                             "NUM SURFACES = 3\n"
                             "TEXTURE = 1\n"
                             "0 0 0\n1.5 0 0\n1.5 2 0\n0 2 -0.25\n"
                             "COLOR = 1 1 1\n"
                             "SHININESS = 1\n" +
                             corners + "TEXTURE = 2\n" + corners;
    ReadResult result = readText(text);
    ASSERT_NE(result.map, nullptr) << result.errors;

    char* listing = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&listing, &size);
    ASSERT_NE(stream, nullptr);
    printMap(stream, result.map);
    fclose(stream);
    std::string plainCorners = "   vertex[0] = (0.000000, 0.000000, 0.000000)\n"
                               "   vertex[1] = (1.000000, 0.000000, 0.000000)\n"
                               "   vertex[2] = (1.000000, 1.000000, 0.000000)\n"
                               "   vertex[3] = (0.000000, 1.000000, 0.000000)\n";
    EXPECT_EQ(std::string(listing, size), "start point: (1.000000, 2.000000, 3.000000)\n"
                                          "number of textures: 2\n"
                                          "  wall.bmp\n"
                                          "  floor.bmp\n"
                                          "number of surfaces: 3\n"
                                          " surface[0]: [floor.bmp]\n"
                                          "   vertex[0] = (0.000000, 0.000000, 0.000000)\n"
                                          "   vertex[1] = (1.500000, 0.000000, 0.000000)\n"
                                          "   vertex[2] = (1.500000, 2.000000, 0.000000)\n"
                                          "   vertex[3] = (0.000000, 2.000000, -0.250000)\n"
                                          " surface[1]: []\n" +
                                              plainCorners + " surface[2]: []\n" + plainCorners);
    free(listing);
}

} // namespace

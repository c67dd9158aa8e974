#include "bmp_fixture.h"
#include "map_check.h"
#include "test_support.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Every line the checker prints starts with its name.
std::string prefixed(const std::string& lines) {
    std::string out;
    for (size_t at = 0; at < lines.size();) {
        size_t end = lines.find('\n', at);
        end = end == std::string::npos ? lines.size() : end + 1;
        out += "roomwalk-mapcheck: " + lines.substr(at, end - at);
        at = end;
    }
    return out;
}

std::string summary(const std::string& path, int surfaces, int textures, int warnings, int errors) {
    return prefixed(path + ": note: " + std::to_string(surfaces) + " surfaces, " +
                    std::to_string(textures) + " textures: " + std::to_string(warnings) +
                    " warnings, " + std::to_string(errors) + " errors\n");
}

ToolRun runCheck(std::vector<std::string> args) {
    args.insert(args.begin(), "roomwalk-mapcheck");
    return runTool(runMapCheck, args);
}

// A map of one surface block after a header of four lines, so the block
// starts on line 5.
std::string oneSurface(const std::string& block) {
    return "0 -1.7 0 0 0\nNUM TEXTURES = 0\nNUM SURFACES = 1\n# the surface\n" + block;
}

const char* const square = "0 1 0\n0 0 0\n1 0 0\n1 1 0\n";

std::string coloured(const std::string& material, const std::string& corners = square) {
    return "COLOR = 0.5 0.5 0.5\n" + material + corners;
}

// A 2 x 2 24-bit BMP, as the BMP reader accepts it.
std::string tinyBmp() {
    std::string bmp(54, '\0');
    auto put32 = [&bmp](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) {
            bmp[at + i] = (char)(v >> (8 * i));
        }
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54 + 16);
    put32(10, 54);
    put32(14, 40);
    put32(18, 2);
    put32(22, 2);
    bmp[26] = 1;
    bmp[28] = 24;
    return bmp + std::string(16, '\x7f');
}

} // namespace

TEST(MapCheck, EachFaultIsAWarningOnTheLineItsBlockStarts) {
    struct Case {
        const char* name;
        std::string block;
        const char* warning; // after "PATH:5: warning: "
    };
    const Case cases[] = {
        {"texture past the list", "TEXTURE = 0\n" + std::string(square),
         "surface 0: texture 0 is not in the list of 0 textures\n"},
        {"negative texture", "TEXTURE = -1\n" + std::string(square),
         "surface 0: texture -1 is not in the list of 0 textures\n"},
        {"corners 0 and 1 coincide", coloured("SHININESS = 0\n", "0 1 0\n0 1 0\n1 0 0\n1 1 0\n"),
         "surface 0: zero normal: corners 0, 1 and 3 coincide or lie on a line\n"},
        {"corners 0, 1, 3 on a line", coloured("SHININESS = 0\n", "0 2 0\n0 1 0\n1 0 0\n0 3 0\n"),
         "surface 0: zero normal: corners 0, 1 and 3 coincide or lie on a line\n"},
        {"corner 2 off the plane", coloured("SHININESS = 0\n", "0 1 0\n0 0 0\n1 0 0.25\n1 1 0\n"),
         "surface 0: corner 2 lies 0.25 off the plane of corners 0, 1 and 3\n"},
        {"shininess above 128", coloured("SHININESS = 129\n"),
         "surface 0: shininess 129 is outside 0 to 128\n"},
        {"negative shininess", coloured("SHININESS = -1\n"),
         "surface 0: shininess -1 is outside 0 to 128\n"},
        {"colour not a number", "COLOR = 0.5 nan 0.5\nSHININESS = 0\n" + std::string(square),
         "surface 0: COLOR is not a finite number\n"},
        {"specular too large for a float", coloured("SPECULAR = 1e39 0 0\nSHININESS = 0\n"),
         "surface 0: SPECULAR is not a finite number\n"},
        {"emission infinite", coloured("EMISSION = 0 0 -inf\nSHININESS = 0\n"),
         "surface 0: EMISSION is not a finite number\n"},
        {"shininess not a number", coloured("SHININESS = nan\n"),
         "surface 0: SHININESS is not a finite number\n"},
        {"corner infinite", coloured("SHININESS = 0\n", "0 1 0\n0 0 0\n1 0 0\n1 inf 0\n"),
         "surface 0: corner 3 is not a finite number\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = writeTempFile("faults.txt", oneSurface(c.block));
        ToolRun run = runCheck({path});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  prefixed(path + ":5: warning: " + c.warning) + summary(path, 1, 0, 1, 0));
        EXPECT_EQ(run.out, "");
    }
}

TEST(MapCheck, SoundSurfacesPassWithinTheLimits) {
    const std::string blocks[] = {
        coloured("SHININESS = 0\n"),
        coloured("SPECULAR = 1 1 1\nEMISSION = 0.2 0.2 0.2\nSHININESS = 128\n"),
        // Corner 2 a little inside the tolerance; a tiny quad is not degenerate.
        coloured("SHININESS = 5\n", "0 1 0\n0 0 0\n1 0 0.0005\n1 1 0\n"),
        coloured("SHININESS = 5\n", "0 0.001 0\n0 0 0\n0.001 0 0\n0.001 0.001 0\n"),
    };
    for (const std::string& block : blocks) {
        SCOPED_TRACE(block);
        std::string path = writeTempFile("sound.txt", oneSurface(block));
        ToolRun run = runCheck({path});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, summary(path, 1, 0, 0, 0));
    }
}

TEST(MapCheck, LinesCountCommentsAndNameEachSurface) {
    std::string path = writeTempFile(
        "lines.txt", "# a comment\n\nnan -1.7 0 0 0\nNUM TEXTURES = 0\nNUM SURFACES = 3\n" +
                         coloured("SHININESS = 0\n") + "\n# second\n" +
                         coloured("SPECULAR = 1 1 1\nSHININESS = 200\n") +
                         "TEXTURE = 2\n0 1 0\n0 0 0\n1 0 0\n1 1 0\n" +
                         "# the count says 3: this block is never read\nbad\n");
    ToolRun run = runCheck({path});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              prefixed(path + ":3: warning: the start line holds a number that is not finite\n" +
                       path + ":14: warning: surface 1: shininess 200 is outside 0 to 128\n" +
                       path + ":21: warning: surface 2: texture 2 is not in the list of 0 " +
                       "textures\n") +
                  summary(path, 3, 0, 3, 0));
}

TEST(MapCheck, AMapTheReaderRefusesIsAnErrorInTheReadersWords) {
    std::string path = writeTempFile("broken.txt", "0 0 0 0 0\n# no count\nNUM TEXTUREZ = 1\n");
    ToolRun run = runCheck({path});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, prefixed(path + ":3: error: Expected: NUM TEXTURES = #\n"));
    // The reader's words over several lines: the alternatives of one line
    // stay on it, a further line is a note.
    path = writeTempFile("broken.txt", "0 0 0 0 0\nNUM TEXTURES = 0\nNUM SURFACES = 1\nbad\n");
    run = runCheck({path});
    EXPECT_EQ(run.err, prefixed(path + ":4: error: Expected: TEXTURE = # or COLOR = # # #\n"));
    path = writeTempFile("broken.txt", "0 0 0 0 0\nNUM TEXTURES = 0\nwall.bmp\n");
    run = runCheck({path});
    EXPECT_EQ(run.err, prefixed(path + ":3: error: Expected: NUM SURFACES = #\n" + path +
                                ":3: note: Check your value for NUM TEXTURES\n"));

    std::string missing = tempDir() + "/no-such-map.txt";
    run = runCheck({missing});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, prefixed(missing + ": error: cannot open: No such file or directory\n"));
}

TEST(MapCheck, TexturesAreReadWithTheBmpReader) {
    std::string good = writeTempFile("textures/good.bmp", tinyBmp());
    std::string missing = tempDir() + "/textures/missing.bmp";
    std::string truncated = writeTempFile("textures/short.bmp", tinyBmp().substr(0, 60));
    std::string header = "0 -1.7 0 0 0\nNUM TEXTURES = 3\n" + good + "\n" + missing + "\n" +
                         truncated + "\nNUM SURFACES = 1\nTEXTURE = 2\n" + square;
    std::string path = writeTempFile("textured.txt", header);
    ToolRun run = runCheck({path});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              prefixed(missing + ": error: cannot open: No such file or directory\n" + truncated +
                       ": error: the file ends before its last row of pixels\n") +
                  summary(path, 1, 3, 0, 2));

    path = writeTempFile("textured.txt", "0 -1.7 0 0 0\nNUM TEXTURES = 1\n" + good +
                                             "\nNUM SURFACES = 1\nTEXTURE = 0\n" + square);
    run = runCheck({path});
    EXPECT_EQ(run.status, 0);
}

// Given a house folder, the checker reads the map the programs read there
// and opens texture names from the folder, as the programs started there do.
TEST(MapCheck, AHouseFolderIsCheckedAsTheProgramsRunInIt) {
    std::string folder = tempDir() + "/house";
    writeTempFile("house/textures/good.bmp", tinyBmp());
    std::string absolute = writeTempFile("elsewhere/good.bmp", tinyBmp());
    std::string path =
        writeTempFile("house/map_info/house.txt",
                      "0 -1.7 0 0 0\nNUM TEXTURES = 3\ntextures/good.bmp\ntextures/missing.bmp\n" +
                          absolute + "\nNUM SURFACES = 1\nTEXTURE = 0\n" + square);
    ASSERT_EQ(path, folder + "/map_info/house.txt");
    for (const std::string& given : {folder, folder + "/"}) {
        ToolRun run = runCheck({given});
        EXPECT_EQ(run.status, 2) << given;
        EXPECT_EQ(run.err, prefixed(folder + "/textures/missing.bmp" +
                                    ": error: cannot open: No such file or directory\n") +
                               summary(path, 1, 3, 0, 1))
            << given;
    }
}

// %s in a case's text stands for the texture's path.
std::string withPath(const std::string& text, const std::string& path) {
    std::string out = text;
    for (size_t at = out.find("%s"); at != std::string::npos; at = out.find("%s", at)) {
        out.replace(at, 2, path);
        at += path.size();
    }
    return out;
}

BmpFields header2x2(int16_t bitCount, int32_t height = 2) {
    BmpFields header = sized(2, height);
    header.bitCount = bitCount;
    return header;
}

TEST(MapCheck, ExplainsWhatTheBmpReaderRefusesOrTakesLiterally) {
    const Bytes rows(16, 0x7f); // two rows of two pixels, padded
    const std::string rewrite =
        "; rewrite it with: convert %s -alpha off -type TrueColor BMP3:%s\n";
    const std::string notValid = "%s: error: not a 24-bit BMP file that the programs read\n";
    BmpFields topDown32 = header2x2(32, -2);
    BmpFields rle8 = header2x2(8);
    rle8.compression = 1;
    BmpFields bitfields = header2x2(24);
    bitfields.compression = 3;
    BmpFields jpeg = header2x2(24);
    jpeg.compression = 4;
    BmpFields offsetZero = header2x2(24);
    offsetZero.dataOffset = 0;
    BmpFields offset14 = header2x2(24);
    offset14.dataOffset = 14;
    BmpFields v5 = header2x2(24);
    v5.infoSize = 124;
    v5.dataOffset = 138;
    Bytes v5Body = infoHeaderTail(124);
    v5Body.insert(v5Body.end(), rows.begin(), rows.end());
    struct Case {
        const char* name;
        std::string bmp;
        std::string err; // before the summary line
        int status, warnings, errors;
    };
    const Case cases[] = {
        {"32 bits per pixel", bmpFile(header2x2(32), Bytes(16, 1)),
         notValid + "%s: note: 32 bits per pixel; the programs read 24-bit files only" + rewrite, 2,
         0, 1},
        {"8 bits, RLE8", bmpFile(rle8, Bytes(16, 1)),
         notValid + "%s: note: 8 bits per pixel; the programs read 24-bit files only" + rewrite, 2,
         0, 1},
        {"top-down", bmpFile(header2x2(24, -2), rows),
         notValid +
             "%s: note: the rows run top-down (negative height); the programs read bottom-up "
             "files only" +
             rewrite,
         2, 0, 1},
        {"top-down and 32 bits", bmpFile(topDown32, Bytes(16, 1)),
         notValid + "%s: note: 32 bits per pixel; the programs read 24-bit files only" + rewrite +
             "%s: note: the rows run top-down (negative height); the programs read bottom-up "
             "files only" +
             rewrite,
         2, 0, 1},
        {"24 bits, BITFIELDS, read as raw", bmpFile(bitfields, rows),
         "%s: warning: compression 3 (BITFIELDS); the programs take the bytes as raw pixels" +
             rewrite,
         1, 1, 0},
        {"24 bits, JPEG, shorter than raw rows", bmpFile(jpeg, Bytes(5, 1)),
         "%s: error: the file ends before its last row of pixels\n%s: note: compression 4 "
         "(JPEG); the programs take the bytes as raw pixels" +
             rewrite,
         2, 0, 1},
        {"offset 0", bmpFile(offsetZero, rows),
         "%s: warning: the pixel data offset 0 lies inside the 54-byte headers; the programs "
         "read the rows from byte 54" +
             rewrite,
         1, 1, 0},
        {"offset 14", bmpFile(offset14, rows),
         "%s: warning: the pixel data offset 14 lies inside the 54-byte headers; the programs "
         "read the rows from byte 54" +
             rewrite,
         1, 1, 0},
        {"V5 header, rows at 138", bmpFile(v5, v5Body), "", 0, 0, 0},
        {"offset 54", bmpFile(header2x2(24), rows), "", 0, 0, 0},
        {"not a BMP at all", "P6\n2 2\n255\n" + std::string(12, '\x7f'),
         notValid + "%s: note: not a BMP file: it does not start with BM" + rewrite, 2, 0, 1},
        {"cut in the header", bmpFile(header2x2(32)).substr(0, 40),
         notValid + "%s: note: the file ends inside its 54-byte headers\n", 2, 0, 1},
        {"no pixels wide", bmpFile(sized(0, 2), rows),
         notValid + "%s: note: 0 pixels wide; the programs read 1 to 100000\n", 2, 0, 1},
        {"too high", bmpFile(sized(2, 100001), rows),
         notValid + "%s: note: 100001 pixels high; the programs read 1 to 100000\n", 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string texture = writeTempFile("textures/explained.bmp", c.bmp);
        std::string path =
            writeTempFile("explained.txt", "0 -1.7 0 0 0\nNUM TEXTURES = 1\n" + texture +
                                               "\nNUM SURFACES = 1\n" + "TEXTURE = 0\n" + square);
        ToolRun run = runCheck({path});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err,
                  prefixed(withPath(c.err, texture)) + summary(path, 1, 1, c.warnings, c.errors));
    }
}

TEST(MapCheck, ListPrintsTheListingOnTheStandardOutput) {
    std::string path = writeTempFile("list.txt", oneSurface(coloured("SHININESS = 0\n")));
    ToolRun run = runCheck({"--list", path});
    EXPECT_EQ(run.status, 0);
    FILE* expected = tmpfile();
    ASSERT_NE(expected, nullptr);
    Map* map = readMap(path.c_str());
    ASSERT_NE(map, nullptr);
    printMap(expected, map);
    std::string listing(4096, '\0');
    rewind(expected);
    listing.resize(fread(&listing[0], 1, listing.size(), expected));
    fclose(expected);
    EXPECT_EQ(run.out, listing);
    EXPECT_NE(run.out.find("start point: (0.000000, -1.700000, 0.000000)\n"), std::string::npos);
}

TEST(MapCheck, HelpAndBadArguments) {
    ToolRun run = runCheck({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("usage: roomwalk-mapcheck [--list] [MAP|HOUSE_DIR]"), std::string::npos);
    EXPECT_NE(run.out.find("exit status 2"), std::string::npos);

    for (const char* bad : {"--bogus", "second-map.txt"}) {
        run = runCheck({"first-map.txt", bad});
        EXPECT_EQ(run.status, 2) << bad;
        EXPECT_EQ(run.err, std::string("roomwalk-mapcheck: error: unexpected argument ") + bad +
                               " (try --help)\n");
    }
}

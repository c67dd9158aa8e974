// Hostile files for the two readers: whatever the bytes, each read ends in a
// clear outcome with one report, and never touches memory it does not own
// (the sanitizer build runs these too). Inputs that fuzzing found to break a
// reader are replayed from fuzz/regressions/ by the fuzz.replay_* tests.
#include "bitmap.h"
#include "map.h"
#include "test_support.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// --- maps -------------------------------------------------------------------

struct MapRead {
    Map* map;
    std::string errors;
};

MapRead readMapAt(const std::string& path) {
    testing::internal::CaptureStderr();
    Map* map = readMap(path.c_str());
    return {map, testing::internal::GetCapturedStderr()};
}

const std::string fullMap = "# hall\n"
                            "0 -3 0 0 0\n"
                            "NUM TEXTURES = 1\n"
                            "wall.bmp\n"
                            "NUM SURFACES = 2\n"
                            "TEXTURE = 0\n"
                            "-5 0 -5\n-5 0 5\n5 0 5\n5 0 -5\n"
                            "COLOR = 0.3 0.5 0.8\n"
                            "SPECULAR = 0.5 0.5 0.5\n"
                            "EMISSION = 0 0 0.1\n"
                            "SHININESS = 20\n"
                            "-5 4 -5\n-5 0 -5\n5 0 -5\n5 4 -5\n";

TEST(HostileMap, EveryCutBeforeTheLastLineIsRefusedWithOneError) {
    const size_t lastLine = fullMap.rfind('\n', fullMap.size() - 2) + 1;
    for (size_t length = 0; length < fullMap.size(); length++) {
        SCOPED_TRACE("first " + std::to_string(length) + " bytes");
        MapRead result = readMapAt(writeTempFile("cut.txt", fullMap.substr(0, length)));
        if (length < lastLine) {
            EXPECT_EQ(result.map, nullptr);
            EXPECT_EQ(result.errors.rfind("error in ", 0), 0u) << result.errors;
            EXPECT_EQ(result.errors.find("error in ", 1), std::string::npos) << result.errors;
        } else if (result.map) {
            // Within the last corner line the cut decides between a shorter
            // number and a missing one; either way nothing else changes.
            EXPECT_EQ(result.map->numSurfaces, 2);
            EXPECT_EQ(result.errors, "");
        }
    }
    MapRead whole = readMapAt(writeTempFile("cut.txt", fullMap));
    ASSERT_NE(whole.map, nullptr);
    EXPECT_EQ(whole.map->numSurfaces, 2);
    EXPECT_STREQ(textureName(whole.map, 0), "wall.bmp");
}

struct BinaryCase {
    const char* what;
    std::string bytes;
    const char* message; // after "error in PATH on line 1\n"
};

std::string pseudoRandomBytes(size_t count) {
    std::string bytes;
    uint32_t state = 12345;
    for (size_t i = 0; i < count; i++) {
        state = state * 1103515245u + 12345u;
        bytes += (char)(state >> 24);
    }
    return bytes;
}

TEST(HostileMap, BinaryFilesFailOnTheirFirstLine) {
    const BinaryCase cases[] = {
        {"a BMP image", std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0", 14) + std::string(44, '\x01'),
         "Expected five numbers: x y z azimuth angle\n"},
        {"NUL bytes", std::string(300, '\0'), "Expected five numbers: x y z azimuth angle\n"},
        {"0xFF bytes", std::string(600, '\xff'), "Expected five numbers: x y z azimuth angle\n"},
        {"pseudo-random bytes", "x" + pseudoRandomBytes(4000),
         "Expected five numbers: x y z azimuth angle\n"},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = writeTempFile("binary.txt", c.bytes);
        MapRead result = readMapAt(path);
        EXPECT_EQ(result.map, nullptr);
        EXPECT_EQ(result.errors, "error in " + path + " on line 1\n" + c.message);
    }
}

TEST(HostileMap, NulBytesCutNamesButNotLines) {
    // fgets reads past a NUL, so a line still ends at its newline and the
    // lines after it stay in step; the name is only the text before the NUL,
    // less its last character.
    const char text[] = "0 0 0 0 0\nNUM TEXTURES = 2\nab\0c.bmp\n\0\nNUM SURFACES = 0\n";
    MapRead result = readMapAt(writeTempFile("nul.txt", std::string(text, sizeof text - 1)));
    ASSERT_NE(result.map, nullptr);
    EXPECT_EQ(result.map->numTextures, 2);
    EXPECT_STREQ(textureName(result.map, 0), "a");
    EXPECT_STREQ(textureName(result.map, 1), "");
    EXPECT_EQ(result.map->numSurfaces, 0);
}

TEST(HostileMap, DirectoryIsRefusedOnItsFirstLine) {
    // Linux opens a directory for reading; the first read then fails, which
    // the reader sees as an empty file.
    std::string dir = tempDir() + "/map-folder";
    mkdir(dir.c_str(), 0755);
    MapRead result = readMapAt(dir);
    EXPECT_EQ(result.map, nullptr);
    EXPECT_EQ(result.errors,
              "error in " + dir + " on line 1\nExpected five numbers: x y z azimuth angle\n");
}

TEST(HostileMap, PathsThatCannotBeOpenedAreNullWithoutMessage) {
    std::string file = writeTempFile("plain.txt", "0 0 0 0 0\n");
    std::string dangling = tempDir() + "/dangling.txt";
    unlink(dangling.c_str());
    ASSERT_EQ(symlink("/nonexistent/house.txt", dangling.c_str()), 0);
    for (const std::string& path : {file + "/house.txt", dangling, std::string("")}) {
        SCOPED_TRACE(path);
        MapRead result = readMapAt(path);
        EXPECT_EQ(result.map, nullptr);
        EXPECT_EQ(result.errors, "");
    }
}

TEST(HostileMap, UnreadableFileIsNullWithoutMessage) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads files whatever their permissions";
    }
    std::string path = writeTempFile("locked.txt", "0 0 0 0 0\nNUM TEXTURES = 0\n");
    chmod(path.c_str(), 0);
    MapRead result = readMapAt(path);
    EXPECT_EQ(result.map, nullptr);
    EXPECT_EQ(result.errors, "");
}

// --- BMP files --------------------------------------------------------------

void putLE(std::string& bytes, size_t at, int64_t value, int size) {
    for (int i = 0; i < size; i++) {
        bytes[at + i] = (char)((uint64_t)value >> (8 * i));
    }
}

// A BMP of the subset the reader takes: the two headers and padded rows.
std::string bmpFile(int32_t width, int32_t height, int16_t bits = 24,
                    size_t pixelBytes = SIZE_MAX) {
    std::string bytes(54, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLE(bytes, 10, 54, 4);
    putLE(bytes, 14, 40, 4);
    putLE(bytes, 18, width, 4);
    putLE(bytes, 22, height, 4);
    putLE(bytes, 26, 1, 2);
    putLE(bytes, 28, bits, 2);
    if (pixelBytes == SIZE_MAX) {
        pixelBytes = (size_t)height * (size_t)((3 * width + 3) & ~3);
    }
    for (size_t i = 0; i < pixelBytes; i++) {
        bytes += (char)(i * 7 + 1);
    }
    putLE(bytes, 2, (int64_t)bytes.size(), 4);
    return bytes;
}

struct BitmapLoad {
    BitmapStatus status;
    bool empty;
    std::string errors;
};

BitmapLoad loadBitmapAt(const std::string& path) {
    testing::internal::CaptureStderr();
    Bitmap bitmap(path.c_str());
    std::string errors = testing::internal::GetCapturedStderr();
    bool empty = !bitmap.getData() && bitmap.getWidth() == 0 && bitmap.getHeight() == 0;
    return {bitmap.getStatus(), empty, errors};
}

std::string notValid(const std::string& path) {
    return "Not a valid 24-bit bitmap file: " + path + ".\n";
}

struct HeaderCase {
    const char* what;
    std::string bytes;
};

TEST(HostileBitmap, HeadersOutsideTheSubsetAreBadFormat) {
    const HeaderCase cases[] = {
        {"empty file", ""},
        {"one byte", "B"},
        {"text file", "0 -3 0 0 0\nNUM TEXTURES = 0\nNUM SURFACES = 0\n"},
        {"PNG signature", "\x89PNG\r\n\x1a\n" + bmpFile(1, 1).substr(8)},
        {"BA signature", "BA" + bmpFile(1, 1).substr(2)},
        {"lower-case bm", "bm" + bmpFile(1, 1).substr(2)},
        {"1 bit", bmpFile(1, 1, 1)},
        {"4 bits", bmpFile(1, 1, 4)},
        {"8 bits", bmpFile(1, 1, 8)},
        {"16 bits", bmpFile(1, 1, 16)},
        {"32 bits", bmpFile(1, 1, 32)},
        {"0 bits", bmpFile(1, 1, 0)},
        {"-24 bits", bmpFile(1, 1, -24)},
        {"width 0", bmpFile(0, 1, 24, 4)},
        {"height 0", bmpFile(1, 0, 24, 4)},
        {"width 100001", bmpFile(100001, 1, 24, 0)},
        {"height 100001", bmpFile(1, 100001, 24, 0)},
        {"negative width", bmpFile(-1, 1, 24, 4)},
        {"negative (top-down) height", bmpFile(1, -1, 24, 4)},
        {"most negative width", bmpFile(INT32_MIN, 1, 24, 4)},
        {"most negative height", bmpFile(1, INT32_MIN, 24, 4)},
        {"largest width and height", bmpFile(INT32_MAX, INT32_MAX, 24, 0)},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = writeTempFile("header.bmp", c.bytes);
        BitmapLoad load = loadBitmapAt(path);
        EXPECT_EQ(load.status, BadFormat);
        EXPECT_TRUE(load.empty);
        EXPECT_EQ(load.errors, notValid(path));
    }
}

TEST(HostileBitmap, EveryCutIsBadFormatInTheHeadersAndTruncatedInThePixels) {
    // 3 x 2 pixels: rows of 9 pixel bytes and 3 pad bytes, 78 bytes in all.
    const std::string whole = bmpFile(3, 2);
    ASSERT_EQ(whole.size(), 78u);
    for (size_t length = 0; length < whole.size(); length++) {
        SCOPED_TRACE("first " + std::to_string(length) + " bytes");
        std::string path = writeTempFile("cut.bmp", whole.substr(0, length));
        BitmapLoad load = loadBitmapAt(path);
        EXPECT_TRUE(load.empty);
        if (length < 54) {
            EXPECT_EQ(load.status, BadFormat);
            EXPECT_EQ(load.errors, notValid(path));
        } else {
            EXPECT_EQ(load.status, Truncated);
            EXPECT_EQ(load.errors, "Premature end of file: " + path + ".\n");
        }
    }
}

TEST(HostileBitmap, TrailingBytesAreIgnored) {
    const std::string whole = bmpFile(3, 2);
    std::string path = writeTempFile("trailing.bmp", whole + std::string(1000, '\xee'));
    testing::internal::CaptureStderr();
    Bitmap bitmap(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_NE(bitmap.getData(), nullptr);
    EXPECT_EQ(bitmap.getWidth(), 3);
    EXPECT_EQ(bitmap.getHeight(), 2);
    // Row 1, pixel 2, is file bytes 54 + 12 + 6 to 8, stored as blue, green, red.
    const uint8_t* pixel = bitmap.getData() + 12 + 6;
    EXPECT_EQ(pixel[0], (uint8_t)whole[54 + 12 + 8]);
    EXPECT_EQ(pixel[2], (uint8_t)whole[54 + 12 + 6]);
}

// AddressSanitizer writes the shadow of every freed byte, a gigabyte for
// these buffers, so only the plain build can measure what the reader touches.
#if defined(__SANITIZE_ADDRESS__)
const bool addressSanitizer = true;
#elif defined(__has_feature)
const bool addressSanitizer = __has_feature(address_sanitizer);
#else
const bool addressSanitizer = false;
#endif

long residentPeakKb() {
    FILE* status = fopen("/proc/self/status", "r");
    long peak = -1;
    char line[256];
    while (status && fgets(line, sizeof line, status)) {
        sscanf(line, "VmHWM: %ld kB", &peak);
    }
    if (status) {
        fclose(status);
    }
    return peak;
}

TEST(HostileBitmap, HugeHeadersWithoutPixelsTakeNoMemory) {
    // 50000 x 50000 asks for 7.5 GB and 100000 x 100000 for 30 GB: the
    // buffer may be reserved (or refused), but a file without the pixels must
    // not make it resident.
    const int32_t sides[] = {50000, 100000};
    for (int32_t side : sides) {
        SCOPED_TRACE(side);
        for (size_t pixelBytes : {(size_t)0, (size_t)5000}) {
            std::string path = writeTempFile("huge.bmp", bmpFile(side, side, 24, pixelBytes));
            long before = residentPeakKb();
            BitmapLoad load = loadBitmapAt(path);
            long grown = residentPeakKb() - before;
            EXPECT_TRUE(load.empty);
            if (load.status == OutOfMemory) {
                std::string size = std::to_string(side);
                EXPECT_EQ(load.errors, "Unable to allocate memory for " + size + " x " + size +
                                           " bitmap: " + path + ".\n");
            } else {
                EXPECT_EQ(load.status, Truncated);
                EXPECT_EQ(load.errors, "Premature end of file: " + path + ".\n");
            }
            if (!addressSanitizer) {
                EXPECT_LT(grown, 64 * 1024) << "kB made resident";
            }
        }
    }
}

TEST(HostileBitmap, FilesThatCannotBeReadAsImages) {
    std::string dir = tempDir() + "/texture-folder.bmp";
    mkdir(dir.c_str(), 0755);
    std::string file = writeTempFile("plain.bmp", bmpFile(1, 1));
    // A directory opens on Linux but yields no bytes, so its signature fails.
    BitmapLoad folder = loadBitmapAt(dir);
    EXPECT_EQ(folder.status, BadFormat);
    EXPECT_TRUE(folder.empty);
    EXPECT_EQ(folder.errors, notValid(dir));
    for (const std::string& path : {tempDir() + "/missing.bmp", file + "/x.bmp", std::string("")}) {
        SCOPED_TRACE(path);
        BitmapLoad load = loadBitmapAt(path);
        EXPECT_EQ(load.status, OpenFailed);
        EXPECT_TRUE(load.empty);
        EXPECT_EQ(load.errors, "Unable to open file: " + path + "\n");
    }
}

TEST(HostileBitmap, UnreadableFileFailsToOpen) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root reads files whatever their permissions";
    }
    std::string path = writeTempFile("locked.bmp", bmpFile(1, 1));
    chmod(path.c_str(), 0);
    BitmapLoad load = loadBitmapAt(path);
    EXPECT_EQ(load.status, OpenFailed);
    EXPECT_EQ(load.errors, "Unable to open file: " + path + "\n");
}

} // namespace

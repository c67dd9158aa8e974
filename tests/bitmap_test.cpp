#include "bitmap.h"
#include "bmp_fixture.h"
#include "test_support.h"

#include <cstdlib>
#include <dirent.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

// Stored rows of a width x height image: pixel bytes from a pattern and the
// pad bytes set to 0xEE, which the reader must turn into 0.
Bytes patternRows(int32_t width, int32_t height) {
    int32_t rowSize = (3 * width + 3) & ~3;
    Bytes rows((size_t)rowSize * height, 0xEE);
    for (int32_t r = 0; r < height; r++) {
        for (int32_t i = 0; i < 3 * width; i++) {
            rows[(size_t)r * rowSize + i] = (uint8_t)(r * 31 + i * 7 + 1);
        }
    }
    return rows;
}

int openFileCount() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (dir && readdir(dir)) {
        count++;
    }
    if (dir) {
        closedir(dir);
    }
    return count;
}

std::string loadCapturing(Bitmap& bitmap, const std::string& path, bool* result) {
    testing::internal::CaptureStderr();
    *result = bitmap.load(path.c_str());
    return testing::internal::GetCapturedStderr();
}

void expectEmpty(const Bitmap& bitmap) {
    EXPECT_EQ(bitmap.getData(), nullptr);
    EXPECT_EQ(bitmap.getWidth(), 0);
    EXPECT_EQ(bitmap.getHeight(), 0);
}

struct GoodCase {
    const char* name;
    std::string file;
    int32_t width;
    int32_t height;
    Bytes pixels; // the whole buffer
};

// A file whose rows start after gap (the rest of a longer information
// header, a colour table) at the offset its header gives.
std::string withGap(BmpFields header, const Bytes& gap, const Bytes& rows) {
    header.dataOffset = (uint32_t)(54 + gap.size());
    Bytes body = gap;
    body.insert(body.end(), rows.begin(), rows.end());
    return bmpFile(header, body);
}

BmpFields withInfoSize(BmpFields header, uint32_t infoSize) {
    header.infoSize = infoSize;
    return header;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(BitmapTest, ReadsImagesAsRedGreenBlueRowsInFileOrder) {
    // 2 x 2: two pixels and two pad bytes per row, every byte different.
    const Bytes rows2x2 = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
    const Bytes pixels2x2 = {3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0};
    BmpFields colourTable = sized(2, 2);
    colourTable.coloursUsed = 2;
    const Bytes twoColours = {0x10, 0x20, 0x30, 0, 0x40, 0x50, 0x60, 0};
    BmpFields offsetInHeader = sized(2, 2);
    offsetInHeader.dataOffset = 26;
    BmpFields offsetZero = sized(2, 2);
    offsetZero.dataOffset = 0;
    const GoodCase cases[] = {
        {"1x1, blue 10 green 20 red 30",
         bmpFile(sized(1, 1), {10, 20, 30, 0xEE}),
         1,
         1,
         {30, 20, 10, 0}},
        {"width 1, one pad byte",
         bmpFile(sized(1, 2), {1, 2, 3, 0xEE, 4, 5, 6, 0xEE}),
         1,
         2,
         {3, 2, 1, 0, 6, 5, 4, 0}},
        {"width 2, two pad bytes", bmpFile(sized(2, 2), rows2x2), 2, 2, pixels2x2},
        {"width 3, three pad bytes",
         bmpFile(sized(3, 1), {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE}),
         3,
         1,
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}},
        {"width 4, no pad",
         bmpFile(sized(4, 1), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         4,
         1,
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
        {"width 5, one pad byte",
         bmpFile(sized(5, 1), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0xEE}),
         5,
         1,
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 0}},
        {"trailing bytes ignored",
         bmpFile(sized(1, 1), {10, 20, 30, 0, 99, 99, 99, 99, 99}),
         1,
         1,
         {30, 20, 10, 0}},
        {"V4 header (108 bytes), rows at 122",
         withGap(withInfoSize(sized(2, 2), 108), infoHeaderTail(108), rows2x2), 2, 2, pixels2x2},
        {"V5 header (124 bytes), rows at 138",
         withGap(withInfoSize(sized(2, 2), 124), infoHeaderTail(124), rows2x2), 2, 2, pixels2x2},
        {"colour table of two entries, rows at 62", withGap(colourTable, twoColours, rows2x2), 2, 2,
         pixels2x2},
        {"V5 header and a colour table, rows at 146",
         withGap(withInfoSize(colourTable, 124), concat(infoHeaderTail(124), twoColours), rows2x2),
         2, 2, pixels2x2},
        {"offset 26, inside the headers: read from 54", bmpFile(offsetInHeader, rows2x2), 2, 2,
         pixels2x2},
        {"offset 0: read from 54", bmpFile(offsetZero, rows2x2), 2, 2, pixels2x2},
    };
    for (const GoodCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = writeTempFile("good.bmp", c.file);
        Bitmap bitmap(path.c_str());
        bool result = false;
        int filesBefore = openFileCount();
        EXPECT_EQ(loadCapturing(bitmap, path, &result), "");
        EXPECT_EQ(openFileCount(), filesBefore);
        EXPECT_TRUE(result);
        EXPECT_EQ(bitmap.getStatus(), Ok);
        EXPECT_EQ(bitmap.getWidth(), c.width);
        EXPECT_EQ(bitmap.getHeight(), c.height);
        EXPECT_EQ(bitmap.rowSize() * c.height, (int32_t)c.pixels.size());
        ASSERT_NE(bitmap.getData(), nullptr);
        EXPECT_EQ(Bytes(bitmap.getData(), bitmap.getData() + c.pixels.size()), c.pixels);
    }
}

// A picture of 5 x 3 pixels (odd rows, so the rows are padded), every
// byte different; grey when asked, since ImageMagick writes grey pictures
// with another header.
struct Picture {
    int32_t width = 5, height = 3;
    bool grey = false;
    uint8_t channel(int32_t x, int32_t y, int c) const {
        if (grey) {
            c = 0;
        }
        return (uint8_t)(x * 50 + y * 80 + c * 20 + 1);
    }
    // PPM rows run from the top of the picture down.
    std::string ppm() const {
        std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        for (int32_t y = 0; y < height; y++) {
            for (int32_t x = 0; x < width; x++) {
                for (int c = 0; c < 3; c++) {
                    out += (char)channel(x, y, c);
                }
            }
        }
        return out;
    }
    // The reader's buffer: the bottom row first, padded with zeros.
    Bytes buffer() const {
        int32_t rowSize = (3 * width + 3) & ~3;
        Bytes out((size_t)rowSize * height, 0);
        for (int32_t r = 0; r < height; r++) {
            for (int32_t x = 0; x < width; x++) {
                for (int c = 0; c < 3; c++) {
                    out[(size_t)r * rowSize + 3 * x + c] = channel(x, height - 1 - r, c);
                }
            }
        }
        return out;
    }
};

uint32_t fieldAt(const std::string& file, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; i--) {
        value = value << 8 | (uint8_t)file.at(at + i);
    }
    return value;
}

// Files as a user makes them, with the real ImageMagick: its plain default
// (a V5 header, rows at 138), grey pictures (V4, rows at 122), BMP3 (the
// 40-byte header) and the command the map checker recommends for files with
// an alpha channel.
TEST(BitmapTest, ReadsWhatImageMagickWrites) {
    struct Case {
        const char* name;
        bool grey;
        const char* source; // the picture is written as in.ppm; in.png is made from it
        const char* arguments;
        uint32_t infoSize;
    };
    const Case cases[] = {
        {"convert in.ppm out.bmp", false, "in.ppm", "", 124},
        {"convert in.ppm BMP3:out.bmp", false, "in.ppm", "BMP3:", 40},
        {"grey: convert in.ppm -colorspace gray out.bmp", true, "in.ppm", "-colorspace gray ", 108},
        {"grey: convert in.ppm BMP3:out.bmp", true, "in.ppm", "BMP3:", 40},
        {"PNG with alpha, flattened to 24 bits", false, "in.png",
         "-alpha off -type TrueColor BMP3:", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture;
        picture.grey = c.grey;
        std::string ppm = writeTempFile("convert/in.ppm", picture.ppm());
        std::string folder = tempDir() + "/convert";
        std::string command = "cd '" + folder +
                              "' && rm -f out.bmp && convert in.ppm -alpha on in.png && convert " +
                              c.source + " " + c.arguments + "out.bmp";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::string path = folder + "/out.bmp";
        std::string file = readWholeFile(path);
        ASSERT_GE(file.size(), 54u);
        EXPECT_EQ(fieldAt(file, 14), c.infoSize);
        EXPECT_EQ(fieldAt(file, 10), 14 + c.infoSize);
        testing::internal::CaptureStderr();
        Bitmap bitmap(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_NE(bitmap.getData(), nullptr);
        EXPECT_EQ(bitmap.getWidth(), picture.width);
        EXPECT_EQ(bitmap.getHeight(), picture.height);
        Bytes expected = picture.buffer();
        EXPECT_EQ(Bytes(bitmap.getData(), bitmap.getData() + expected.size()), expected);
    }
}

TEST(BitmapTest, AcceptsSidesOfOneHundredThousand) {
    const int32_t sides[][2] = {{100000, 1}, {1, 100000}};
    for (const auto& side : sides) {
        int32_t width = side[0];
        int32_t height = side[1];
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        Bytes rows = patternRows(width, height);
        std::string path = writeTempFile("large.bmp", bmpFile(sized(width, height), rows));
        Bitmap bitmap(path.c_str());
        ASSERT_NE(bitmap.getData(), nullptr);
        EXPECT_EQ(bitmap.getWidth(), width);
        EXPECT_EQ(bitmap.getHeight(), height);
        int32_t rowSize = bitmap.rowSize();
        const uint8_t* last = bitmap.getData() + (size_t)(height - 1) * rowSize;
        size_t lastPixel = (size_t)(height - 1) * rowSize + 3 * (width - 1);
        EXPECT_EQ(last[3 * (width - 1)], rows[lastPixel + 2]);
        EXPECT_EQ(last[3 * (width - 1) + 2], rows[lastPixel]);
        for (int32_t i = 3 * width; i < rowSize; i++) {
            EXPECT_EQ(last[i], 0);
        }
    }
}

struct BadCase {
    const char* name;
    std::optional<std::string> file; // none: the file does not exist
    const char* message;
    BitmapStatus status;
};

const char* const notValid = "Not a valid 24-bit bitmap file: %s.\n";
const char* const premature = "Premature end of file: %s.\n";

BmpFields withSignature(const char* signature) {
    BmpFields header;
    header.signature = signature;
    return header;
}

BmpFields withBitCount(int16_t bitCount) {
    BmpFields header;
    header.bitCount = bitCount;
    return header;
}

std::string formatMessage(const char* format, const std::string& path) {
    char text[512];
    snprintf(text, sizeof text, format, path.c_str());
    return text;
}

TEST(BitmapTest, RefusesBadFilesWithOneMessageAndEmptiesTheImage) {
    const Bytes onePixel = {10, 20, 30, 0};
    const std::string header = bmpFile(sized(1, 1));
    BmpFields pastTheEnd = sized(1, 1);
    pastTheEnd.dataOffset = 59;
    BmpFields lastOffset = sized(1, 1);
    lastOffset.dataOffset = UINT32_MAX;
    BmpFields v5 = withInfoSize(sized(1, 1), 124);
    v5.dataOffset = 138;
    const Bytes v5Tail = infoHeaderTail(124);
    const BadCase cases[] = {
        {"missing file", std::nullopt, "Unable to open file: %s\n", OpenFailed},
        {"signature BN", bmpFile(withSignature("BN"), onePixel), notValid, BadFormat},
        {"signature CM", bmpFile(withSignature("CM"), onePixel), notValid, BadFormat},
        {"signature MB", bmpFile(withSignature("MB"), onePixel), notValid, BadFormat},
        {"width 0", bmpFile(sized(0, 1), onePixel), notValid, BadFormat},
        {"height 0", bmpFile(sized(1, 0), onePixel), notValid, BadFormat},
        {"width -1", bmpFile(sized(-1, 1), onePixel), notValid, BadFormat},
        {"height -1, top-down", bmpFile(sized(1, -1), onePixel), notValid, BadFormat},
        {"width -2^31", bmpFile(sized(INT32_MIN, 1), onePixel), notValid, BadFormat},
        {"width 100001", bmpFile(sized(100001, 1), onePixel), notValid, BadFormat},
        {"height 100001", bmpFile(sized(1, 100001), onePixel), notValid, BadFormat},
        {"1 bit", bmpFile(withBitCount(1), onePixel), notValid, BadFormat},
        {"4 bits", bmpFile(withBitCount(4), onePixel), notValid, BadFormat},
        {"8 bits", bmpFile(withBitCount(8), onePixel), notValid, BadFormat},
        {"16 bits", bmpFile(withBitCount(16), onePixel), notValid, BadFormat},
        {"32 bits", bmpFile(withBitCount(32), onePixel), notValid, BadFormat},
        {"-24 bits", bmpFile(withBitCount(-24), onePixel), notValid, BadFormat},
        {"empty file", "", notValid, BadFormat},
        {"only BM", "BM", notValid, BadFormat},
        {"53-byte header", header.substr(0, 53), notValid, BadFormat},
        {"54 bytes, header only", header, premature, Truncated},
        {"57 bytes, last pad byte missing", header + std::string("\x0a\x14\x1e", 3), premature,
         Truncated},
        {"second row missing", bmpFile(sized(2, 2), Bytes(8, 1)), premature, Truncated},
        {"cut in a pixel", bmpFile(sized(2, 2), Bytes(13, 1)), premature, Truncated},
        {"V5 header, file ends before its offset",
         bmpFile(v5, Bytes(v5Tail.begin(), v5Tail.begin() + 40)), premature, Truncated},
        {"offset past the end, rows at 54", bmpFile(pastTheEnd, onePixel), premature, Truncated},
        {"offset 2^32 - 1", bmpFile(lastOffset, onePixel), premature, Truncated},
        {"V4 header, last row cut",
         withGap(withInfoSize(sized(1, 2), 108), infoHeaderTail(108), Bytes(7, 1)), premature,
         Truncated},
        // Allocates 7.5 GB but touches only what the file holds.
        {"50000 x 50000 claimed, 6 bytes held", bmpFile(sized(50000, 50000), Bytes(6, 1)),
         premature, Truncated},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = tempDir() + "/missing.bmp";
        if (c.file) {
            path = writeTempFile("bad.bmp", *c.file);
        }
        // A loaded image first, so that the failure has something to free.
        std::string good = writeTempFile("good.bmp", bmpFile(sized(1, 1), onePixel));
        Bitmap bitmap(good.c_str());
        ASSERT_NE(bitmap.getData(), nullptr);
        bool result = true;
        int filesBefore = openFileCount();
        EXPECT_EQ(loadCapturing(bitmap, path, &result), formatMessage(c.message, path));
        EXPECT_EQ(openFileCount(), filesBefore);
        EXPECT_FALSE(result);
        EXPECT_EQ(bitmap.getStatus(), c.status);
        expectEmpty(bitmap);
    }
}

TEST(BitmapTest, ConstructorReportsFailureThroughEmptyImage) {
    std::string path = tempDir() + "/nothing-here.bmp";
    testing::internal::CaptureStderr();
    Bitmap bitmap(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open file: " + path + "\n");
    EXPECT_EQ(bitmap.getStatus(), OpenFailed);
    expectEmpty(bitmap);
    bitmap.clear();
    EXPECT_EQ(bitmap.getStatus(), Ok);
    expectEmpty(bitmap);
}

// A read error counts as the end of the file: a folder opens but cannot be
// read, so its header is missing.
TEST(BitmapTest, FolderIsNotABitmap) {
    std::string path = tempDir();
    testing::internal::CaptureStderr();
    Bitmap bitmap(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), formatMessage(notValid, path));
    EXPECT_EQ(bitmap.getStatus(), BadFormat);
    expectEmpty(bitmap);
}

size_t requestedBytes = 0;

uint8_t* failingAllocation(size_t bytes) {
    requestedBytes = bytes;
    return nullptr;
}

struct FailingAllocator {
    uint8_t* (*saved)(size_t) = allocateBitmapBuffer;
    FailingAllocator() { allocateBitmapBuffer = failingAllocation; }
    ~FailingAllocator() { allocateBitmapBuffer = saved; }
};

TEST(BitmapTest, ReportsFailedAllocationHeightFirst) {
    struct Case {
        int32_t width;
        int32_t height;
        uint64_t bytes; // height x rowSize, beyond 32 bits at the limits
        const char* message;
    };
    const Case cases[] = {
        {400, 300, 300ull * 1200, "Unable to allocate memory for 300 x 400 bitmap: %s.\n"},
        {100000, 100000, 100000ull * 300000,
         "Unable to allocate memory for 100000 x 100000 bitmap: %s.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::string path = writeTempFile("huge.bmp", bmpFile(sized(c.width, c.height)));
        std::string good = writeTempFile("good.bmp", bmpFile(sized(1, 1), {10, 20, 30, 0}));
        Bitmap bitmap(good.c_str());
        ASSERT_NE(bitmap.getData(), nullptr);
        FailingAllocator failing;
        requestedBytes = 0;
        bool result = true;
        int filesBefore = openFileCount();
        EXPECT_EQ(loadCapturing(bitmap, path, &result), formatMessage(c.message, path));
        EXPECT_EQ(openFileCount(), filesBefore);
        EXPECT_EQ(requestedBytes, c.bytes);
        EXPECT_FALSE(result);
        EXPECT_EQ(bitmap.getStatus(), OutOfMemory);
        expectEmpty(bitmap);
    }
}

} // namespace

// The BMP format beside its reader: the writer, whose files Bitmap reads
// back byte for byte, and the headers judged with every reason.
#include "bitmap.h"
#include "bmp.h"
#include "bmp_fixture.h"
#include "test_support.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(BmpWriter, BitmapReadsBackWhatItWrites) {
    // Widths with 0 to 3 pad bytes per row, and a single pixel.
    const int sizes[][2] = {{1, 1}, {3, 2}, {4, 1}, {2, 3}, {5, 4}};
    for (const auto& size : sizes) {
        int32_t width = size[0], height = size[1];
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        int64_t rowSize = bmpRowSize(width);
        EXPECT_EQ(rowSize % 4, 0);
        EXPECT_LT(rowSize - 3 * width, 4);
        // Every pixel byte different; the pad bytes are 0, as Bitmap holds them.
        std::vector<uint8_t> rows(rowSize * height, 0);
        for (int32_t r = 0; r < height; r++) {
            for (int32_t i = 0; i < 3 * width; i++) {
                rows[r * rowSize + i] = (uint8_t)(r * 31 + i * 7 + 1);
            }
        }
        std::string path = tempDir() + "/written.bmp";
        ASSERT_EQ(writeBmp(path.c_str(), rows.data(), width, height), 0);
        Bitmap bitmap(path.c_str());
        ASSERT_NE(bitmap.getData(), nullptr);
        EXPECT_EQ(bitmap.getWidth(), width);
        EXPECT_EQ(bitmap.getHeight(), height);
        EXPECT_EQ(bitmap.rowSize(), rowSize);
        EXPECT_EQ(0, memcmp(bitmap.getData(), rows.data(), rows.size()));
    }
}

TEST(BmpWriter, SaysWhyAFileCannotBeWritten) {
    const uint8_t pixel[4] = {1, 2, 3, 0};
    EXPECT_EQ(writeBmp((tempDir() + "/no-such-folder/a.bmp").c_str(), pixel, 1, 1), ENOENT);
    EXPECT_EQ(writeBmp("/dev/full", pixel, 1, 1), ENOSPC);
}

// Every reason the reader refuses a header for, each reported, and a file
// refused exactly when there is one.
TEST(BmpHeader, EachReasonTheReaderRefusesAHeaderFor) {
    auto with = [](void (*change)(BmpFields*)) {
        BmpFields fields = sized(2, 2);
        change(&fields);
        return fields;
    };
    const Bytes rows(16, 0x7f);
    struct Case {
        const char* name;
        std::string file;
        unsigned faults;
    };
    const Case cases[] = {
        {"24 bits, 2 x 2", bmpFile(sized(2, 2), rows), 0},
        {"compressed, taken as raw", bmpFile(with([](BmpFields* f) { f->compression = 3; }), rows),
         0},
        {"offset inside the headers", bmpFile(with([](BmpFields* f) { f->dataOffset = 14; }), rows),
         0},
        {"PM", bmpFile(with([](BmpFields* f) { f->signature = "PM"; }), rows), BmpNotBmp},
        {"one byte", "B", BmpCutShort},
        {"cut in the header", bmpFile(sized(2, 2)).substr(0, 40), BmpCutShort},
        {"no pixels wide", bmpFile(sized(0, 2), rows), BmpBadWidth},
        {"too wide", bmpFile(sized(100001, 2), rows), BmpBadWidth},
        {"no pixels high", bmpFile(sized(2, 0), rows), BmpBadHeight},
        {"top-down", bmpFile(sized(2, -2), rows), BmpTopDown},
        {"32 bits", bmpFile(with([](BmpFields* f) { f->bitCount = 32; }), rows), BmpBitCount},
        {"32 bits, top-down, no width",
         bmpFile(with([](BmpFields* f) {
                     *f = sized(0, -2);
                     f->bitCount = 32;
                 }),
                 rows),
         BmpBitCount | BmpTopDown | BmpBadWidth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = writeTempFile("header.bmp", c.file);
        FILE* file = fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        BmpHeader header = readBmpHeader(file);
        fclose(file);
        EXPECT_EQ(header.faults, c.faults);
        Bitmap bitmap;
        BitmapRead result = bitmap.read(path.c_str());
        EXPECT_EQ(result.header.faults, c.faults);
        EXPECT_EQ(result.status == BadFormat, c.faults != 0);
        for (unsigned bit = 1; bit <= BmpBitCount; bit <<= 1) {
            if (c.faults & bit) {
                EXPECT_FALSE(bmpFaultText(header, (BmpFault)bit).empty());
            }
        }
    }
}

// The BMP writer against the BMP reader: what it writes, Bitmap reads back
// byte for byte, and a file it cannot write says why.
#include "bitmap.h"
#include "bmp.h"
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

// PNG made in memory from rows in either order, padded or not: what a PNG
// reader makes of it is the picture top row first, without the padding.
#include "png_encode.h"

#include <gtest/gtest.h>
#include <stb_image.h>

namespace {

TEST(EncodePng, RowsInEitherOrderReadBackTopFirst) {
    const int width = 3, height = 2;
    const struct {
        const char* description;
        int channels, stride;
        RowOrder order;
    } cases[] = {
        {"a BMP's rows: bottom first, padded to 4 bytes", 3, 12, RowOrder::BottomFirst},
        {"GL's picture with alpha, top first", 4, width * 4, RowOrder::TopFirst},
        {"top first with padding", 3, 16, RowOrder::TopFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // Every byte of the picture differs, padding 0xEE; row 0 is the top.
        std::vector<uint8_t> picture, held((size_t)(c.stride * height), 0xEE);
        for (int row = 0; row < height; row++) {
            int at = (c.order == RowOrder::TopFirst ? row : height - 1 - row) * c.stride;
            for (int i = 0; i < width * c.channels; i++) {
                uint8_t value = (uint8_t)(10 + row * 40 + i);
                picture.push_back(value);
                held[(size_t)(at + i)] = value;
            }
        }
        std::vector<uint8_t> png = {1, 2, 3}; // what was there goes
        ASSERT_TRUE(encodePng(held.data(), width, height, c.channels, c.stride, c.order, &png));
        int readWidth = 0, readHeight = 0, channels = 0;
        uint8_t* read = stbi_load_from_memory(png.data(), (int)png.size(), &readWidth, &readHeight,
                                              &channels, c.channels);
        ASSERT_NE(read, nullptr) << stbi_failure_reason();
        EXPECT_EQ(readWidth, width);
        EXPECT_EQ(readHeight, height);
        EXPECT_EQ(channels, c.channels);
        EXPECT_EQ(std::vector<uint8_t>(read, read + picture.size()), picture);
        stbi_image_free(read);
    }
}

} // namespace

// PNG files made in memory, for the tools that hand pictures on: the
// exporter's textures and the shot's pictures.
#pragma once

#include <cstdint>
#include <vector>

// Which row of the pixels comes first: a picture read back from GL or held
// as a PNG is top first, a BMP's rows bottom first.
enum class RowOrder { TopFirst, BottomFirst };

// The PNG of width x height pixels of `channels` bytes each (3: red, green,
// blue; 4: with alpha), each row `stride` bytes after the one before it in
// memory; false, with png empty, when there is no memory for it.
bool encodePng(const uint8_t* pixels, int width, int height, int channels, int stride,
               RowOrder order, std::vector<uint8_t>* png);

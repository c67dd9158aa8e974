// The 24-bit BMP files of the programs, beside their reader (Bitmap): the
// length of a stored row and the writer.
#pragma once

#include <cstdint>

// Bytes in one stored row: three per pixel, padded to a multiple of 4.
int64_t bmpRowSize(int64_t width);

// Writes rows of red, green, blue bytes, bottom row first, each
// bmpRowSize(width) bytes long (the layout Bitmap holds) as an uncompressed
// 24-bit file with the plain 54-byte header. Returns 0, or the errno of the
// first failure.
int writeBmp(const char* path, const uint8_t* rows, int32_t width, int32_t height);

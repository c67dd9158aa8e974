// The 24-bit BMP files of the programs, beside their reader (Bitmap): the
// headers as the reader judges them, the length of a stored row and the
// writer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Each reason the reader refuses a file on its headers; a file may have
// several.
enum BmpFault : unsigned {
    BmpNotBmp = 1,    // it does not start with "BM"
    BmpCutShort = 2,  // it ends inside the 54 bytes of the two headers
    BmpBadWidth = 4,  // outside 1 to 100000
    BmpBadHeight = 8, // 0 or above 100000
    BmpTopDown = 16,  // a negative height: the rows run from the top
    BmpBitCount = 32, // other than 24 bits per pixel
};

// The fields of the two headers that decide how the file reads. The reader
// takes compression and the pixel-data offset as they come: a compressed
// file's bytes are drawn as raw pixels, and rows never start before byte 54.
struct BmpHeader {
    uint32_t dataOffset = 0;
    int32_t width = 0;
    int32_t height = 0;
    int16_t bitCount = 0;
    uint32_t compression = 0;
    unsigned faults = 0; // BmpFault bits; 0 for a header the reader takes
};

// Reads the 54 bytes of the headers from where the file stands and judges
// them as the reader does.
BmpHeader readBmpHeader(FILE* file);
// One fault of a header in words a modeller understands: what the file
// holds and what the programs read.
std::string bmpFaultText(const BmpHeader& header, BmpFault fault);

// Bytes in one stored row: three per pixel, padded to a multiple of 4.
int64_t bmpRowSize(int64_t width);

// Writes rows of red, green, blue bytes, bottom row first, each
// bmpRowSize(width) bytes long (the layout Bitmap holds) as an uncompressed
// 24-bit file with the plain 54-byte header. Returns 0, or the errno of the
// first failure.
int writeBmp(const char* path, const uint8_t* rows, int32_t width, int32_t height);

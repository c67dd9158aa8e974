#include "bmp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        at[i] = (uint8_t)(value >> (8 * i));
    }
}

// Each write of a file, keeping the errno of its first failure.
struct Output {
    FILE* file;
    int error;
};

void put(Output* out, const void* bytes, size_t size) {
    if (!out->error && fwrite(bytes, 1, size, out->file) != size) {
        out->error = errno ? errno : EIO;
    }
}

void writeHeader(Output* out, int32_t width, int32_t height, int64_t pixelBytes) {
    uint8_t header[54] = {'B', 'M'};
    put32(header + 2, (uint32_t)(54 + pixelBytes));
    put32(header + 10, 54);
    put32(header + 14, 40);
    put32(header + 18, (uint32_t)width);
    put32(header + 22, (uint32_t)height); // positive: bottom row first
    header[26] = 1;                       // one colour plane
    header[28] = 24;                      // bits per pixel, no compression
    put32(header + 34, (uint32_t)pixelBytes);
    put32(header + 38, 2835); // 72 dots per inch
    put32(header + 42, 2835);
    put(out, header, sizeof header);
}

} // namespace

int64_t bmpRowSize(int64_t width) {
    return (3 * width + 3) & ~(int64_t)3;
}

int writeBmp(const char* path, const uint8_t* rows, int32_t width, int32_t height) {
    int64_t rowSize = bmpRowSize(width);
    std::unique_ptr<uint8_t, decltype(&free)> row((uint8_t*)calloc((size_t)rowSize, 1), free);
    if (!row) {
        return ENOMEM;
    }
    FILE* file = fopen(path, "wb");
    if (!file) {
        return errno;
    }
    Output out = {file, 0};
    writeHeader(&out, width, height, rowSize * height);
    for (int32_t j = 0; j < height; j++) {
        const uint8_t* from = rows + j * rowSize;
        for (int32_t i = 0; i < width; i++) { // the file holds blue, green, red
            row.get()[i * 3] = from[i * 3 + 2];
            row.get()[i * 3 + 1] = from[i * 3 + 1];
            row.get()[i * 3 + 2] = from[i * 3];
        }
        put(&out, row.get(), (size_t)rowSize);
    }
    if (fclose(file) != 0 && !out.error) {
        out.error = errno;
    }
    return out.error;
}

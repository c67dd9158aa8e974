#include "bmp.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

uint32_t fieldAt(const uint8_t* header, int at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; i--) {
        value = value << 8 | header[at + i];
    }
    return value;
}

unsigned judge(const BmpHeader& header) {
    unsigned faults = 0;
    if (header.width < 1 || header.width > 100000) {
        faults |= BmpBadWidth;
    }
    if (header.height < 0) {
        faults |= BmpTopDown;
    } else if (header.height < 1 || header.height > 100000) {
        faults |= BmpBadHeight;
    }
    if (header.bitCount != 24) {
        faults |= BmpBitCount;
    }
    return faults;
}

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

BmpHeader readBmpHeader(FILE* file) {
    BmpHeader header;
    uint8_t bytes[54];
    size_t got = fread(bytes, 1, sizeof bytes, file);
    if (got < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        header.faults = got < 2 ? BmpCutShort : BmpNotBmp;
        return header;
    }
    if (got < sizeof bytes) {
        header.faults = BmpCutShort;
        return header;
    }
    header.dataOffset = fieldAt(bytes, 10, 4);
    header.width = (int32_t)fieldAt(bytes, 18, 4);
    header.height = (int32_t)fieldAt(bytes, 22, 4);
    header.bitCount = (int16_t)fieldAt(bytes, 28, 2);
    header.compression = fieldAt(bytes, 30, 4);
    header.faults = judge(header);
    return header;
}

std::string bmpFaultText(const BmpHeader& header, BmpFault fault) {
    char text[160];
    switch (fault) {
    case BmpNotBmp:
        return "not a BMP file: it does not start with BM";
    case BmpCutShort:
        return "the file ends inside its 54-byte headers";
    case BmpBadWidth:
        snprintf(text, sizeof text, "%d pixels wide; the programs read 1 to 100000",
                 (int)header.width);
        return text;
    case BmpBadHeight:
        snprintf(text, sizeof text, "%d pixels high; the programs read 1 to 100000",
                 (int)header.height);
        return text;
    case BmpTopDown:
        return "the rows run top-down (negative height); the programs read bottom-up files only";
    case BmpBitCount:
        snprintf(text, sizeof text, "%d bits per pixel; the programs read 24-bit files only",
                 (int)header.bitCount);
        return text;
    }
    return "";
}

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

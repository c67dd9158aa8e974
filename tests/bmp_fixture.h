// BMP files made in code, so each test shows the bytes it is about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The two headers of a BMP file, 54 bytes; every field can be set wrong.
struct BmpHeader {
    std::string signature = "BM";
    int32_t width = 1;
    int32_t height = 1;
    int16_t bitCount = 24;
    uint32_t dataOffset = 54;
    uint32_t infoSize = 40;
};

inline void putLE(std::string& out, uint32_t value, int size) {
    for (int i = 0; i < size; i++) {
        out += (char)(value >> (8 * i) & 0xFF);
    }
}

inline BmpHeader sized(int32_t width, int32_t height) {
    BmpHeader header;
    header.width = width;
    header.height = height;
    return header;
}

// The header followed by body, the stored rows (blue, green, red, padded).
inline std::string bmpFile(const BmpHeader& header, const Bytes& body = {}) {
    std::string out = header.signature;
    putLE(out, (uint32_t)(54 + body.size()), 4); // file size
    putLE(out, 0, 4);                            // reserved
    putLE(out, header.dataOffset, 4);
    putLE(out, header.infoSize, 4);
    putLE(out, (uint32_t)header.width, 4);
    putLE(out, (uint32_t)header.height, 4);
    putLE(out, 1, 2); // planes
    putLE(out, (uint32_t)(uint16_t)header.bitCount, 2);
    putLE(out, 0, 4);    // compression
    putLE(out, 0, 4);    // image size
    putLE(out, 2835, 4); // resolution, 72 dpi
    putLE(out, 2835, 4);
    putLE(out, 0, 4); // colours used
    putLE(out, 0, 4); // important colours
    out.append(body.begin(), body.end());
    return out;
}

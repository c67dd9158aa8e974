// BMP files made in code, so each test shows the bytes it is about.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The two headers of a BMP file, 54 bytes; every field can be set wrong.
struct BmpFields {
    std::string signature = "BM";
    int32_t width = 1;
    int32_t height = 1;
    int16_t bitCount = 24;
    uint32_t dataOffset = 54;
    uint32_t infoSize = 40;
    uint32_t coloursUsed = 0;
    uint32_t compression = 0;
};

inline void putLE(std::string& out, uint32_t value, int size) {
    for (int i = 0; i < size; i++) {
        out += (char)(value >> (8 * i) & 0xFF);
    }
}

inline BmpFields sized(int32_t width, int32_t height) {
    BmpFields header;
    header.width = width;
    header.height = height;
    return header;
}

// The header followed by body, the stored rows (blue, green, red, padded).
inline std::string bmpFile(const BmpFields& header, const Bytes& body = {}) {
    std::string out = header.signature;
    putLE(out, (uint32_t)(54 + body.size()), 4); // file size
    putLE(out, 0, 4);                            // reserved
    putLE(out, header.dataOffset, 4);
    putLE(out, header.infoSize, 4);
    putLE(out, (uint32_t)header.width, 4);
    putLE(out, (uint32_t)header.height, 4);
    putLE(out, 1, 2); // planes
    putLE(out, (uint32_t)(uint16_t)header.bitCount, 2);
    putLE(out, header.compression, 4);
    putLE(out, 0, 4);    // image size
    putLE(out, 2835, 4); // resolution, 72 dpi
    putLE(out, 2835, 4);
    putLE(out, header.coloursUsed, 4);
    putLE(out, 0, 4); // important colours
    out.append(body.begin(), body.end());
    return out;
}

// What a V4 (108-byte) or V5 (124-byte) information header holds after its
// first 40 bytes, as ImageMagick and GIMP write it for a 24-bit image: the
// colour masks, the sRGB colour space tag, its end points and gammas, and in
// V5 the rendering intent and an empty profile. None of it is zero where
// the writers put values, so rows read from the wrong place show.
inline Bytes infoHeaderTail(uint32_t infoSize) {
    std::string out;
    putLE(out, 0x00FF0000, 4); // red, green, blue, alpha masks
    putLE(out, 0x0000FF00, 4);
    putLE(out, 0x000000FF, 4);
    putLE(out, 0xFF000000, 4);
    putLE(out, 0x73524742, 4); // "BGRs"
    const uint32_t endPoints[9] = {0x28F5C28F, 0x147AE147, 0x01EB851E, 0x13333333, 0x26666666,
                                   0x0A3D70A3, 0x0A3D70A3, 0x03D70A3D, 0x3C28F5C2};
    for (uint32_t value : endPoints) {
        putLE(out, value, 4); // 2.30 fixed point, x y z of red, green, blue
    }
    putLE(out, 0x00023333, 4); // gammas, 16.16
    putLE(out, 0x00023333, 4);
    putLE(out, 0x00023333, 4);
    if (infoSize >= 124) {
        putLE(out, 4, 4); // intent: pictures
        putLE(out, 0, 4); // profile data, profile size, reserved
        putLE(out, 0, 4);
        putLE(out, 0, 4);
    }
    return Bytes(out.begin(), out.end());
}

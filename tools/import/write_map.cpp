// Writing what the programs read: the map text and 24-bit BMP files with the
// plain 54-byte header.
#include "tools/import/import.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>

namespace {

void put32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        at[i] = (uint8_t)(value >> (8 * i));
    }
}

// Closes the file and reports the first failure of any write to it.
bool finish(FILE* file, const char* path) {
    bool failed = ferror(file) != 0;
    int error = errno;
    if (fclose(file) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (failed) {
        fprintf(stderr, "cannot write %s: %s\n", path, strerror(error));
    }
    return !failed;
}

void appendFloat(std::string* text, float value) {
    char digits[32];
    std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value + 0.0f);
    text->append(digits, result.ptr);
}

// A keyword (or none) and three numbers, as one line.
void appendLine(std::string* text, const char* keyword, const float* values) {
    *text += keyword;
    for (int i = 0; i < 3; i++) {
        if (i > 0) {
            *text += ' ';
        }
        appendFloat(text, values[i]);
    }
    *text += '\n';
}

// A corner line as last formatted. Neighbouring surfaces share corners, so
// a small table by the corner's bits saves most of the formatting.
struct CornerText {
    float xyz[3];
    bool used;
    uint8_t length;
    char text[52];
};

void appendCorner(std::string* text, std::vector<CornerText>* table, const float* xyz) {
    uint32_t bits[3];
    memcpy(bits, xyz, sizeof bits);
    uint32_t hash = (bits[0] * 0x9e3779b1u) ^ (bits[1] * 0x85ebca77u) ^ (bits[2] * 0xc2b2ae3du);
    CornerText& slot = (*table)[(hash ^ (hash >> 15)) & (table->size() - 1)];
    if (!slot.used || memcmp(slot.xyz, xyz, sizeof slot.xyz) != 0) {
        std::string line;
        appendLine(&line, "", xyz);
        slot.used = true;
        memcpy(slot.xyz, xyz, sizeof slot.xyz);
        slot.length = (uint8_t)line.size(); // three floats of at most 15 characters
        memcpy(slot.text, line.data(), line.size());
    }
    text->append(slot.text, slot.length);
}

bool isBlack(const float* colour) {
    return colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f;
}

// The programs bind each surface's texture as they draw it, and Mesa pays
// for every change of texture: surfaces showing one image are written one
// after another, the coloured ones first, each group in the model's order.
std::vector<size_t> drawingOrder(const BakeSet& set, size_t count) {
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    auto image = [&](size_t q) { return q < set.quadImage.size() ? set.quadImage[q] : -1; };
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return image(a) < image(b); });
    return order;
}

} // namespace

bool writeBmp(const char* path, const Baked& baked) {
    FILE* file = fopen(path, "wb");
    if (!file) {
        fprintf(stderr, "cannot write %s: %s\n", path, strerror(errno));
        return false;
    }
    int64_t rowSize = bakedRowSize(baked.width);
    int64_t pixelBytes = rowSize * baked.height;
    uint8_t header[54] = {'B', 'M'};
    put32(header + 2, (uint32_t)(54 + pixelBytes));
    put32(header + 10, 54);
    put32(header + 14, 40);
    put32(header + 18, (uint32_t)baked.width);
    put32(header + 22, (uint32_t)baked.height); // positive: bottom row first
    header[26] = 1;                             // one colour plane
    header[28] = 24;                            // bits per pixel, no compression
    put32(header + 34, (uint32_t)pixelBytes);
    put32(header + 38, 2835); // 72 dots per inch
    put32(header + 42, 2835);
    fwrite(header, 1, sizeof header, file);
    Pixels row((uint8_t*)calloc((size_t)rowSize, 1));
    if (!row) {
        fclose(file);
        fprintf(stderr, "cannot write %s: no memory\n", path);
        return false;
    }
    for (int j = 0; j < baked.height; j++) {
        const uint8_t* from = &baked.rows[j * rowSize];
        for (int i = 0; i < baked.width; i++) { // the file holds blue, green, red
            row[i * 3] = from[i * 3 + 2];
            row[i * 3 + 1] = from[i * 3 + 1];
            row[i * 3 + 2] = from[i * 3];
        }
        fwrite(row.get(), 1, (size_t)rowSize, file);
    }
    return finish(file, path);
}

bool writeMap(const char* path, const char* modelPath, const StartPose& start,
              const std::vector<Quad>& quads, const std::vector<Look>& looks, const BakeSet& set) {
    FILE* file = fopen(path, "w");
    if (!file) {
        fprintf(stderr, "cannot write %s: %s\n", path, strerror(errno));
        return false;
    }
    // The name goes into a comment; a line end in it would end the comment.
    std::string name = modelPath;
    for (char& c : name) {
        if (c == '\n' || c == '\r') {
            c = '?';
        }
    }
    fprintf(file, "# Imported by roomwalk-import from %.200s\n", name.c_str());
    fprintf(file, "# eye at (%.9g, %.9g, %.9g)\n", start.eye[0], start.eye[1], start.eye[2]);
    // The start line holds the world's translation: minus the eye.
    fprintf(file, "%.9g %.9g %.9g %.9g %.9g\n", -start.eye[0] + 0.0f, -start.eye[1] + 0.0f,
            -start.eye[2] + 0.0f, start.pitch + 0.0f, start.yaw + 0.0f);
    fprintf(file, "NUM TEXTURES = %d\n", (int)set.names.size());
    for (const std::string& texture : set.names) {
        fprintf(file, "map_info/textures/%s\n", texture.c_str());
    }
    fprintf(file, "NUM SURFACES = %d\n", (int)quads.size());
    // The surfaces are most of the file: numbers are formatted by hand into
    // one buffer, each float in the shortest form that reads back exactly,
    // so the map holds the very corners that the merge found flat and
    // convex.
    std::string text;
    text.reserve(1 << 17);
    std::vector<CornerText> corners(1 << 14);
    for (size_t q : drawingOrder(set, quads.size())) {
        const Quad& quad = quads[q];
        int image = q < set.quadImage.size() ? set.quadImage[q] : -1;
        int flat = q < set.quadFlat.size() ? set.quadFlat[q] : -1;
        if (image >= 0) {
            text += "TEXTURE = ";
            text += std::to_string(image);
            text += '\n';
        } else if (flat >= 0) {
            appendLine(&text, "COLOR = ", set.flatColours[flat].rgb);
            text += "SHININESS = 0\n";
        } else {
            const Look& look = looks[quad.look];
            appendLine(&text, "COLOR = ", look.color);
            if (!isBlack(look.specular)) {
                appendLine(&text, "SPECULAR = ", look.specular);
            }
            if (!isBlack(look.emission)) {
                appendLine(&text, "EMISSION = ", look.emission);
            }
            text += "SHININESS = ";
            appendFloat(&text, look.shininess);
            text += '\n';
        }
        for (int c = 0; c < 4; c++) {
            appendCorner(&text, &corners, quad.corners[c]);
        }
        if (text.size() > (1 << 16)) {
            fwrite(text.data(), 1, text.size(), file);
            text.clear();
        }
    }
    fwrite(text.data(), 1, text.size(), file);
    return finish(file, path);
}

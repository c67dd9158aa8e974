// Writing what the programs read: the map text and 24-bit BMP files with the
// plain 54-byte header.
#include "tools/import/import.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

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

bool isBlack(const float* colour) {
    return colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f;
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
    static char buffer[1 << 16];
    setvbuf(file, buffer, _IOFBF, sizeof buffer);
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
    for (size_t q = 0; q < quads.size(); q++) {
        const Quad& quad = quads[q];
        int image = q < set.quadImage.size() ? set.quadImage[q] : -1;
        if (image >= 0) {
            fprintf(file, "TEXTURE = %d\n", image);
        } else {
            const Look& look = looks[quad.look];
            fprintf(file, "COLOR = %.6g %.6g %.6g\n", look.color[0], look.color[1], look.color[2]);
            if (!isBlack(look.specular)) {
                fprintf(file, "SPECULAR = %.6g %.6g %.6g\n", look.specular[0], look.specular[1],
                        look.specular[2]);
            }
            if (!isBlack(look.emission)) {
                fprintf(file, "EMISSION = %.6g %.6g %.6g\n", look.emission[0], look.emission[1],
                        look.emission[2]);
            }
            fprintf(file, "SHININESS = %.6g\n", look.shininess);
        }
        for (int c = 0; c < 4; c++) {
            // Nine digits bring every float back exactly, so the map holds
            // the very corners that the merge found flat and convex.
            fprintf(file, "%.9g %.9g %.9g\n", quad.corners[c][0], quad.corners[c][1],
                    quad.corners[c][2]);
        }
    }
    return finish(file, path);
}

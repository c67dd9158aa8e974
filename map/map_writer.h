// The writer of the map format, beside its reader: every number is written
// in the shortest form that reads back as the very same float, so what it
// writes is read back exactly as it was given.
#pragma once

#include "map.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A corner line as last formatted. Neighbouring surfaces share corners, so
// a small table by the corner's bits saves most of the formatting.
struct CornerText {
    float xyz[3];
    bool used;
    uint8_t length;
    char text[52]; // three floats of at most 15 characters, blanks, newline
};

// One map file written front to back in the format's order: the start line,
// the texture list, the surface count, then the surfaces; comments may go
// anywhere.
struct MapWriter {
    FILE* file = nullptr;
    std::string text; // formatted, not yet written
    std::vector<CornerText> corners;
    int error = 0; // errno of the first failure
};

// Opens path; false, with writer->error set, when it cannot be created.
bool beginMap(MapWriter* writer, const char* path);
// A comment line, "#" and the text; line ends in the text become '?', and a
// text too long for one line of the format is cut.
void writeComment(MapWriter* writer, const std::string& text);
// The five start values: the world's translation, pitch and yaw.
void writeStart(MapWriter* writer, const float values[5]);
void writeTextures(MapWriter* writer, const std::vector<std::string>& names);
void writeSurfaceCount(MapWriter* writer, int count);
// TEXTURE = i, or the material (SPECULAR and EMISSION only when not black),
// then the four corners.
void writeSurface(MapWriter* writer, const Surface& surface);
// Writes what is left and closes the file: 0, or the errno of the first
// failure of any write to it.
int endMap(MapWriter* writer);

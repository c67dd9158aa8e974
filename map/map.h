// The loaded world and the reader of the plain-text map format.
#pragma once

#include <cstdio>

// Every data line is read into a buffer of this size: 254 characters of the
// line, its newline included, and the terminating NUL. Texture names are read
// straight into slots of the same size.
const int mapLineSize = 255;

struct Surface {
    float vertices[4][3]; // corners in file order, map units
    float color[4];
    float specular[4];
    float emission[4];
    float shininess;
    int textureIndex; // -1 (any negative) for a coloured surface
};

struct Map {
    Surface* surfaces;
    int numSurfaces;
    int numTextures;
    char* textureNames; // numTextures slots of mapLineSize characters
    float startX, startY, startZ;
    float startPitch;
    float startYaw;
};

// Counts every attempt to read a line, so that errors quote physical lines.
extern int lineNumber;

// Name i of the map's texture list.
inline const char* textureName(const Map* map, int i) {
    return map->textureNames + (long)i * mapLineSize;
}

// Returns the one Map record, or null after printing what went wrong (a file
// that cannot be opened prints nothing).
Map* readMap(const char* path);
bool readSurface(const char* path, FILE* file, Surface* surface);
// Skips comment and empty lines; leaves the buffer empty at the end of the file.
void readDataLine(FILE* file, char* buffer);
void printMap(FILE* stream, const Map* map);

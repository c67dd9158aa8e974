// roomwalk-mapcheck: reads a map and its textures the way the programs do,
// then warns about what loads but draws wrongly.
#pragma once

#include "map.h"

#include <cstdint>

// Where a surface block starts in the file, and whether it is a TEXTURE
// block (a TEXTURE line may carry -1, which the record cannot tell from a
// coloured surface).
struct SurfaceBlock {
    int line;
    bool textured;
};

// Corner 2 may stray this far, in map units, from the plane of the others.
const double planeTolerance = 0.001;

// Reads the file again with the reader's own line functions to find the
// line of the start values and of every surface block; false if the file
// no longer reads as it did.
bool findBlocks(const char* path, const Map* map, int* startLine, SurfaceBlock* blocks);

// Each prints its warnings to the standard error stream and returns how many.
int checkStart(const char* path, int line, const Map* map);
int checkSurface(const char* path, const SurfaceBlock& block, int index, const Surface& surface,
                 int numTextures);
// The header fields of a BMP file that the reader does not test, or tests
// without saying which failed.
struct BmpFacts {
    uint32_t dataOffset;
    int32_t height;
    int16_t bitCount;
    uint32_t compression;
};

// False when the file holds no whole 54-byte header that starts with BM.
bool readBmpFacts(const char* name, BmpFacts* facts);

// Explains what in a texture file the reader refused (loaded false: notes
// after the reader's own message) or takes literally (loaded true:
// warnings, added to *warnings). Returns the lines printed.
int explainTexture(const char* name, bool loaded, int* warnings);

// Loads every texture with the BMP reader, which reports each failure, and
// explains each; returns the number that failed to load.
int checkTextures(const Map* map, int* warnings);

// The whole program: 0 clean, 1 warnings only, 2 errors.
int runMapCheck(int argc, char** argv);

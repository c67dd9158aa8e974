// The loaded world and the reader of the plain-text map format.
#pragma once

#include <cstdio>
#include <vector>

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

// The map the programs read, relative to the folder they run in, as their
// messages print it; the tools read it when given no other.
extern const char* const mapPath;

// Counts every attempt to read a line, so that errors quote physical lines.
extern int lineNumber;

// Name i of the map's texture list.
inline const char* textureName(const Map* map, int i) {
    return map->textureNames + (long)i * mapLineSize;
}

// Why a read of a map stopped.
enum class MapFault {
    None,
    CannotOpen, // readMap prints nothing for it
    StartValues,
    TextureCount,
    NegativeTextures,
    NamesRunOut,
    SurfaceCount,
    NegativeSurfaces,
    SurfaceKind,
    Shininess,
    Corner,
    OutOfMemory,
};

struct MapError {
    MapFault fault = MapFault::None;
    int line = 0;        // the physical line the read stopped on
    int openFailure = 0; // errno of a file that cannot be opened
};

// The reader's words for a fault as the programs print them after
// "error in PATH on line N": one or more lines, each with its newline.
const char* mapFaultText(MapFault fault);

// Where a surface block starts in the file, and whether it is a TEXTURE
// block (a TEXTURE line may carry -1, which the record cannot tell from a
// coloured surface).
struct SurfaceBlock {
    int line;
    bool textured;
};

// Where the start values and each surface block stand in the file, for
// whoever has something to say about them.
struct MapLines {
    int start = 0;
    std::vector<SurfaceBlock> blocks;
};

// Reads path into *map, freeing the arrays of an earlier read into it once
// the file is open; false with what stopped the read, printing nothing.
// With lines, notes where the start values and each surface block stand.
bool readMapFile(const char* path, Map* map, MapError* error, MapLines* lines = nullptr);
// Frees the arrays that a read gave the record.
void freeMap(Map* map);

// Returns the one Map record, or null after printing what went wrong (a file
// that cannot be opened prints nothing).
Map* readMap(const char* path);
bool readSurface(const char* path, FILE* file, Surface* surface);
// Skips comment and empty lines; leaves the buffer empty at the end of the file.
void readDataLine(FILE* file, char* buffer);
void printMap(FILE* stream, const Map* map);

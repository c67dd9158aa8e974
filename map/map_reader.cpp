#include "map.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

const char* const mapPath = "map_info/house.txt";
int lineNumber = 0;

namespace {

Map mapRecord;

// One read in progress: the file, the record it fills, the arrays as they
// grow, and what is said about it.
struct Reading {
    FILE* file;
    Map* map;
    MapError* error;
    MapLines* lines;
    char* names;
    int nameCapacity;
    Surface* surfaces;
    int surfaceCapacity;
};

// Every failure is on the line the reader has just counted.
bool fail(Reading* reading, MapFault fault) {
    reading->error->fault = fault;
    reading->error->line = lineNumber;
    return false;
}

// Storage follows what the file actually holds, so a count of two billion in
// a ten-line file fails at the file's end instead of reserving gigabytes.
bool growFor(Reading* reading, void** array, int* capacity, int needed, int limit,
             size_t itemSize) {
    if (needed <= *capacity) {
        return true;
    }
    int64_t next = std::min<int64_t>(std::max<int64_t>(16, 2 * (int64_t)*capacity), limit);
    uint64_t bytes = (uint64_t)next * itemSize;
    void* grown = bytes > SIZE_MAX ? nullptr : realloc(*array, (size_t)bytes);
    if (!grown) {
        return fail(reading, MapFault::OutOfMemory);
    }
    *array = grown;
    *capacity = (int)next;
    return true;
}

// Text mode does not strip CR here, so a CR LF ending is made into the LF
// that the format counts as one character. A CR that filled the last place
// of a piece is matched against the LF after it, so that a line of 253
// characters is one piece whichever ending it has.
void foldLineEnd(FILE* file, char* buffer) {
    size_t length = strlen(buffer);
    if (length >= 2 && buffer[length - 2] == '\r' && buffer[length - 1] == '\n') {
        buffer[length - 2] = '\n';
        buffer[length - 1] = '\0';
    } else if (length == mapLineSize - 1 && buffer[length - 1] == '\r') {
        int next = getc(file);
        if (next == '\n') {
            buffer[length - 1] = '\n';
        } else if (next != EOF) {
            ungetc(next, file);
        }
    }
}

bool readStart(Reading* reading) {
    char line[mapLineSize];
    Map* map = reading->map;
    readDataLine(reading->file, line);
    if (sscanf(line, "%f %f %f %f %f\n", &map->startX, &map->startY, &map->startZ, &map->startPitch,
               &map->startYaw) != 5) {
        return fail(reading, MapFault::StartValues);
    }
    if (reading->lines) {
        reading->lines->start = lineNumber;
    }
    readDataLine(reading->file, line);
    if (sscanf(line, "NUM TEXTURES = %d", &map->numTextures) != 1) {
        return fail(reading, MapFault::TextureCount);
    }
    if (map->numTextures < 0) {
        return fail(reading, MapFault::NegativeTextures);
    }
    return true;
}

// The names, each read straight into its slot. *ranOut when the file ended
// first, with every missing name counted as the empty read of one line.
bool readNames(Reading* reading, bool* ranOut) {
    int count = reading->map->numTextures;
    for (int i = 0; i < count; i++) {
        if (!growFor(reading, (void**)&reading->names, &reading->nameCapacity, i + 1, count,
                     mapLineSize)) {
            return false;
        }
        char* slot = reading->names + (int64_t)i * mapLineSize;
        readDataLine(reading->file, slot);
        size_t length = strlen(slot);
        if (length > 0) {
            slot[length - 1] = '\0';
        } else if (feof(reading->file) || ferror(reading->file)) {
            // Past the end every further name would be one empty read of one
            // line; count them at once rather than loop up to two billion times.
            int64_t countLine = (int64_t)lineNumber + (count - 1 - i) + 1;
            if (countLine > INT_MAX) {
                return fail(reading, MapFault::NamesRunOut);
            }
            lineNumber = (int)countLine;
            *ranOut = true;
            return true;
        }
    }
    return true;
}

bool readSurfaceCount(Reading* reading, bool namesRanOut) {
    char line[mapLineSize];
    if (namesRanOut) {
        line[0] = '\0'; // the count line's read, already counted
    } else {
        readDataLine(reading->file, line);
    }
    if (sscanf(line, "NUM SURFACES = %d", &reading->map->numSurfaces) != 1) {
        return fail(reading, MapFault::SurfaceCount);
    }
    if (reading->map->numSurfaces < 0) {
        return fail(reading, MapFault::NegativeSurfaces);
    }
    return true;
}

MapFault readSurfaceBlock(FILE* file, Surface* surface, SurfaceBlock* block);

bool readSurfaces(Reading* reading) {
    int count = reading->map->numSurfaces;
    for (int i = 0; i < count; i++) {
        Surface surface;
        SurfaceBlock block;
        MapFault fault = readSurfaceBlock(reading->file, &surface, &block);
        if (fault != MapFault::None) {
            return fail(reading, fault);
        }
        if (!growFor(reading, (void**)&reading->surfaces, &reading->surfaceCapacity, i + 1, count,
                     sizeof(Surface))) {
            return false;
        }
        reading->surfaces[i] = surface;
        if (reading->lines) {
            reading->lines->blocks.push_back(block);
        }
    }
    return true;
}

// A coloured surface's material after its COLOR line. A partial SPECULAR
// or EMISSION counts as absent: its line is left for the next pattern.
MapFault readMaterial(FILE* file, Surface* surface) {
    char line[mapLineSize];
    float rgb[3];
    readDataLine(file, line);
    if (sscanf(line, "SPECULAR = %f %f %f\n", &rgb[0], &rgb[1], &rgb[2]) == 3) {
        memcpy(surface->specular, rgb, sizeof rgb);
        readDataLine(file, line);
    }
    surface->specular[3] = 1.0f;
    if (sscanf(line, "EMISSION = %f %f %f\n", &rgb[0], &rgb[1], &rgb[2]) == 3) {
        memcpy(surface->emission, rgb, sizeof rgb);
        readDataLine(file, line);
    }
    surface->emission[3] = 1.0f;
    if (sscanf(line, "SHININESS = %f\n", &surface->shininess) != 1) {
        return MapFault::Shininess;
    }
    return MapFault::None;
}

MapFault readSurfaceBlock(FILE* file, Surface* surface, SurfaceBlock* block) {
    // Zeroed first, so the material of a textured surface is never garbage.
    *surface = Surface{};
    char line[mapLineSize];
    readDataLine(file, line);
    bool textured = sscanf(line, "TEXTURE = %d\n", &surface->textureIndex) == 1;
    if (block) {
        *block = {lineNumber, textured};
    }
    if (!textured) {
        surface->textureIndex = -1;
        float* color = surface->color;
        if (sscanf(line, "COLOR = %f %f %f\n", &color[0], &color[1], &color[2]) != 3) {
            return MapFault::SurfaceKind;
        }
        color[3] = 1.0f;
        MapFault fault = readMaterial(file, surface);
        if (fault != MapFault::None) {
            return fault;
        }
    }
    for (float* corner : surface->vertices) {
        readDataLine(file, line);
        if (sscanf(line, "%f %f %f\n", &corner[0], &corner[1], &corner[2]) != 3) {
            return MapFault::Corner;
        }
    }
    return MapFault::None;
}

// The words the programs print, after "error in PATH on line N".
void printFault(const char* path, int line, MapFault fault) {
    fprintf(stderr, "error in %s on line %d\n", path, line);
    fputs(mapFaultText(fault), stderr);
}

} // namespace

const char* mapFaultText(MapFault fault) {
    switch (fault) {
    case MapFault::None:
    case MapFault::CannotOpen: // the caller says why, from openFailure
        return "";
    case MapFault::StartValues:
        return "Expected five numbers: x y z azimuth angle\n";
    case MapFault::TextureCount:
        return "Expected: NUM TEXTURES = #\n";
    case MapFault::NegativeTextures:
        return "NUM TEXTURES cannot be negative\n";
    case MapFault::NamesRunOut:
        return "The file ends long before its NUM TEXTURES names\n";
    case MapFault::SurfaceCount:
        return "Expected: NUM SURFACES = #\n"
               "Check your value for NUM TEXTURES\n";
    case MapFault::NegativeSurfaces:
        return "NUM SURFACES cannot be negative\n";
    case MapFault::SurfaceKind:
        return "Expected: TEXTURE = #\n"
               "    or\n"
               "          COLOR = # # #\n";
    case MapFault::Shininess:
        return "Expected: SHININESS = #\n";
    case MapFault::Corner:
        return "Expected three numbers: x y z\n";
    case MapFault::OutOfMemory:
        return "Not enough memory to hold the map\n";
    }
    return "";
}

void readDataLine(FILE* file, char* buffer) {
    do {
        ++lineNumber;
        if (!fgets(buffer, mapLineSize, file)) {
            buffer[0] = '\0';
            return;
        }
        foldLineEnd(file, buffer);
    } while (buffer[0] == '#' || buffer[0] == '\n');
}

bool readMapFile(const char* path, Map* map, MapError* error, MapLines* lines) {
    *error = MapError();
    FILE* file = fopen(path, "r");
    if (!file) {
        error->fault = MapFault::CannotOpen;
        error->openFailure = errno;
        return false;
    }
    freeMap(map);
    if (lines) {
        *lines = MapLines();
    }
    Reading reading = {file, map, error, lines, nullptr, 0, nullptr, 0};
    lineNumber = 0;
    bool namesRanOut = false;
    bool read = readStart(&reading) && readNames(&reading, &namesRanOut) &&
                readSurfaceCount(&reading, namesRanOut) && readSurfaces(&reading);
    fclose(file);
    if (!read) {
        // A failed read leaves a record that is consistent, though nothing
        // uses it.
        free(reading.names);
        free(reading.surfaces);
        map->numTextures = 0;
        map->numSurfaces = 0;
        return false;
    }
    map->textureNames = reading.names;
    map->surfaces = reading.surfaces;
    return true;
}

void freeMap(Map* map) {
    free(map->textureNames);
    free(map->surfaces);
    *map = Map{};
}

Map* readMap(const char* path) {
    // Only tests read a map twice; the arrays of the earlier read go with it.
    MapError error;
    if (readMapFile(path, &mapRecord, &error)) {
        return &mapRecord;
    }
    if (error.fault != MapFault::CannotOpen) {
        printFault(path, error.line, error.fault);
    }
    return nullptr;
}

bool readSurface(const char* path, FILE* file, Surface* surface) {
    MapFault fault = readSurfaceBlock(file, surface, nullptr);
    if (fault != MapFault::None) {
        printFault(path, lineNumber, fault);
        return false;
    }
    return true;
}

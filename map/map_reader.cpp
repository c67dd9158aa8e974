#include "map.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

int lineNumber = 0;

namespace {

Map mapRecord;

// Every failure names the file and the line, then says what was expected.
void reportError(const char* path, const char* lines) {
    fprintf(stderr, "error in %s on line %d\n", path, lineNumber);
    fputs(lines, stderr);
}

// Storage follows what the file actually holds, so a count of two billion in
// a ten-line file fails at the file's end instead of reserving gigabytes.
bool growFor(const char* path, void** array, int* capacity, int needed, int limit,
             size_t itemSize) {
    if (needed <= *capacity) {
        return true;
    }
    int64_t next = std::min<int64_t>(std::max<int64_t>(16, 2 * (int64_t)*capacity), limit);
    uint64_t bytes = (uint64_t)next * itemSize;
    void* grown = bytes > SIZE_MAX ? nullptr : realloc(*array, (size_t)bytes);
    if (!grown) {
        reportError(path, "Not enough memory to hold the map\n");
        return false;
    }
    *array = grown;
    *capacity = (int)next;
    return true;
}

// A failed read leaves a record that is consistent, though nothing uses it.
Map* abandonRead(FILE* file, char* names, Surface* surfaces) {
    fclose(file);
    free(names);
    free(surfaces);
    mapRecord.numTextures = 0;
    mapRecord.numSurfaces = 0;
    return nullptr;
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

} // namespace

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

Map* readMap(const char* path) {
    FILE* file = fopen(path, "r");
    if (!file) {
        return nullptr;
    }
    // Only tests read a map twice; the arrays of the earlier read go with it.
    free(mapRecord.textureNames);
    free(mapRecord.surfaces);
    mapRecord = Map{};
    Map& map = mapRecord;
    char* names = nullptr;
    int nameCapacity = 0;
    Surface* surfaces = nullptr;
    int surfaceCapacity = 0;
    char line[mapLineSize];
    lineNumber = 0;

    readDataLine(file, line);
    if (sscanf(line, "%f %f %f %f %f\n", &map.startX, &map.startY, &map.startZ, &map.startPitch,
               &map.startYaw) != 5) {
        reportError(path, "Expected five numbers: x y z azimuth angle\n");
        return abandonRead(file, names, surfaces);
    }

    readDataLine(file, line);
    if (sscanf(line, "NUM TEXTURES = %d", &map.numTextures) != 1) {
        reportError(path, "Expected: NUM TEXTURES = #\n");
        return abandonRead(file, names, surfaces);
    }
    if (map.numTextures < 0) {
        reportError(path, "NUM TEXTURES cannot be negative\n");
        return abandonRead(file, names, surfaces);
    }

    bool namesRanOut = false;
    for (int i = 0; i < map.numTextures; ++i) {
        if (!growFor(path, (void**)&names, &nameCapacity, i + 1, map.numTextures, mapLineSize)) {
            return abandonRead(file, names, surfaces);
        }
        char* slot = names + (int64_t)i * mapLineSize;
        readDataLine(file, slot);
        size_t length = strlen(slot);
        if (length > 0) {
            slot[length - 1] = '\0';
        } else if (feof(file) || ferror(file)) {
            // Past the end every further name would be one empty read of one
            // line; count them at once rather than loop up to two billion times.
            int64_t countLine = (int64_t)lineNumber + (map.numTextures - 1 - i) + 1;
            if (countLine > INT_MAX) {
                reportError(path, "The file ends long before its NUM TEXTURES names\n");
                return abandonRead(file, names, surfaces);
            }
            lineNumber = (int)countLine;
            namesRanOut = true;
            break;
        }
    }

    if (namesRanOut) {
        line[0] = '\0'; // the count line's read, already counted
    } else {
        readDataLine(file, line);
    }
    if (sscanf(line, "NUM SURFACES = %d", &map.numSurfaces) != 1) {
        reportError(path, "Expected: NUM SURFACES = #\n"
                          "Check your value for NUM TEXTURES\n");
        return abandonRead(file, names, surfaces);
    }
    if (map.numSurfaces < 0) {
        reportError(path, "NUM SURFACES cannot be negative\n");
        return abandonRead(file, names, surfaces);
    }

    for (int i = 0; i < map.numSurfaces; ++i) {
        Surface surface;
        if (!readSurface(path, file, &surface) ||
            !growFor(path, (void**)&surfaces, &surfaceCapacity, i + 1, map.numSurfaces,
                     sizeof(Surface))) {
            return abandonRead(file, names, surfaces);
        }
        surfaces[i] = surface;
    }

    fclose(file);
    map.textureNames = names;
    map.surfaces = surfaces;
    return &map;
}

bool readSurface(const char* path, FILE* file, Surface* surface) {
    // Zeroed first, so the material of a textured surface is never garbage.
    *surface = Surface{};
    char line[mapLineSize];

    readDataLine(file, line);
    if (sscanf(line, "TEXTURE = %d\n", &surface->textureIndex) != 1) {
        surface->textureIndex = -1;
        float* color = surface->color;
        if (sscanf(line, "COLOR = %f %f %f\n", &color[0], &color[1], &color[2]) != 3) {
            reportError(path, "Expected: TEXTURE = #\n"
                              "    or\n"
                              "          COLOR = # # #\n");
            return false;
        }
        color[3] = 1.0f;

        // A partial SPECULAR or EMISSION counts as absent: its line is left
        // for the next pattern.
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
            reportError(path, "Expected: SHININESS = #\n");
            return false;
        }
    }

    for (float* corner : surface->vertices) {
        readDataLine(file, line);
        if (sscanf(line, "%f %f %f\n", &corner[0], &corner[1], &corner[2]) != 3) {
            reportError(path, "Expected three numbers: x y z\n");
            return false;
        }
    }
    return true;
}

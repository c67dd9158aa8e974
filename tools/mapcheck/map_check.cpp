#include "map_check.h"

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

const char* const defaultMapPath = "map_info/house.txt";

const char* const helpText =
    "usage: roomwalk-mapcheck [--list] [MAP]\n"
    "\n"
    "Checks a Roomwalk map as the programs read it. MAP defaults to\n"
    "map_info/house.txt. Run it from the folder the programs run in: texture\n"
    "names are opened relative to the working directory.\n"
    "\n"
    "  --list   also print the listing of the map (start point, textures, and\n"
    "           the corners of every surface) on the standard output\n"
    "  --help   print this text\n"
    "\n"
    "Errors, exit status 2: the map cannot be read (the reader's own message\n"
    "and line number), or a texture file fails the BMP reader (its message,\n"
    "then a note when the cause is a bit count other than 24 or top-down rows).\n"
    "\n"
    "Warnings, exit status 1 when there is no error. Each names the texture\n"
    "file, or the surface (counted from 0) and the line where its block starts:\n"
    "  - a TEXTURE index outside the texture list\n"
    "  - a zero normal: corners 0, 1 and 3 coincide or lie on one line, so\n"
    "    the surface is lit as if edge-on\n"
    "  - corner 2 more than 0.001 map units off the plane of corners 0, 1, 3\n"
    "  - a SHININESS outside 0 to 128, which GL refuses\n"
    "  - a colour or a coordinate that is not a finite number (nan, inf, or\n"
    "    too large for a float, such as 1e39); the start line too\n"
    "  - a compressed texture file: its bytes are drawn as raw pixels\n"
    "  - a texture file whose pixel-data offset is below 54: read from 54\n"
    "\n"
    "Exit status 0 when the map is clean. Diagnostics go to the standard\n"
    "error stream.\n";

void warn(const char* path, int line, const char* format, ...) {
    fprintf(stderr, "%s:%d: warning: ", path, line);
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

bool allFinite(const float* values, int count) {
    for (int i = 0; i < count; i++) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

struct Vector {
    double x, y, z;
};

Vector difference(const float* a, const float* b) {
    return {(double)a[0] - b[0], (double)a[1] - b[1], (double)a[2] - b[2]};
}

double dot(Vector a, Vector b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector cross(Vector a, Vector b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The drawing takes the normal from corners 0, 1 and 3 alone; corner 2 is
// only checked against their plane.
int checkShape(const char* path, int line, int index, const Surface& surface) {
    const float(*v)[3] = surface.vertices;
    Vector u = difference(v[1], v[0]), w = difference(v[3], v[0]);
    Vector normal = cross(u, w);
    double area = std::sqrt(dot(normal, normal));
    // Relative, so that a tiny quad is not taken for a degenerate one.
    if (area <= 1e-6 * std::sqrt(dot(u, u) * dot(w, w))) {
        warn(path, line, "surface %d: zero normal: corners 0, 1 and 3 coincide or lie on a line\n",
             index);
        return 1;
    }
    double offPlane = std::fabs(dot(normal, difference(v[2], v[0]))) / area;
    if (offPlane > planeTolerance) {
        warn(path, line, "surface %d: corner 2 lies %g off the plane of corners 0, 1 and 3\n",
             index, offPlane);
        return 1;
    }
    return 0;
}

} // namespace

bool findBlocks(const char* path, const Map* map, int* startLine, SurfaceBlock* blocks) {
    FILE* file = fopen(path, "r");
    if (!file) {
        return false;
    }
    char buffer[mapLineSize];
    lineNumber = 0;
    readDataLine(file, buffer);
    *startLine = lineNumber;
    readDataLine(file, buffer); // NUM TEXTURES
    for (int i = 0; i < map->numTextures; i++) {
        readDataLine(file, buffer);
    }
    readDataLine(file, buffer); // NUM SURFACES
    bool same = true;
    for (int i = 0; i < map->numSurfaces && same; i++) {
        // Peek at the block's first data line, then hand the whole block to
        // the reader so that it is consumed exactly as the reader did.
        long at = ftell(file);
        int before = lineNumber;
        readDataLine(file, buffer);
        int index;
        blocks[i].line = lineNumber;
        blocks[i].textured = sscanf(buffer, "TEXTURE = %d", &index) == 1;
        Surface scratch;
        same = at >= 0 && fseek(file, at, SEEK_SET) == 0;
        lineNumber = before;
        same = same && readSurface(path, file, &scratch);
    }
    fclose(file);
    return same;
}

int checkStart(const char* path, int line, const Map* map) {
    const float start[5] = {map->startX, map->startY, map->startZ, map->startPitch, map->startYaw};
    if (allFinite(start, 5)) {
        return 0;
    }
    warn(path, line, "the start line holds a number that is not finite\n");
    return 1;
}

int checkSurface(const char* path, const SurfaceBlock& block, int index, const Surface& surface,
                 int numTextures) {
    int warnings = 0;
    int line = block.line;
    if (block.textured) {
        if (surface.textureIndex < 0 || surface.textureIndex >= numTextures) {
            warn(path, line, "surface %d: texture %d is not in the list of %d textures\n", index,
                 surface.textureIndex, numTextures);
            warnings++;
        }
    } else {
        // The material of a textured surface is never set, so only a
        // coloured one has a material to check.
        struct Field {
            const char* name;
            const float* values;
            int count;
        };
        const Field fields[] = {{"COLOR", surface.color, 3},
                                {"SPECULAR", surface.specular, 3},
                                {"EMISSION", surface.emission, 3},
                                {"SHININESS", &surface.shininess, 1}};
        for (const Field& field : fields) {
            if (!allFinite(field.values, field.count)) {
                warn(path, line, "surface %d: %s is not a finite number\n", index, field.name);
                warnings++;
            }
        }
        if (std::isfinite(surface.shininess) &&
            (surface.shininess < 0.0f || surface.shininess > 128.0f)) {
            warn(path, line, "surface %d: shininess %g is outside 0 to 128\n", index,
                 surface.shininess);
            warnings++;
        }
    }
    bool cornersFinite = true;
    for (int corner = 0; corner < 4; corner++) {
        if (!allFinite(surface.vertices[corner], 3)) {
            warn(path, line, "surface %d: corner %d is not a finite number\n", index, corner);
            warnings++;
            cornersFinite = false;
        }
    }
    if (cornersFinite) {
        warnings += checkShape(path, line, index, surface);
    }
    return warnings;
}

int runMapCheck(int argc, char** argv) {
    const char* path = defaultMapPath;
    bool list = false, pathGiven = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(helpText, stdout);
            return 0;
        }
        if (strcmp(argv[i], "--list") == 0) {
            list = true;
        } else if (argv[i][0] != '-' && !pathGiven) {
            path = argv[i];
            pathGiven = true;
        } else {
            fprintf(stderr, "roomwalk-mapcheck: unexpected argument %s (try --help)\n", argv[i]);
            return 2;
        }
    }

    FILE* probe = fopen(path, "r");
    if (!probe) {
        // The reader is silent about a file it cannot open.
        fprintf(stderr, "cannot open %s: %s\n", path, strerror(errno));
        return 2;
    }
    fclose(probe);
    Map* map = readMap(path);
    if (!map) {
        fprintf(stderr, "%s: the map cannot be read\n", path);
        return 2;
    }
    if (list) {
        printMap(stdout, map);
        fflush(stdout);
    }

    int warnings = 0;
    int errors = checkTextures(map, &warnings);
    int startLine = 0;
    SurfaceBlock* blocks = nullptr;
    int64_t blockBytes = (int64_t)map->numSurfaces * (int64_t)sizeof(SurfaceBlock);
    if (map->numSurfaces > 0 && blockBytes <= INT32_MAX) {
        blocks = new (std::nothrow) SurfaceBlock[map->numSurfaces];
    }
    if (map->numSurfaces > 0 && !blocks) {
        fprintf(stderr, "%s: no memory to check %d surfaces\n", path, map->numSurfaces);
        return 2;
    }
    if (!findBlocks(path, map, &startLine, blocks)) {
        fprintf(stderr, "%s: the map changed while it was being checked\n", path);
        delete[] blocks;
        return 2;
    }
    warnings += checkStart(path, startLine, map);
    for (int i = 0; i < map->numSurfaces; i++) {
        warnings += checkSurface(path, blocks[i], i, map->surfaces[i], map->numTextures);
    }
    delete[] blocks;

    fprintf(stderr, "%s: %d surfaces, %d textures: %d warnings, %d errors\n", path,
            map->numSurfaces, map->numTextures, warnings, errors);
    if (errors > 0) {
        return 2;
    }
    return warnings > 0 ? 1 : 0;
}

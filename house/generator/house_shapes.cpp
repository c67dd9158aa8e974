#include "house_shapes.h"

#include "house_textures.h"
#include "map_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

struct Quad {
    Vec corners[4];
    Look look;
    const char* section; // set on the first quad of a section
};

// Enough for the house several times over; the generator says so when a
// bigger house outgrows it.
const int maxQuads = 8000;
Quad quads[maxQuads];
int numQuads = 0;
bool tooMany = false;
const char* pendingSection = nullptr;

struct Opening {
    bool alongX;
    float line, from, to, bottom, top;
    Look reveal;
};
const int maxOpenings = 64;
Opening openings[maxOpenings];
int numOpenings = 0;

// Panels per edge: as near the cell size as whole panels allow.
int pieces(float extent, float cell) {
    int n = (int)(extent / cell + 0.5f);
    return n < 1 ? 1 : n;
}

bool sameLine(float a, float b) {
    return std::fabs(a - b) < 1e-4f;
}

// A point of a wall face: u along the wall, v up, at the face's depth.
Vec wallPoint(bool alongX, float depth, float u, float v) {
    return alongX ? Vec{u, v, depth} : Vec{depth, v, u};
}

void wallFace(bool alongX, float line, float side, float from, float to, float bottom, float top,
              const Look& look) {
    float depth = line + side * wallThickness / 2;
    Vec facing = alongX ? Vec{0, 0, side} : Vec{side, 0, 0};
    Vec along = alongX ? Vec{1, 0, 0} : Vec{0, 0, 1};
    float cuts[2 + 2 * maxOpenings] = {from, to};
    int numCuts = 2;
    for (int i = 0; i < numOpenings; i++) {
        const Opening& o = openings[i];
        if (o.alongX != alongX || !sameLine(o.line, line)) {
            continue;
        }
        for (float u : {o.from, o.to}) {
            if (u > from && u < to) {
                cuts[numCuts++] = u;
            }
        }
    }
    // Few cuts: insertion sort.
    for (int i = 1; i < numCuts; i++) {
        for (int j = i; j > 0 && cuts[j - 1] > cuts[j]; j--) {
            float t = cuts[j];
            cuts[j] = cuts[j - 1];
            cuts[j - 1] = t;
        }
    }
    for (int c = 0; c + 1 < numCuts; c++) {
        float u0 = cuts[c], u1 = cuts[c + 1];
        if (u1 - u0 < 1e-4f) {
            continue;
        }
        // The solid stretches of this column, bottom to top, between holes.
        float v = bottom;
        while (v < top - 1e-4f) {
            float holeBottom = top, holeTop = top;
            for (int i = 0; i < numOpenings; i++) {
                const Opening& o = openings[i];
                float middle = (u0 + u1) / 2;
                if (o.alongX == alongX && sameLine(o.line, line) && o.from < middle &&
                    o.to > middle && o.top > v + 1e-4f && o.bottom < holeBottom) {
                    holeBottom = o.bottom > v ? o.bottom : v;
                    holeTop = o.top;
                }
            }
            if (holeBottom - v > 1e-4f) {
                panel(wallPoint(alongX, depth, u0, v), times(along, u1 - u0),
                      Vec{0, holeBottom - v, 0}, facing, look);
            }
            v = holeTop;
        }
    }
}

// The map keeps three decimals: more tell the reader nothing and double
// the file. The writer then writes each number in its shortest form.
float threeDecimals(float value) {
    char text[32];
    snprintf(text, sizeof text, "%.3f", value);
    return strtof(text, nullptr);
}

void threeDecimals(float* values, int count) {
    for (int i = 0; i < count; i++) {
        values[i] = threeDecimals(values[i]);
    }
}

Surface surfaceOf(const Quad& q) {
    Surface surface = {};
    for (int c = 0; c < 4; c++) {
        surface.vertices[c][0] = q.corners[c].x;
        surface.vertices[c][1] = q.corners[c].y;
        surface.vertices[c][2] = q.corners[c].z;
    }
    surface.textureIndex = q.look.texture;
    memcpy(surface.color, q.look.color, sizeof q.look.color);
    memcpy(surface.specular, q.look.specular, sizeof q.look.specular);
    memcpy(surface.emission, q.look.emission, sizeof q.look.emission);
    surface.shininess = q.look.shininess;
    threeDecimals(&surface.vertices[0][0], 12);
    threeDecimals(surface.color, 3);
    threeDecimals(surface.specular, 3);
    threeDecimals(surface.emission, 3);
    surface.shininess = threeDecimals(surface.shininess);
    return surface;
}

} // namespace

Look textured(int texture, float cellWidth, float cellHeight) {
    Look look = {};
    look.texture = texture;
    look.cellWidth = cellWidth;
    look.cellHeight = cellHeight;
    return look;
}

Look paint(float r, float g, float b) {
    Look look = {};
    look.texture = -1;
    look.color[0] = r;
    look.color[1] = g;
    look.color[2] = b;
    look.cellWidth = look.cellHeight = 100; // one quad unless asked
    return look;
}

Look shiny(Look look, float specular, float shininess) {
    look.specular[0] = look.specular[1] = look.specular[2] = specular;
    look.shininess = shininess;
    return look;
}

Look glowing(Look look, float r, float g, float b) {
    look.emission[0] = r;
    look.emission[1] = g;
    look.emission[2] = b;
    return look;
}

Look cells(Look look, float size) {
    look.cellWidth = look.cellHeight = size;
    return look;
}

void section(const char* name) {
    pendingSection = name;
}

void quad(Vec origin, Vec right, Vec up, Vec facing, const Look& look) {
    // Corners top left, bottom left, bottom right, top right run
    // counter-clockwise seen from the side that right x up points to.
    if (dot(cross(right, up), facing) < 0) {
        origin = add(origin, right);
        right = times(right, -1);
    }
    if (numQuads == maxQuads) {
        tooMany = true;
        return;
    }
    Quad& q = quads[numQuads++];
    q.corners[0] = add(origin, up);
    q.corners[1] = origin;
    q.corners[2] = add(origin, right);
    q.corners[3] = add(add(origin, right), up);
    q.look = look;
    q.section = pendingSection;
    pendingSection = nullptr;
}

void panel(Vec origin, Vec right, Vec up, Vec facing, const Look& look) {
    int across = pieces(length(right), look.cellWidth);
    int down = pieces(length(up), look.cellHeight);
    Vec stepRight = times(right, 1.0f / across), stepUp = times(up, 1.0f / down);
    for (int j = 0; j < down; j++) {
        for (int i = 0; i < across; i++) {
            quad(add(origin, add(times(stepRight, (float)i), times(stepUp, (float)j))), stepRight,
                 stepUp, facing, look);
        }
    }
}

void boxFaces(Vec low, Vec high, float sense, Vec skip, const Look& sides, const Look& bottom) {
    Vec dx = {high.x - low.x, 0, 0}, dy = {0, high.y - low.y, 0}, dz = {0, 0, high.z - low.z};
    Vec upZ = times(dz, -1); // tops read upright from the +z side
    struct Face {
        Vec origin, right, up, outward;
    };
    const Face faces[] = {
        {{low.x, low.y, high.z}, dx, dy, {0, 0, 1}},
        {low, dx, dy, {0, 0, -1}},
        {{high.x, low.y, low.z}, dz, dy, {1, 0, 0}},
        {low, dz, dy, {-1, 0, 0}},
        {{low.x, high.y, high.z}, dx, upZ, {0, 1, 0}},
        {{low.x, low.y, high.z}, dx, upZ, {0, -1, 0}},
    };
    for (const Face& face : faces) {
        if (dot(face.outward, skip) > 0.5f) {
            continue;
        }
        panel(face.origin, face.right, face.up, times(face.outward, sense),
              face.outward.y < 0 ? bottom : sides);
    }
}

void box(Vec low, Vec high, const Look& look) {
    // A bottom on the floor is never seen.
    boxFaces(low, high, 1, low.y > 0 ? Vec{0, 0, 0} : Vec{0, -1, 0}, look, look);
}

void opening(bool alongX, float line, float from, float to, float bottom, float top,
             const Look& reveal) {
    if (numOpenings < maxOpenings) {
        openings[numOpenings++] = {alongX, line, from, to, bottom, top, reveal};
    } else {
        tooMany = true;
    }
}

void room(float x0, float z0, float x1, float z1, float height, const Look& walls,
          const Look& floor, const Look& ceiling) {
    float h = wallThickness / 2;
    float left = x0 + h, right = x1 - h, back = z0 + h, front = z1 - h;
    wallFace(true, z0, 1, left, right, 0, height, walls);
    wallFace(true, z1, -1, left, right, 0, height, walls);
    wallFace(false, x0, 1, back, front, 0, height, walls);
    wallFace(false, x1, -1, back, front, 0, height, walls);
    panel(Vec{left, 0, front}, Vec{right - left, 0, 0}, Vec{0, 0, back - front}, Vec{0, 1, 0},
          floor);
    panel(Vec{left, height, back}, Vec{right - left, 0, 0}, Vec{0, 0, front - back}, Vec{0, -1, 0},
          ceiling);
}

void outside(float x0, float z0, float x1, float z1, float top, const Look& walls,
             const Look& roof) {
    float h = wallThickness / 2;
    wallFace(true, z0, -1, x0 - h, x1 + h, 0, top, walls);
    wallFace(true, z1, 1, x0 - h, x1 + h, 0, top, walls);
    wallFace(false, x0, -1, z0 - h, z1 + h, 0, top, walls);
    wallFace(false, x1, 1, z0 - h, z1 + h, 0, top, walls);
    panel(Vec{x0 - h, top, z1 + h}, Vec{x1 - x0 + 2 * h, 0, 0}, Vec{0, 0, z0 - z1 - 2 * h},
          Vec{0, 1, 0}, roof);
}

void reveals() {
    float h = wallThickness / 2;
    for (int i = 0; i < numOpenings; i++) {
        const Opening& o = openings[i];
        Vec along = o.alongX ? Vec{1, 0, 0} : Vec{0, 0, 1};
        Vec across = o.alongX ? Vec{0, 0, wallThickness} : Vec{wallThickness, 0, 0};
        Vec height = {0, o.top - o.bottom, 0};
        Vec width = times(along, o.to - o.from);
        Vec start = wallPoint(o.alongX, o.line - h, o.from, o.bottom);
        Vec end = wallPoint(o.alongX, o.line - h, o.to, o.bottom);
        quad(start, across, height, along, o.reveal);
        quad(end, across, height, times(along, -1), o.reveal);
        quad(add(start, height), width, across, Vec{0, -1, 0}, o.reveal);
        quad(start, width, across, Vec{0, 1, 0}, o.reveal);
    }
}

void skies(const Look& sky, const Look& ground, const Look& skin, float x0, float z0, float x1,
           float z1) {
    // A closed box behind each window, open only towards the hole, so that
    // every look through the window meets sky or ground however glancing.
    // A brick skin around it is what a walk outside the house sees.
    const float margin = 0.8f, depth = 1.2f, h = wallThickness / 2, skinGap = 0.02f;
    for (int i = 0; i < numOpenings; i++) {
        const Opening& o = openings[i];
        float outward;
        if (o.alongX ? sameLine(o.line, z0) : sameLine(o.line, x0)) {
            outward = -1;
        } else if (o.alongX ? sameLine(o.line, z1) : sameLine(o.line, x1)) {
            outward = 1;
        } else {
            continue;
        }
        if (o.bottom <= 0) {
            continue; // an outer door, not a window
        }
        float near = o.line + outward * h, far = near + outward * depth;
        Vec a = wallPoint(o.alongX, near, o.from - margin, o.bottom - margin);
        Vec b = wallPoint(o.alongX, far, o.to + margin, o.top + margin);
        Vec low = {std::fmin(a.x, b.x), a.y, std::fmin(a.z, b.z)};
        Vec high = {std::fmax(a.x, b.x), b.y, std::fmax(a.z, b.z)};
        Vec open = o.alongX ? Vec{0, 0, -outward} : Vec{-outward, 0, 0};
        boxFaces(low, high, -1, open, sky, ground);
        Vec gap = {skinGap, skinGap, skinGap};
        boxFaces(add(low, times(gap, -1)), add(high, gap), 1, open, skin, skin);
    }
}

bool writeBundledHouse(const char* path, const char* textureFolder, Vec eye, float pitch,
                       float yaw) {
    if (tooMany) {
        fprintf(stderr, "the house has outgrown the generator's lists: raise maxQuads or "
                        "maxOpenings\n");
        return false;
    }
    MapWriter writer;
    if (!beginMap(&writer, path)) {
        fprintf(stderr, "cannot write %s: %s\n", path, strerror(writer.error));
        return false;
    }
    for (const char* line : {"The bundled house, written by house/generator (run scripts/house).",
                             "Change the generator and rebuild rather than editing this file.", "",
                             "Start: the world's translation, pitch and yaw; the eye stands at",
                             "minus the first three numbers."}) {
        writeComment(&writer, line);
    }
    float start[5] = {-eye.x, -eye.y, -eye.z, pitch, yaw};
    threeDecimals(start, 5);
    writeStart(&writer, start);
    std::vector<std::string> names;
    for (const char* name : houseTextureFiles) {
        names.push_back(std::string(textureFolder) + "/" + name);
    }
    writeTextures(&writer, names);
    writeSurfaceCount(&writer, numQuads);
    for (int i = 0; i < numQuads; i++) {
        if (quads[i].section) {
            writeComment(&writer, quads[i].section);
        }
        writeSurface(&writer, surfaceOf(quads[i]));
    }
    int error = endMap(&writer);
    if (error) {
        fprintf(stderr, "cannot write %s: %s\n", path, strerror(error));
    }
    return error == 0;
}

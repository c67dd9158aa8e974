// The importer judged by pixels: a scene written here as a model file is
// imported, walked by the real roomwalk-windowed from a given pose, and its
// window compared with the same scene drawn straight from the model's own
// triangles, texture coordinates and images by a small GL renderer here.
//
// Both pictures are lit by the program's own rig (setupLights) with the
// materials the map gives: the fixed grey for textured faces, colour / 4 as
// ambient for coloured ones. Its lights are directional without a local
// viewer, so the light on a flat face depends on its normal alone, which
// the merge keeps: what is left to differ is the geometry, the mapping and
// the colours, which is what the importer is responsible for.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "drawing.h"
#include "house.h"
#include "import.h"
#include "lights.h"
#include "map.h"
#include "start_pose.h"
#include "state.h"
#include "surfaces.h"
#include "test_support.h"
#include "textures.h"
#include "viewer_support.h"

#include <GL/glu.h>
#include <GL/glut.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <stb_image.h>
#include <stb_image_write.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <webp/encode.h>
#include <zip.h>

namespace {

const int viewWidth = 400, viewHeight = 320;
// Per channel, in 8-bit steps. Nearest sampling of a bake that has its own
// texel grid may show a neighbouring source texel along texel edges; the
// test images change by at most 8 steps from one texel to the next, so one
// texel off stays well inside, while a wrong mapping is off by far more.
const int tolerance = 20;

// The tree compared as the eye sees it from a step back: the mean colour of
// each block of 16 x 16 pixels (some 13 x 13 leaves), per channel, in 8-bit
// steps, averaged over the picture. Its 102,400 leaves are over the surface
// budget, so the walk shows an even fifth of them grown to cover as much:
// pixel by pixel the two pictures differ wherever a leaf was dropped or
// grown, while side by side they look alike, with the same cover and colour
// of leaves in every part of the crown; by blocks they differ by 2.9.
// Leaves flattened to the plain mean texel instead of the textured
// material's diffuse grey (0.8) x it, a quarter too bright, make it 6.3.
const int treeBlock = 16;
const double treeTolerance = 4.0;

// Pixels of the ball's outline that may differ in coverage. Its outline is
// about 720 pixels around; the walk at a twentieth of the surfaces and the
// model side by side show the same outline, flatter facets inside, and 134
// pixels differ. Half a pixel lost all round would be 360.
const int ballTolerance = 360;

const int glRepeat = 10497, glClampToEdge = 33071, glMirroredRepeat = 33648;

struct SceneImage {
    std::string name;
    int width, height;
    std::vector<uint8_t> rgb; // top row first
};

struct SceneMaterial {
    int image = -1;
    int wrapS = glRepeat, wrapT = glRepeat;
    float diffuse[3] = {1, 1, 1};
    float specular[3] = {0, 0, 0};
    float emission[3] = {0, 0, 0};
    float shininess = 0;
    bool doubleSided = false;
};

struct SceneTriangle {
    float p[3][3];
    float uv[3][2];     // 0, 0 at the image's bottom left
    float colour[3][3]; // vertex colours, where the material's primitive has them
    int material;
};

struct Scene {
    std::vector<SceneImage> images;
    std::vector<SceneMaterial> materials;
    std::vector<SceneTriangle> triangles;
    std::vector<bool> vertexColours; // per material
    float eye[3];
    float pitch, yaw;
};

struct P3 {
    float x, y, z;
};
struct P2 {
    float u, v;
};

void addTriangle(Scene* scene, P3 a, P3 b, P3 c, P2 ta, P2 tb, P2 tc, int material,
                 const float colours[3][3] = nullptr) {
    SceneTriangle t = {};
    const P3 p[3] = {a, b, c};
    const P2 uv[3] = {ta, tb, tc};
    for (int i = 0; i < 3; i++) {
        t.p[i][0] = p[i].x, t.p[i][1] = p[i].y, t.p[i][2] = p[i].z;
        t.uv[i][0] = uv[i].u, t.uv[i][1] = uv[i].v;
        for (int k = 0; k < 3; k++) {
            t.colour[i][k] = colours ? colours[i][k] : 1.0f;
        }
    }
    t.material = material;
    scene->triangles.push_back(t);
}

// A quad of two triangles, corners counter-clockwise from the front.
void addQuad(Scene* scene, P3 a, P3 b, P3 c, P3 d, P2 ta, P2 tb, P2 tc, P2 td, int material) {
    addTriangle(scene, a, b, c, ta, tb, tc, material);
    addTriangle(scene, a, c, d, ta, tc, td, material);
}

// A wall rectangle in the plane z, facing +z, with the texture coordinates
// of its four corners from the bottom left, counter-clockwise.
void addWallQuad(Scene* scene, float x0, float y0, float x1, float y1, float z, const P2 uv[4],
                 int material) {
    addQuad(scene, {x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, uv[0], uv[1], uv[2], uv[3],
            material);
}

// A periodic ramp up and down that is continuous across its period, with
// its peak off the middle so that a mirrored mapping shows.
uint8_t ramp(double x) {
    double f = x - std::floor(x);
    return (uint8_t)std::lround(255.0 * (f < 0.5 ? 2 * f : 2 - 2 * f));
}

SceneImage wavesImage() {
    SceneImage image = {"waves.png", 64, 64, {}};
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            image.rgb.push_back(ramp(x / 64.0 + 0.1));
            image.rgb.push_back(ramp(y / 64.0 + 0.3));
            image.rgb.push_back(ramp((x - y) / 64.0 + 0.2));
        }
    }
    return image;
}

// Four cells of 32 x 32, each a gentle ramp of its own colour.
SceneImage atlasImage() {
    SceneImage image = {"atlas.png", 64, 64, {}};
    const uint8_t base[4][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}};
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            const uint8_t* cell = base[(y / 32) * 2 + x / 32];
            image.rgb.push_back((uint8_t)(cell[0] / 2 + 4 * (x % 32)));
            image.rgb.push_back((uint8_t)(cell[1] / 2 + 4 * (y % 32)));
            image.rgb.push_back(cell[2]);
        }
    }
    return image;
}

// Tiling, a turned mapping, atlas cells for a pair and a lone triangle,
// mirrored and clamped edges, a floor seen in perspective, the back of a
// double-sided face and vertex colours.
Scene texturedScene() {
    Scene s;
    s.images = {wavesImage(), atlasImage()};
    s.materials.resize(6);
    s.vertexColours.assign(6, false);
    s.materials[0].image = 0; // tiles
    s.materials[1].image = 1; // atlas
    s.materials[2].image = 0;
    s.materials[2].wrapS = s.materials[2].wrapT = glMirroredRepeat;
    s.materials[3].image = 0;
    s.materials[3].wrapS = glClampToEdge;
    s.materials[3].wrapT = glClampToEdge;
    s.materials[4].image = 0;
    s.materials[4].doubleSided = true;
    s.vertexColours[5] = true;

    const P2 tiled[4] = {{0, 0}, {3, 0}, {3, 2}, {0, 2}};
    addWallQuad(&s, -2.0f, 1.4f, -0.2f, 2.4f, 0, tiled, 0);
    P2 turned[4];
    const P2 square[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) {
        double x = (square[i].u - 0.5) * 1.5, y = (square[i].v - 0.5) * 1.5, r = M_PI / 6;
        turned[i] = {(float)(0.5 + x * std::cos(r) - y * std::sin(r)),
                     (float)(0.5 + x * std::sin(r) + y * std::cos(r))};
    }
    addWallQuad(&s, 0.2f, 1.4f, 2.0f, 2.4f, 0, turned, 0);
    // Atlas cells, clear of their borders: 0, 0 at the bottom left is the
    // image's lower half.
    const P2 cell[4] = {{0.55f, 0.05f}, {0.95f, 0.05f}, {0.95f, 0.45f}, {0.55f, 0.45f}};
    addWallQuad(&s, -2.0f, 0.2f, -0.9f, 1.2f, 0, cell, 1);
    addTriangle(&s, {-0.8f, 0.2f, 0}, {0.1f, 0.3f, 0}, {-0.5f, 1.2f, 0}, {0.05f, 0.55f},
                {0.45f, 0.6f}, {0.2f, 0.95f}, 1);
    const P2 beyond[4] = {{-1, -1}, {2, -1}, {2, 2}, {-1, 2}};
    addWallQuad(&s, 0.3f, 0.2f, 1.1f, 1.2f, 0, beyond, 2);
    // The floor, clamped: its edges run out into stripes.
    const P2 floorUv[4] = {{-0.25f, -0.25f}, {1.25f, -0.25f}, {1.25f, 1.25f}, {-0.25f, 1.25f}};
    addQuad(&s, {-2, 0, 2.2f}, {2, 0, 2.2f}, {2, 0, -0.5f}, {-2, 0, -0.5f}, floorUv[0], floorUv[1],
            floorUv[2], floorUv[3], 3);
    // Facing away: only its back, which the map draws as a surface of its
    // own, shows, with the picture mirrored as GL shows a back face.
    addQuad(&s, {1.9f, 0.2f, -0.3f}, {1.2f, 0.2f, -0.3f}, {1.2f, 1.2f, -0.3f}, {1.9f, 1.2f, -0.3f},
            square[0], square[1], square[2], square[3], 4);
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0.2f, 0.2f, 1}};
    addTriangle(&s, {-0.1f, 1.5f, 0.1f}, {0.1f, 1.5f, 0.1f}, {0, 2.3f, 0.1f}, {0, 0}, {0, 0},
                {0, 0}, 5, colours);
    s.eye[0] = 0, s.eye[1] = 1.6f, s.eye[2] = 5.5f;
    s.pitch = 8, s.yaw = 0;
    return s;
}

// Colours with specular highlights, shininess and emission, on faces that
// look in different directions.
Scene colouredScene() {
    Scene s;
    s.materials.resize(5);
    s.vertexColours.assign(5, false);
    const float diffuse[5][3] = {{0.8f, 0.1f, 0.1f},
                                 {0.1f, 0.7f, 0.2f},
                                 {0.2f, 0.3f, 0.9f},
                                 {0.9f, 0.9f, 0.8f},
                                 {0.5f, 0.4f, 0.3f}};
    for (int m = 0; m < 5; m++) {
        memcpy(s.materials[m].diffuse, diffuse[m], sizeof diffuse[m]);
    }
    s.materials[1].specular[0] = s.materials[1].specular[1] = s.materials[1].specular[2] = 1.0f;
    s.materials[1].shininess = 20;
    s.materials[2].emission[0] = 0.1f, s.materials[2].emission[1] = 0.2f;
    s.materials[2].emission[2] = 0.4f;
    s.materials[3].specular[0] = s.materials[3].specular[1] = s.materials[3].specular[2] = 0.6f;
    s.materials[3].shininess = 128;
    const P2 none[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    addWallQuad(&s, -2.0f, 1.4f, -0.2f, 2.4f, 0, none, 0);
    addWallQuad(&s, 0.2f, 1.4f, 2.0f, 2.4f, 0, none, 1);
    addWallQuad(&s, -2.0f, 0.2f, -0.2f, 1.2f, 0, none, 2);
    // Turned towards the lights of the rig, so that the highlight shows.
    addQuad(&s, {0.2f, 0.2f, 0}, {2.0f, 0.2f, 0.6f}, {2.0f, 1.2f, 0.6f}, {0.2f, 1.2f, 0}, none[0],
            none[1], none[2], none[3], 3);
    addQuad(&s, {-2, 0, 2.2f}, {2, 0, 2.2f}, {2, 0, -0.5f}, {-2, 0, -0.5f}, none[0], none[1],
            none[2], none[3], 4);
    s.eye[0] = 0, s.eye[1] = 1.6f, s.eye[2] = 5.5f;
    s.pitch = 8, s.yaw = 0;
    return s;
}

// Sixteen cells of 64 x 64 in one atlas, each its own hue with veins across
// it, as a leaf atlas has them.
SceneImage leafAtlas() {
    SceneImage image = {"leaves.png", 256, 256, {}};
    for (int y = 0; y < 256; y++) {
        for (int x = 0; x < 256; x++) {
            int cell = (y / 64) * 4 + x / 64;
            int cx = x % 64, cy = y % 64;
            uint8_t vein = ramp(cx / 40.0 + cy * cy / 900.0);
            uint8_t blade = ramp(cy / 27.0 + cx / 90.0);
            image.rgb.push_back((uint8_t)(30 + 8 * cell + vein / 4));
            image.rgb.push_back((uint8_t)(90 + 6 * cell + blade / 3));
            image.rgb.push_back((uint8_t)(20 + 10 * (15 - cell) / 2));
        }
    }
    return image;
}

SceneImage barkImage() {
    SceneImage image = {"bark.png", 32, 32, {}};
    for (int y = 0; y < 32; y++) {
        for (int x = 0; x < 32; x++) {
            uint8_t furrow = ramp(x / 32.0 + y / 128.0);
            image.rgb.push_back((uint8_t)(70 + furrow / 3));
            image.rgb.push_back((uint8_t)(50 + furrow / 4));
            image.rgb.push_back((uint8_t)(30 + furrow / 6));
        }
    }
    return image;
}

// A tree as scanned trees come: 102,400 leaves of one triangle each, each
// leaning its own way and showing a 16 x 16 patch of a cell of one atlas,
// and a trunk repeating its bark 4 by 12 times.
Scene treeScene() {
    Scene s;
    s.images = {leafAtlas(), barkImage()};
    s.materials.resize(2);
    s.vertexColours.assign(2, false);
    s.materials[0].image = 0;
    s.materials[1].image = 1;
    const int across = 320, down = 320;
    const float width = 4.0f / across, height = 2.0f / down;
    for (int j = 0; j < down; j++) {
        for (int i = 0; i < across; i++) {
            float x = -2.0f + i * width, y = 1.2f + j * height;
            // Leaves stand at slightly different depths, so none pair up.
            float z = 0.02f * (float)((i * 7 + j * 13) % 5);
            // Nearly every leaf shows a patch of its own.
            uint32_t h = ((uint32_t)i * 73856093u) ^ ((uint32_t)j * 19349663u);
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            int cell = (int)((h >> 20) % 16);
            float u = (cell % 4) * 0.25f + (float)(h % 48) / 256.0f;
            float v = (cell / 4) * 0.25f + (float)((h / 48) % 48) / 256.0f;
            float side = 16.0f / 256.0f;
            // Each leans its own way, up to 45 degrees about either axis.
            uint32_t g = (h ^ (h >> 15)) * 0x9e3779b1u;
            g ^= g >> 16;
            float leanX = width * ((float)(g % 201) / 100.0f - 1.0f);
            float leanY = height * ((float)((g >> 8) % 201) / 100.0f - 1.0f);
            addTriangle(&s, {x, y, z}, {x + width, y, z + leanX}, {x, y + height, z + leanY},
                        {u, v}, {u + side, v}, {u, v + side}, 0);
        }
    }
    const P2 repeated[4] = {{0, 0}, {4, 0}, {4, 12}, {0, 12}};
    addWallQuad(&s, -0.2f, 0.0f, 0.2f, 1.2f, 0.2f, repeated, 1);
    s.eye[0] = 0, s.eye[1] = 2.0f, s.eye[2] = 5.5f;
    s.pitch = 4, s.yaw = 0;
    return s;
}

// A tree as modellers build them: 2,400 twigs, each ending in a cluster of
// 24 leaves that meet at the twig's tip and share their edges with their
// neighbours, double-sided, each cluster showing its own patch of the leaf
// atlas; a trunk and branches below. Nothing in the crown is a separate
// small piece.
Scene clusterTreeScene() {
    Scene s;
    s.images = {leafAtlas(), barkImage()};
    s.materials.resize(2);
    s.vertexColours.assign(2, false);
    s.materials[0].image = 0;
    s.materials[0].doubleSided = true;
    s.materials[1].image = 1;
    const int clusters = 2400, leaves = 24;
    const float radius = 0.09f;
    for (int k = 0; k < clusters; k++) {
        uint32_t h = (uint32_t)k * 2654435761u;
        h = (h ^ (h >> 13)) * 0x5bd1e995u;
        // Spread over an ellipse of crown 5 m wide and 3 m high, in front of
        // the trunk, at depths that vary a little.
        float a = (float)(h % 3600) / 3600.0f * 6.2832f,
              r = std::sqrt((float)((h >> 12) % 1000) / 1000.0f);
        float cx = 2.4f * r * std::cos(a), cy = 3.0f + 1.4f * r * std::sin(a);
        float cz = 0.3f * (float)((h >> 22) % 7) / 7.0f;
        int cell = (int)((h >> 8) % 16);
        float u0 = (cell % 4) * 0.25f + 0.125f, v0 = (cell / 4) * 0.25f + 0.125f;
        P3 tip = {cx, cy, cz};
        std::vector<P3> ring;
        std::vector<P2> ringUv;
        for (int i = 0; i <= leaves; i++) {
            float t = (float)(i % leaves) / leaves * 6.2832f;
            float lean = 0.4f * radius * std::sin(3.0f * t + (float)(h % 7));
            ring.push_back({cx + radius * std::cos(t), cy + radius * std::sin(t), cz + lean});
            ringUv.push_back({u0 + 0.1f * std::cos(t), v0 + 0.1f * std::sin(t)});
        }
        for (int i = 0; i < leaves; i++) {
            addTriangle(&s, tip, ring[i], ring[i + 1], {u0, v0}, ringUv[i], ringUv[i + 1], 0);
        }
    }
    const P2 repeated[4] = {{0, 0}, {4, 0}, {4, 12}, {0, 12}};
    addWallQuad(&s, -0.2f, 0.0f, 0.2f, 2.0f, -0.1f, repeated, 1);
    s.eye[0] = 0, s.eye[1] = 2.5f, s.eye[2] = 9.0f;
    s.pitch = 0, s.yaw = 0;
    return s;
}

// Small objects on a table, as a shop or a kitchen has them: 600 boxes
// of 6 to 9 cm, each a closed solid of its own, in three colours, spread
// over 6 x 3 m, and the table top.
Scene smallObjectsScene() {
    Scene s;
    s.materials.resize(4);
    s.vertexColours.assign(4, false);
    const float colours[4][3] = {
        {0.8f, 0.3f, 0.2f}, {0.2f, 0.6f, 0.3f}, {0.3f, 0.4f, 0.8f}, {0.6f, 0.5f, 0.4f}};
    for (int m = 0; m < 4; m++) {
        memcpy(s.materials[m].diffuse, colours[m], sizeof colours[m]);
    }
    const P2 none[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 600; k++) {
        float x = -3.0f + 0.2f * (float)(k % 30), z = -3.0f + 0.2f * (float)(k / 30 % 20);
        float side = 0.06f + 0.01f * (float)(k % 4), y = 0.9f;
        // The five faces that show, counter-clockwise from outside.
        P3 c[8];
        for (int i = 0; i < 8; i++) {
            c[i] = {x + (i & 1 ? side : 0), y + (i & 2 ? side : 0), z + (i & 4 ? side : 0)};
        }
        const int faces[6][4] = {{4, 5, 7, 6}, {1, 0, 2, 3}, {0, 4, 6, 2},
                                 {5, 1, 3, 7}, {2, 6, 7, 3}, {0, 1, 5, 4}};
        for (const auto& f : faces) {
            addQuad(&s, c[f[0]], c[f[1]], c[f[2]], c[f[3]], none[0], none[1], none[2], none[3],
                    k % 3);
        }
    }
    addQuad(&s, {-3.2f, 0.9f, 1.2f}, {3.2f, 0.9f, 1.2f}, {3.2f, 0.9f, -3.2f}, {-3.2f, 0.9f, -3.2f},
            none[0], none[1], none[2], none[3], 3);
    s.eye[0] = 0, s.eye[1] = 2.4f, s.eye[2] = 4.0f;
    s.pitch = 30, s.yaw = 0;
    return s;
}

// A box from its low to its high corner, its faces counter-clockwise from
// outside.
void addBox(Scene* s, P3 low, P3 high, int material) {
    const P2 none[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    P3 c[8];
    for (int i = 0; i < 8; i++) {
        c[i] = {i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z};
    }
    const int faces[6][4] = {{4, 5, 7, 6}, {1, 0, 2, 3}, {0, 4, 6, 2},
                             {5, 1, 3, 7}, {2, 6, 7, 3}, {0, 1, 5, 4}};
    for (const auto& f : faces) {
        addQuad(s, c[f[0]], c[f[1]], c[f[2]], c[f[3]], none[0], none[1], none[2], none[3],
                material);
    }
}

// A potted plant as a designer's catalogue has them: a leafy mass of
// 28,560 triangles, a lumpy ball 0.7 m across, on a pot (a box).
void addPlant(Scene* s, float x, float z, int leaves, int pot) {
    addBox(s, {x - 0.15f, 0.0f, z - 0.15f}, {x + 0.15f, 0.3f, z + 0.15f}, pot);
    const int around = 120, down = 120;
    auto point = [&](int i, int j) {
        double theta = M_PI * j / down, phi = 2 * M_PI * (i % around) / around;
        double r = 0.35 * (1.0 + 0.12 * std::sin(7 * phi) * std::sin(6 * theta));
        return P3{x + (float)(r * std::sin(theta) * std::cos(phi)),
                  0.65f + (float)(r * std::cos(theta)),
                  z + (float)(r * std::sin(theta) * std::sin(phi))};
    };
    const P2 none = {0, 0};
    for (int j = 0; j < down; j++) {
        for (int i = 0; i < around; i++) {
            P3 a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
            if (j > 0) {
                addTriangle(s, a, b, c, none, none, none, leaves);
            }
            if (j < down - 1) {
                addTriangle(s, a, c, d, none, none, none, leaves);
            }
        }
    }
}

// A round table's top, a 16-sided slab 1.2 m across and 3 cm thick: each
// face a fan from its first corner, 60 triangles, none inside its outline.
void addTableTop(Scene* s, float y, int material) {
    const P2 none = {0, 0};
    const int sides = 16;
    std::vector<P3> top, bottom;
    for (int i = 0; i < sides; i++) {
        float a = (float)(2 * M_PI * i / sides);
        top.push_back({0.6f * std::cos(a), y, -0.6f * std::sin(a)});
        bottom.push_back({0.6f * std::cos(a), y - 0.03f, -0.6f * std::sin(a)});
    }
    for (int i = 1; i + 1 < sides; i++) {
        addTriangle(s, top[0], top[i], top[i + 1], none, none, none, material);
        addTriangle(s, bottom[0], bottom[i + 1], bottom[i], none, none, none, material);
    }
    for (int i = 0; i < sides; i++) {
        int k = (i + 1) % sides;
        addQuad(s, bottom[i], bottom[k], top[k], top[i], none, none, none, none, material);
    }
}

// The colours of a furnished room's materials, one for each kind of piece,
// so that a map's surfaces of a colour are that kind's.
enum RoomMaterial { RoomShell, DoorLeaf, DoorFrame, Shelf, TableTop, Leaves, Pot, roomMaterials };

// A furnished room as a home designer exports one: a floor and four walls,
// eight doors (a leaf of one box, 12 triangles, in a frame of three boxes),
// six thin shelves, a round table, and two potted plants of 28,560
// triangles each, which alone are far over a budget of a few thousand.
Scene furnishedRoomScene() {
    Scene s;
    s.materials.resize(roomMaterials);
    s.vertexColours.assign(roomMaterials, false);
    const float colours[roomMaterials][3] = {
        {0.6f, 0.6f, 0.6f}, {0.55f, 0.3f, 0.15f}, {0.95f, 0.95f, 0.9f}, {0.8f, 0.6f, 0.3f},
        {0.7f, 0.2f, 0.2f}, {0.2f, 0.6f, 0.2f},   {0.8f, 0.45f, 0.3f}};
    for (int m = 0; m < roomMaterials; m++) {
        memcpy(s.materials[m].diffuse, colours[m], sizeof colours[m]);
    }
    const P2 none = {0, 0};
    const float h = 2.6f;
    addQuad(&s, {-3, 0, 3}, {3, 0, 3}, {3, 0, -3}, {-3, 0, -3}, none, none, none, none, RoomShell);
    addQuad(&s, {-3, 0, -3}, {3, 0, -3}, {3, h, -3}, {-3, h, -3}, none, none, none, none,
            RoomShell);
    addQuad(&s, {3, 0, 3}, {-3, 0, 3}, {-3, h, 3}, {3, h, 3}, none, none, none, none, RoomShell);
    addQuad(&s, {-3, 0, 3}, {-3, 0, -3}, {-3, h, -3}, {-3, h, 3}, none, none, none, none,
            RoomShell);
    addQuad(&s, {3, 0, -3}, {3, 0, 3}, {3, h, 3}, {3, h, -3}, none, none, none, none, RoomShell);
    // Doors along the walls: 0.9 m leaves 4 cm thick, 2 cm off the wall,
    // in frames that touch neither the leaf nor each other.
    for (int d = 0; d < 8; d++) {
        float along = -1.5f + 3.0f * (float)(d % 2); // two doors a wall
        int wall = d / 2;
        auto at = [&](float u, float y, float depth) {
            // u along the wall, depth out of it into the room.
            switch (wall) {
            case 0:
                return P3{along + u, y, -3.0f + depth};
            case 1:
                return P3{-3.0f + depth, y, along + u};
            case 2:
                return P3{along + u, y, 3.0f - depth};
            default:
                return P3{3.0f - depth, y, along + u};
            }
        };
        auto box = [&](float u0, float y0, float d0, float u1, float y1, float d1, int material) {
            P3 a = at(u0, y0, d0), b = at(u1, y1, d1);
            addBox(&s, {std::min(a.x, b.x), y0, std::min(a.z, b.z)},
                   {std::max(a.x, b.x), y1, std::max(a.z, b.z)}, material);
        };
        box(-0.45f, 0.0f, 0.02f, 0.45f, 2.0f, 0.06f, DoorLeaf);
        box(-0.53f, 0.0f, 0.01f, -0.47f, 2.06f, 0.1f, DoorFrame);
        box(0.47f, 0.0f, 0.01f, 0.53f, 2.06f, 0.1f, DoorFrame);
        box(-0.46f, 2.02f, 0.01f, 0.46f, 2.08f, 0.1f, DoorFrame);
    }
    for (int k = 0; k < 6; k++) {
        float y = 0.4f + 0.3f * (float)k;
        addBox(&s, {-0.6f, y, -2.99f}, {0.6f, y + 0.02f, -2.7f}, Shelf);
    }
    addTableTop(&s, 0.75f, TableTop);
    addBox(&s, {-0.05f, 0.0f, -0.05f}, {0.05f, 0.72f, 0.05f}, TableTop);
    addPlant(&s, -1.6f, -1.8f, Leaves, Pot);
    addPlant(&s, 1.8f, 1.2f, Leaves, Pot);
    s.eye[0] = 0, s.eye[1] = 1.6f, s.eye[2] = 2.6f;
    s.pitch = 15, s.yaw = 0;
    return s;
}

// A lumpy ball of 64,800 triangles, one colour: a dense scan the surface
// budget has to cut down.
Scene ballScene() {
    Scene s;
    s.materials.resize(1);
    s.vertexColours.assign(1, false);
    s.materials[0].diffuse[0] = 0.7f, s.materials[0].diffuse[1] = 0.5f;
    s.materials[0].diffuse[2] = 0.3f;
    const int around = 180, down = 180;
    auto point = [&](int i, int j) {
        double theta = M_PI * j / down, phi = 2 * M_PI * (i % around) / around;
        double r = 1.0 + 0.08 * std::sin(5 * phi) * std::sin(4 * theta);
        return P3{(float)(r * std::sin(theta) * std::cos(phi)), (float)(1.5 + r * std::cos(theta)),
                  (float)(r * std::sin(theta) * std::sin(phi))};
    };
    const P2 none = {0, 0};
    for (int j = 0; j < down; j++) {
        for (int i = 0; i < around; i++) {
            P3 a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
            if (j > 0) {
                addTriangle(&s, a, b, c, none, none, none, 0);
            }
            if (j < down - 1) {
                addTriangle(&s, a, c, d, none, none, none, 0);
            }
        }
    }
    s.eye[0] = 0, s.eye[1] = 1.6f, s.eye[2] = 4.5f;
    s.pitch = 0, s.yaw = 0;
    return s;
}

std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = (uint8_t)bytes[i] << 16;
        if (i + 1 < bytes.size()) {
            n |= (uint8_t)bytes[i + 1] << 8;
        }
        if (i + 2 < bytes.size()) {
            n |= (uint8_t)bytes[i + 2];
        }
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return out;
}

void appendBytes(std::string* out, const std::string& bytes) {
    out->append(bytes);
}

std::string pngOf(const SceneImage& image) {
    std::string png;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            appendBytes((std::string*)context, std::string((const char*)data, (size_t)size));
        },
        &png, image.width, image.height, 3, image.rgb.data(), image.width * 3);
    return png;
}

std::string floats(const float* values, int count) {
    return std::string((const char*)values, sizeof(float) * (size_t)count);
}

std::string webpOf(const SceneImage& image) {
    uint8_t* out = nullptr;
    size_t size =
        WebPEncodeLosslessRGB(image.rgb.data(), image.width, image.height, image.width * 3, &out);
    std::string webp((const char*)out, size);
    WebPFree(out);
    return webp;
}

// Where a glTF keeps its images: files beside it or inside it, as PNG or
// as WebP (EXT_texture_webp) over a PNG fallback of another colour.
enum class ImageForm { Files, Inside, WebpFiles, WebpInside };

std::string imageUri(const SceneImage& image, const std::string& folder, ImageForm form) {
    bool webp = form == ImageForm::WebpFiles || form == ImageForm::WebpInside;
    std::string bytes = webp ? webpOf(image) : pngOf(image);
    std::string name = image.name.substr(0, image.name.rfind('.')) + (webp ? ".webp" : ".png");
    if (form == ImageForm::Inside || form == ImageForm::WebpInside) {
        return std::string("data:image/") + (webp ? "webp" : "png") + ";base64," + base64(bytes);
    }
    writeTempFile(folder + "/" + name, bytes);
    return name;
}

// The fallback images of WebP textures: a colour the scene never shows.
std::string fallbackImages(const Scene& scene) {
    SceneImage magenta = {"fallback.png", 2, 2, {}};
    for (int i = 0; i < 4; i++) {
        magenta.rgb.insert(magenta.rgb.end(), {255, 0, 255});
    }
    std::string images;
    for (size_t i = 0; i < scene.images.size(); i++) {
        images += ",{\"uri\":\"data:image/png;base64," + base64(pngOf(magenta)) + "\"}";
    }
    return images;
}

// A glTF 2.0 file with its buffer inside and its images in the given form.
// glTF counts texture rows from the top.
// With secondChannel the mapping comes as the second set of texture
// coordinates, which the material names, and the first holds a decoy that
// shows one texel everywhere.
std::string writeGltf(const Scene& scene, const std::string& folder, ImageForm form,
                      bool secondChannel = false) {
    std::string buffer, views, accessors, meshes, materials;
    int view = 0;
    for (size_t m = 0; m < scene.materials.size(); m++) {
        std::string positions, uvs, decoys, colours;
        int count = 0;
        for (const SceneTriangle& t : scene.triangles) {
            if (t.material != (int)m) {
                continue;
            }
            for (int i = 0; i < 3; i++) {
                positions += floats(t.p[i], 3);
                const float uv[2] = {t.uv[i][0], 1.0f - t.uv[i][1]};
                uvs += floats(uv, 2);
                const float decoy[2] = {0.3f, 0.6f};
                decoys += floats(decoy, 2);
                const float rgba[4] = {t.colour[i][0], t.colour[i][1], t.colour[i][2], 1};
                colours += floats(rgba, 4);
                count++;
            }
        }
        std::string attributes;
        const std::pair<const char*, const std::string*> parts[4] = {
            {"POSITION", &positions},
            {"TEXCOORD_0", secondChannel ? &decoys : &uvs},
            {"COLOR_0", &colours},
            {"TEXCOORD_1", &uvs}};
        for (int p = 0; p < 4; p++) {
            if ((p == 2 && !scene.vertexColours[m]) || (p == 3 && !secondChannel)) {
                continue;
            }
            const char* type = p == 0 ? "VEC3" : (p == 2 ? "VEC4" : "VEC2");
            char text[200];
            snprintf(text, sizeof text, "%s{\"buffer\":0,\"byteOffset\":%zu,\"byteLength\":%zu}",
                     view ? "," : "", buffer.size(), parts[p].second->size());
            views += text;
            snprintf(text, sizeof text,
                     "%s{\"bufferView\":%d,\"componentType\":5126,\"count\":%d,\"type\":\"%s\"}",
                     view ? "," : "", view, count, type);
            accessors += text;
            snprintf(text, sizeof text, "%s\"%s\":%d", attributes.empty() ? "" : ",",
                     parts[p].first, view);
            attributes += text;
            buffer += *parts[p].second;
            view++;
        }
        char text[400];
        snprintf(text, sizeof text, "%s{\"primitives\":[{\"attributes\":{%s},\"material\":%zu}]}",
                 m ? "," : "", attributes.c_str(), m);
        meshes += text;
        const SceneMaterial& mat = scene.materials[m];
        std::string texture;
        if (mat.image >= 0) {
            snprintf(text, sizeof text, "\"baseColorTexture\":{\"index\":%zu,\"texCoord\":%d},", m,
                     secondChannel ? 1 : 0);
            texture = text;
        }
        snprintf(text, sizeof text,
                 "%s{\"pbrMetallicRoughness\":{%s\"baseColorFactor\":[%g,%g,%g,1],"
                 "\"metallicFactor\":0},\"emissiveFactor\":[%g,%g,%g],\"doubleSided\":%s}",
                 m ? "," : "", texture.c_str(), mat.diffuse[0], mat.diffuse[1], mat.diffuse[2],
                 mat.emission[0], mat.emission[1], mat.emission[2],
                 mat.doubleSided ? "true" : "false");
        materials += text;
    }
    std::string nodes, textures, samplers, images;
    for (size_t m = 0; m < scene.materials.size(); m++) {
        char text[200];
        snprintf(text, sizeof text, "%s{\"mesh\":%zu}", m ? "," : "", m);
        nodes += text;
        const SceneMaterial& mat = scene.materials[m];
        int image = mat.image < 0 ? 0 : mat.image;
        bool webp = form == ImageForm::WebpFiles || form == ImageForm::WebpInside;
        if (webp) {
            snprintf(text, sizeof text,
                     "%s{\"sampler\":%zu,\"source\":%zu,\"extensions\":{\"EXT_texture_webp\":{"
                     "\"source\":%d}}}",
                     m ? "," : "", m, scene.images.size() + image, image);
        } else {
            snprintf(text, sizeof text, "%s{\"sampler\":%zu,\"source\":%d}", m ? "," : "", m,
                     image);
        }
        textures += text;
        snprintf(text, sizeof text,
                 "%s{\"magFilter\":9728,\"minFilter\":9728,\"wrapS\":%d,\"wrapT\":%d}",
                 m ? "," : "", mat.wrapS, mat.wrapT);
        samplers += text;
    }
    for (size_t i = 0; i < scene.images.size(); i++) {
        std::string uri = imageUri(scene.images[i], folder, form);
        images += (i ? ",{\"uri\":\"" : "{\"uri\":\"") + uri + "\"}";
    }
    if (form == ImageForm::WebpFiles || form == ImageForm::WebpInside) {
        images += fallbackImages(scene);
    }
    std::string nodeList;
    for (size_t m = 0; m < scene.materials.size(); m++) {
        nodeList += (m ? "," : "") + std::to_string(m);
    }
    std::string json = "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" +
                       nodeList + "]}],\"nodes\":[" + nodes + "],\"meshes\":[" + meshes +
                       "],\"materials\":[" + materials + "],\"accessors\":[" + accessors +
                       "],\"bufferViews\":[" + views +
                       "],\"buffers\":[{\"byteLength\":" + std::to_string(buffer.size()) +
                       ",\"uri\":\"data:application/octet-stream;base64," + base64(buffer) + "\"}]";
    if (!scene.images.empty()) {
        json += ",\"textures\":[" + textures + "],\"samplers\":[" + samplers + "],\"images\":[" +
                images + "]";
    }
    if (form == ImageForm::WebpFiles || form == ImageForm::WebpInside) {
        json += ",\"extensionsUsed\":[\"EXT_texture_webp\"]";
    }
    json += "}";
    return writeTempFile(folder + "/scene.gltf", json);
}

// OBJ and its MTL, with the shared corners written once as OBJ files have
// them.
std::string writeObj(const Scene& scene, const std::string& folder) {
    std::string mtl, obj = "mtllib scene.mtl\n";
    for (size_t m = 0; m < scene.materials.size(); m++) {
        const SceneMaterial& mat = scene.materials[m];
        char text[400];
        snprintf(text, sizeof text, "newmtl m%zu\nKd %g %g %g\nKs %g %g %g\nNs %g\nKe %g %g %g\n",
                 m, mat.diffuse[0], mat.diffuse[1], mat.diffuse[2], mat.specular[0],
                 mat.specular[1], mat.specular[2], mat.shininess, mat.emission[0], mat.emission[1],
                 mat.emission[2]);
        mtl += text;
    }
    int vertex = 0;
    for (size_t m = 0; m < scene.materials.size(); m++) {
        obj += "usemtl m" + std::to_string(m) + "\n";
        for (const SceneTriangle& t : scene.triangles) {
            if (t.material != (int)m) {
                continue;
            }
            for (int i = 0; i < 3; i++) {
                char text[100];
                snprintf(text, sizeof text, "v %.9g %.9g %.9g\n", t.p[i][0], t.p[i][1], t.p[i][2]);
                obj += text;
            }
            obj += "f " + std::to_string(vertex + 1) + " " + std::to_string(vertex + 2) + " " +
                   std::to_string(vertex + 3) + "\n";
            vertex += 3;
        }
    }
    writeTempFile(folder + "/scene.mtl", mtl);
    return writeTempFile(folder + "/scene.obj", obj);
}

struct Picture {
    std::vector<uint8_t> rgb; // top row first
    bool empty() const { return rgb.empty(); }
};

bool allBlack(const Picture& picture) {
    for (uint8_t value : picture.rgb) {
        if (value != 0) {
            return false;
        }
    }
    return true;
}

// The reference: the scene's own triangles, coordinates and images, with
// the program's projection, view and lights.
Picture drawReference(const Scene& scene) {
    ensureGlWindow(viewWidth, viewHeight);
    resetState();
    glViewport(0, 0, viewWidth, viewHeight);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glCullFace(GL_BACK);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(35.0, (float)viewWidth / viewHeight, 0.5, 200.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glRotatef(scene.pitch, 1, 0, 0);
    glRotatef(scene.yaw, 0, 1, 0);
    glTranslatef(-scene.eye[0] * worldScale, -scene.eye[1] * worldScale,
                 -scene.eye[2] * worldScale);
    setupLights();

    std::vector<GLuint> textures(scene.materials.size(), 0);
    glGenTextures((GLsizei)textures.size(), textures.data());
    for (size_t m = 0; m < scene.materials.size(); m++) {
        const SceneMaterial& mat = scene.materials[m];
        if (mat.image < 0) {
            continue;
        }
        const SceneImage& image = scene.images[mat.image];
        // GL's first row is t = 0, the bottom of the picture.
        std::vector<uint8_t> rows;
        for (int y = image.height - 1; y >= 0; y--) {
            rows.insert(rows.end(), &image.rgb[y * image.width * 3],
                        &image.rgb[(y + 1) * image.width * 3]);
        }
        glBindTexture(GL_TEXTURE_2D, textures[m]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.width, image.height, 0, GL_RGB,
                     GL_UNSIGNED_BYTE, rows.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mat.wrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mat.wrapT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    const GLfloat black[4] = {0, 0, 0, 1};
    for (const SceneTriangle& t : scene.triangles) {
        const SceneMaterial& mat = scene.materials[t.material];
        if (mat.doubleSided) {
            glDisable(GL_CULL_FACE); // the back shows, lit from its side
        } else {
            glEnable(GL_CULL_FACE);
        }
        if (mat.image >= 0) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, textures[t.material]);
            // The model's textured faces lit as the map lights its own.
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, texturedAmbient);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, texturedDiffuse);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 0);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
        } else {
            glDisable(GL_TEXTURE_2D);
            GLfloat colour[4] = {mat.diffuse[0], mat.diffuse[1], mat.diffuse[2], 1};
            if (scene.vertexColours[t.material]) {
                for (int k = 0; k < 3; k++) {
                    colour[k] = (t.colour[0][k] + t.colour[1][k] + t.colour[2][k]) / 3.0f;
                }
            }
            const GLfloat ambient[4] = {colour[0] / 4, colour[1] / 4, colour[2] / 4, 1};
            const GLfloat specular[4] = {mat.specular[0], mat.specular[1], mat.specular[2], 1};
            const GLfloat emission[4] = {mat.emission[0], mat.emission[1], mat.emission[2], 1};
            glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
            glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
            glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
            glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, mat.shininess);
            glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
        }
        float u[3], w[3];
        for (int i = 0; i < 3; i++) {
            u[i] = t.p[1][i] - t.p[0][i];
            w[i] = t.p[2][i] - t.p[0][i];
        }
        glBegin(GL_TRIANGLES);
        glNormal3f(u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]);
        for (int i = 0; i < 3; i++) {
            glTexCoord2f(t.uv[i][0], t.uv[i][1]);
            glVertex3f(t.p[i][0] * worldScale, t.p[i][1] * worldScale, t.p[i][2] * worldScale);
        }
        glEnd();
    }
    glDisable(GL_TEXTURE_2D);
    glFinish();
    glDeleteTextures((GLsizei)textures.size(), textures.data());
    Picture picture;
    std::vector<uint8_t> rows((size_t)viewWidth * viewHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, viewWidth, viewHeight, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    for (int y = viewHeight - 1; y >= 0; y--) {
        picture.rgb.insert(picture.rgb.end(), &rows[(size_t)y * viewWidth * 3],
                           &rows[(size_t)(y + 1) * viewWidth * 3]);
    }
    return picture;
}

Window findWindow(Display* display, Window under, const char* name) {
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, under, &root, &parent, &children, &count)) {
        return 0;
    }
    Window found = 0;
    for (unsigned i = 0; i < count && !found; i++) {
        char* title = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &title) && title && strcmp(title, name) == 0 &&
            XGetWindowAttributes(display, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
            found = children[i];
        }
        if (title) {
            XFree(title);
        }
        if (!found) {
            found = findWindow(display, children[i], name);
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

Picture grab(Display* display, Window window) {
    Picture picture;
    XImage* image = XGetImage(display, window, 0, 0, viewWidth, viewHeight, AllPlanes, ZPixmap);
    if (!image) {
        return picture;
    }
    for (int y = 0; y < viewHeight; y++) {
        for (int x = 0; x < viewWidth; x++) {
            unsigned long pixel = XGetPixel(image, x, y);
            picture.rgb.push_back((uint8_t)((pixel & image->red_mask) >> 16));
            picture.rgb.push_back((uint8_t)((pixel & image->green_mask) >> 8));
            picture.rgb.push_back((uint8_t)(pixel & image->blue_mask));
        }
    }
    XDestroyImage(image);
    return picture;
}

// Runs roomwalk-windowed in the folder and takes its picture once it shows
// something and two grabs in a row agree. The time-out is one that only a
// broken program reaches.
Picture walk(const std::string& folder, std::string* why) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *why = "no display";
        return {};
    }
    // On the anchor, so that the first frame's mouse look turns nothing.
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, 200, 160);
    XSync(display, False);
    pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (chdir(folder.c_str()) == 0) {
            int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, STDERR_FILENO);
            }
            execl(ROOMWALK_WINDOWED, ROOMWALK_WINDOWED, (char*)nullptr);
        }
        _exit(127);
    }
    Picture last, settled;
    auto start = std::chrono::steady_clock::now();
    Window window = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            *why = "roomwalk-windowed ended early";
            pid = 0;
            break;
        }
        if (!window) {
            window = findWindow(display, DefaultRootWindow(display), "Roomwalk");
        }
        if (window) {
            Picture picture = grab(display, window);
            if (!picture.empty() && !allBlack(picture) && picture.rgb == last.rgb) {
                settled = picture;
                break;
            }
            last = picture;
        }
        usleep(50000);
    }
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    XCloseDisplay(display);
    if (settled.empty() && why->empty()) {
        *why = "the picture never settled";
    }
    return settled;
}

void savePng(const std::string& path, const Picture& picture) {
    stbi_write_png(path.c_str(), viewWidth, viewHeight, 3, picture.rgb.data(), viewWidth * 3);
}

int runImporter(const std::string& model, const std::string& out, const std::string& start,
                std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"roomwalk-import", "--start", start};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(model);
    args.push_back(out);
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    int status = runImport((int)args.size(), argv.data());
    testing::internal::GetCapturedStdout();
    return status;
}

// How far a channel of the walked picture is from the reference's: from
// the same pixel, or with slack, from the nearest value among the pixels
// within `slack` of it, for images whose hard edges fall a texel either way.
int offBy(const Picture& walked, const Picture& reference, size_t i, int slack) {
    int value = walked.rgb[i], low = 255, high = 0;
    int pixel = (int)(i / 3), channel = (int)(i % 3);
    int x = pixel % viewWidth, y = pixel / viewWidth;
    for (int dy = -slack; dy <= slack; dy++) {
        for (int dx = -slack; dx <= slack; dx++) {
            int nx = std::min(std::max(x + dx, 0), viewWidth - 1);
            int ny = std::min(std::max(y + dy, 0), viewHeight - 1);
            int near = reference.rgb[((size_t)ny * viewWidth + nx) * 3 + channel];
            low = std::min(low, near);
            high = std::max(high, near);
        }
    }
    return value < low ? low - value : (value > high ? value - high : 0);
}

// Imports the model, walks it from the scene's eye and compares the window
// with the reference; the reference stays drawn, for the caller to look
// into with project().
void expectWalkShowsScene(const Scene& scene, const std::string& model, const std::string& out,
                          int slack, Picture* walked) {
    char start[200];
    snprintf(start, sizeof start, "%g %g %g %g %g", scene.eye[0], scene.eye[1], scene.eye[2],
             scene.pitch, scene.yaw);
    ASSERT_EQ(runImporter(model, out, start), 0);

    std::string why;
    *walked = walk(out, &why);
    ASSERT_FALSE(walked->empty()) << why;
    Picture reference = drawReference(scene);
    ASSERT_FALSE(allBlack(reference));

    int over = 0, worst = 0, covered = 0;
    for (size_t i = 0; i < walked->rgb.size(); i++) {
        int difference = offBy(*walked, reference, i, slack);
        worst = std::max(worst, difference);
        over += difference > tolerance;
        covered += reference.rgb[i] != 0;
    }
    // The scene fills much of the view: a blank picture cannot pass.
    EXPECT_GT(covered, (int)walked->rgb.size() / 4);
    // KEEP_PICTURES=1 keeps them for a person to look at.
    if (over > 0 || getenv("KEEP_PICTURES")) {
        savePng(out + "/../walked.png", *walked);
        savePng(out + "/../reference.png", reference);
    }
    EXPECT_EQ(over, 0) << "channels off by more than " << tolerance << ", the worst by " << worst
                       << "; pictures in " << out << "/..";
}

struct PixelCase {
    const char* description;
    Scene (*scene)();
    enum { Gltf, Obj } format;
    ImageForm images;
    bool secondChannel = false;
};

class ImportPixelTest : public testing::TestWithParam<PixelCase> {};

TEST_P(ImportPixelTest, WalkingTheImportShowsWhatTheModelShows) {
    const PixelCase& c = GetParam();
    Scene scene = c.scene();
    std::string folder = testNameOf(c.description);
    std::string model = c.format == PixelCase::Obj
                            ? writeObj(scene, folder)
                            : writeGltf(scene, folder, c.images, c.secondChannel);
    Picture walked;
    expectWalkShowsScene(scene, model, tempDir() + "/" + folder + "/house", 0, &walked);
}

const PixelCase pixelCases[] = {
    {"textured glTF with image files", texturedScene, PixelCase::Gltf, ImageForm::Files},
    {"textured glTF with the images inside", texturedScene, PixelCase::Gltf, ImageForm::Inside},
    {"textured glTF with WebP image files", texturedScene, PixelCase::Gltf, ImageForm::WebpFiles},
    {"textured glTF with WebP images inside", texturedScene, PixelCase::Gltf,
     ImageForm::WebpInside},
    {"textured glTF through its second coordinates", texturedScene, PixelCase::Gltf,
     ImageForm::Files, true},
    {"colours and materials from OBJ", colouredScene, PixelCase::Obj, ImageForm::Files},
};

INSTANTIATE_TEST_SUITE_P(Scenes, ImportPixelTest, testing::ValuesIn(pixelCases),
                         [](const testing::TestParamInfo<PixelCase>& info) {
                             return testNameOf(info.param.description);
                         });

// The baked images of a house: how many, and their texels in all, from
// their BMP headers.
void countBakes(const std::string& house, int64_t* images, int64_t* texels) {
    *images = *texels = 0;
    std::string folder = house + "/map_info/textures/";
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        FILE* file = fopen((folder + entry->d_name).c_str(), "rb");
        uint8_t header[26];
        if (file && fread(header, 1, sizeof header, file) == sizeof header) {
            int32_t width, height;
            memcpy(&width, header + 18, 4);
            memcpy(&height, header + 22, 4);
            (*images)++;
            *texels += (int64_t)width * height;
        }
        if (file) {
            fclose(file);
        }
    }
    if (dir) {
        closedir(dir);
    }
}

// The mean difference per channel between the mean colours of the two
// pictures' blocks of side x side pixels.
double blockDifference(const Picture& a, const Picture& b, int side) {
    int across = viewWidth / side, down = viewHeight / side;
    int64_t sum = 0;
    for (int by = 0; by < down; by++) {
        for (int bx = 0; bx < across; bx++) {
            for (int c = 0; c < 3; c++) {
                int64_t inA = 0, inB = 0;
                for (int y = by * side; y < (by + 1) * side; y++) {
                    for (int x = bx * side; x < (bx + 1) * side; x++) {
                        size_t i = ((size_t)y * viewWidth + x) * 3 + c;
                        inA += a.rgb[i];
                        inB += b.rgb[i];
                    }
                }
                sum += std::abs(inA - inB);
            }
        }
    }
    return (double)sum / (double)(side * side) / (double)(across * down * 3);
}

// The picture harness: a house drawn by the programs' own drawing, its
// textures loaded as they load them, from a pose, in the windowed
// program's view; and what two houses show of the same model from the
// same poses.
Picture drawHouse(const std::string& house, const StartPose& pose) {
    ensureGlWindow(viewWidth, viewHeight);
    resetState();
    char here[4096];
    if (!getcwd(here, sizeof here) || chdir(house.c_str()) != 0) {
        return {};
    }
    theMap = readMap("map_info/house.txt");
    Picture picture;
    if (theMap) {
        testing::internal::CaptureStderr(); // a dot per texture
        loadTextures();
        testing::internal::GetCapturedStderr();
        glViewport(0, 0, viewWidth, viewHeight);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(windowedSettings.fieldOfView, (double)viewWidth / viewHeight, nearDistance,
                       windowedSettings.farDistance);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glRotatef(pose.pitch, 1, 0, 0);
        glRotatef(pose.yaw, 0, 1, 0);
        glTranslatef(-pose.eye[0] * worldScale, -pose.eye[1] * worldScale,
                     -pose.eye[2] * worldScale);
        drawWorld();
        glDisable(GL_TEXTURE_2D);
        glFinish();
        std::vector<uint8_t> rows((size_t)viewWidth * viewHeight * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, viewWidth, viewHeight, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
        for (int y = viewHeight - 1; y >= 0; y--) {
            picture.rgb.insert(picture.rgb.end(), &rows[(size_t)y * viewWidth * 3],
                               &rows[(size_t)(y + 1) * viewWidth * 3]);
        }
        if (textureIds) {
            glDeleteTextures(theMap->numTextures, textureIds);
            delete[] textureIds;
            textureIds = nullptr;
        }
        freeMap(theMap);
        theMap = nullptr;
    }
    EXPECT_EQ(chdir(here), 0);
    return picture;
}

// The share of the picture's pixels that show anything.
double coverageOf(const Picture& picture) {
    int64_t shown = 0;
    for (size_t p = 0; p + 2 < picture.rgb.size(); p += 3) {
        shown += picture.rgb[p] || picture.rgb[p + 1] || picture.rgb[p + 2];
    }
    return picture.rgb.empty() ? 0.0 : (double)shown / (double)(picture.rgb.size() / 3);
}

// The house's start pose and three more around the middle of its
// surfaces, a quarter turn apart, each looking at it as the start does.
std::vector<StartPose> posesAround(const std::string& house) {
    Map* map = readMap((house + "/map_info/house.txt").c_str());
    if (!map) {
        ADD_FAILURE() << "no map in " << house;
        return {};
    }
    StartPose start = startPoseOf(*map);
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int s = 0; s < map->numSurfaces; s++) {
        for (const auto& corner : map->surfaces[s].vertices) {
            for (int i = 0; i < 3; i++) {
                low[i] = std::fmin(low[i], corner[i]);
                high[i] = std::fmax(high[i], corner[i]);
            }
        }
    }
    freeMap(map);
    double cx = (low[0] + high[0]) / 2, cz = (low[2] + high[2]) / 2;
    std::vector<StartPose> poses;
    for (int quarter = 0; quarter < 4; quarter++) {
        double a = quarter * M_PI / 2, x = start.eye[0] - cx, z = start.eye[2] - cz;
        StartPose pose = start;
        pose.eye[0] = (float)(cx + x * std::cos(a) - z * std::sin(a));
        pose.eye[2] = (float)(cz + x * std::sin(a) + z * std::cos(a));
        pose.yaw = (float)(start.yaw + quarter * 90.0);
        poses.push_back(pose);
    }
    return poses;
}

// What a budgeted house shows of a model against the unreduced house,
// from each pose: the share of the pixels it covers of those the
// unreduced one covers, and the mean difference of their 16 x 16 block
// means. Saved as PNGs beside the houses when asked (KEEP_PICTURES).
struct PictureMatch {
    double coverage; // budgeted / unreduced
    double blocks;   // per channel, in 8-bit steps
};
std::vector<PictureMatch> comparePictures(const std::string& budgeted,
                                          const std::string& unreduced) {
    std::vector<PictureMatch> matches;
    int n = 0;
    for (const StartPose& pose : posesAround(unreduced)) {
        Picture kept = drawHouse(budgeted, pose), all = drawHouse(unreduced, pose);
        if (kept.empty() || all.empty()) {
            ADD_FAILURE() << "a house could not be drawn";
            return matches;
        }
        if (getenv("KEEP_PICTURES")) {
            savePng(budgeted + "-" + std::to_string(n) + ".png", kept);
            savePng(unreduced + "-" + std::to_string(n) + ".png", all);
        }
        n++;
        double allCover = coverageOf(all);
        matches.push_back(
            {allCover > 0 ? coverageOf(kept) / allCover : 0.0, blockDifference(kept, all, 16)});
    }
    return matches;
}

// A model far over the house's budgets imports within them, and walking it
// looks like the model on average: leaves that gave up their patch of the
// atlas show its mean colour, a trunk that repeats its bark shows it from
// one period's bake.
TEST(ImportTreeTest, ABudgetedTreeLooksLikeTheModelOnAverage) {
    Scene scene = treeScene();
    ASSERT_GT(scene.triangles.size(), 100000u);
    std::string model = writeGltf(scene, "tree", ImageForm::Files);
    std::string out = tempDir() + "/tree/house";
    char start[200];
    snprintf(start, sizeof start, "%g %g %g %g %g", scene.eye[0], scene.eye[1], scene.eye[2],
             scene.pitch, scene.yaw);
    ASSERT_EQ(runImporter(model, out, start), 0);
    int64_t images, texels;
    countBakes(out, &images, &texels);
    const ImportOptions defaults;
    EXPECT_GT(images, 0);
    EXPECT_LE(images, defaults.maxImages);
    EXPECT_LE(texels, defaults.maxTexels);
    Map* map = readMap((out + "/map_info/house.txt").c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_GT(map->numSurfaces, defaults.maxSurfaces / 2);
    EXPECT_LE(map->numSurfaces, defaults.maxSurfaces);

    std::string why;
    Picture walked = walk(out, &why);
    ASSERT_FALSE(walked.empty()) << why;
    Picture reference = drawReference(scene);
    int64_t covered = 0;
    for (uint8_t value : reference.rgb) {
        covered += value != 0;
    }
    EXPECT_GT(covered, (int64_t)walked.rgb.size() / 4);
    double mean = blockDifference(walked, reference, treeBlock);
    if (mean > treeTolerance || getenv("KEEP_PICTURES")) {
        savePng(out + "/../walked.png", walked);
        savePng(out + "/../reference.png", reference);
    }
    EXPECT_LE(mean, treeTolerance) << "pictures in " << out << "/..";
    printf("tree: %lld images, %lld texels, mean difference %.2f\n", (long long)images,
           (long long)texels, mean);
}

// The budget may cost surfaces, never the picture: a model built like a
// real one, over the budget, covers within a tenth of the pixels the
// unreduced import covers, from the start and from three more views around
// it, and its blocks of 16 x 16 pixels look alike. It comes within twice
// the budget, unless its pieces of few triangles alone are over that
// (the boxes on the table): then every one is kept as it is.
struct BudgetCase {
    const char* description;
    Scene (*scene)();
    int64_t budget;
    bool allKept = false; // every triangle of the model stays
};

class ImportBudgetPictureTest : public testing::TestWithParam<BudgetCase> {};

TEST_P(ImportBudgetPictureTest, TheBudgetKeepsThePicture) {
    const BudgetCase& c = GetParam();
    Scene scene = c.scene();
    std::string name = testNameOf(c.description);
    std::string model = writeGltf(scene, name, ImageForm::Files);
    std::string folder = tempDir() + "/" + name + "/";
    char start[200];
    snprintf(start, sizeof start, "%g %g %g %g %g", scene.eye[0], scene.eye[1], scene.eye[2],
             scene.pitch, scene.yaw);
    ASSERT_EQ(runImporter(model, folder + "budgeted", start,
                          {"--max-surfaces", std::to_string(c.budget)}),
              0);
    ASSERT_EQ(runImporter(model, folder + "unreduced", start, {"--max-surfaces", "0"}), 0);
    // The map reader keeps one map at a time.
    Map* map = readMap((folder + "budgeted/map_info/house.txt").c_str());
    ASSERT_NE(map, nullptr);
    int surfaces = map->numSurfaces;
    freeMap(map);
    if (c.allKept) {
        Map* all = readMap((folder + "unreduced/map_info/house.txt").c_str());
        ASSERT_NE(all, nullptr);
        EXPECT_EQ(surfaces, all->numSurfaces);
        freeMap(all);
    } else {
        EXPECT_LE(surfaces, 2 * c.budget);
    }
    printf("%s: %zu triangles, %d surfaces within a budget of %lld\n", c.description,
           scene.triangles.size(), surfaces, (long long)c.budget);
    std::vector<PictureMatch> matches = comparePictures(folder + "budgeted", folder + "unreduced");
    ASSERT_EQ(matches.size(), 4u);
    for (size_t i = 0; i < matches.size(); i++) {
        printf("  view %zu: %.3f of the coverage, blocks %.2f apart\n", i, matches[i].coverage,
               matches[i].blocks);
        EXPECT_NEAR(matches[i].coverage, 1.0, 0.1) << "view " << i;
        EXPECT_LE(matches[i].blocks, treeTolerance) << "view " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, ImportBudgetPictureTest,
                         testing::Values(BudgetCase{"a tree of leaves in clusters joined to twigs",
                                                    clusterTreeScene, 20000},
                                         BudgetCase{"small objects on a table", smallObjectsScene,
                                                    1500, true}),
                         [](const testing::TestParamInfo<BudgetCase>& info) {
                             return testNameOf(info.param.description);
                         });

// The surfaces of a house per material of the scene, by their colour.
std::vector<int> surfacesByMaterial(const std::string& house, const Scene& scene) {
    std::vector<int> counts(scene.materials.size(), 0);
    Map* map = readMap((house + "/map_info/house.txt").c_str());
    if (!map) {
        ADD_FAILURE() << "no map in " << house;
        return counts;
    }
    for (int q = 0; q < map->numSurfaces; q++) {
        for (size_t m = 0; m < scene.materials.size(); m++) {
            const float* want = scene.materials[m].diffuse;
            const float* have = map->surfaces[q].color;
            counts[m] += std::fabs(have[0] - want[0]) + std::fabs(have[1] - want[1]) +
                             std::fabs(have[2] - want[2]) <
                         1e-4f;
        }
    }
    freeMap(map);
    return counts;
}

// The budget never costs an object: in a furnished room whose two plants
// alone are far over it, every door leaf, frame, shelf, pot and the table
// keep every surface they have unbudgeted, while the plants are simplified
// until the room fits, and the walk looks as the unbudgeted one does from
// the start and three more views. Where the plants cannot give up enough
// without showing it, the room stays over the budget (up to twice it) as
// it looks; under a budget the light pieces alone are far over, nothing is
// left out either (the pieces of a box each untouched, the table and the
// plants simplified as far as they go), and the summary says how far over
// the budget the house stays.
TEST(ImportFurnishedRoomTest, TheBudgetKeepsEveryObject) {
    Scene scene = furnishedRoomScene();
    std::string model = writeGltf(scene, "furnished-room", ImageForm::Files);
    std::string folder = tempDir() + "/furnished-room/";
    char start[200];
    snprintf(start, sizeof start, "%g %g %g %g %g", scene.eye[0], scene.eye[1], scene.eye[2],
             scene.pitch, scene.yaw);
    ASSERT_EQ(runImporter(model, folder + "unreduced", start, {"--max-surfaces", "0"}), 0);
    std::vector<int> all = surfacesByMaterial(folder + "unreduced", scene);
    int light = 0;
    for (int m = 0; m < roomMaterials; m++) {
        ASSERT_GT(all[m], 0) << "material " << m;
        light += m == Leaves ? 0 : all[m];
    }
    const struct {
        int64_t budget;
        bool met;   // the plants can give up enough
        bool looks; // the room looks as unbudgeted, its table untouched
    } cases[] = {{3000, true, true}, {1000, false, true}, {light / 2, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE("budget " + std::to_string(c.budget));
        std::string house = folder + "budget-" + std::to_string(c.budget);
        ToolRun run = runTool(runImport, {"roomwalk-import", "--start", start, "--max-surfaces",
                                          std::to_string(c.budget), model, house});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<int> kept = surfacesByMaterial(house, scene);
        int surfaces = 0;
        for (int m = 0; m < roomMaterials; m++) {
            surfaces += kept[m];
            if (m == Leaves) {
                EXPECT_GT(kept[m], 0) << "the plants were lost";
                EXPECT_LT(kept[m], all[m]) << "the plants were not simplified";
            } else if (m == TableTop && !c.looks) {
                EXPECT_GT(kept[m], 0) << "the table was lost";
            } else {
                EXPECT_EQ(kept[m], all[m]) << "material " << m << " lost surfaces";
            }
        }
        std::string over =
            " over the budget of " + std::to_string(c.budget) + ": every object kept";
        if (c.met) {
            EXPECT_LE(surfaces, c.budget);
            EXPECT_EQ(run.out.find(over), std::string::npos) << run.out;
        } else {
            EXPECT_GT(surfaces, c.budget);
            EXPECT_NE(run.out.find(std::to_string(surfaces) + " surfaces, " +
                                   std::to_string(surfaces - c.budget) + " ("),
                      std::string::npos)
                << run.out;
            EXPECT_NE(run.out.find(over), std::string::npos) << run.out;
        }
        std::vector<PictureMatch> matches = comparePictures(house, folder + "unreduced");
        ASSERT_EQ(matches.size(), 4u);
        for (size_t i = 0; i < matches.size(); i++) {
            printf("furnished room, budget %lld, view %zu: %d surfaces, %.3f of the coverage, "
                   "blocks %.2f apart\n",
                   (long long)c.budget, i, surfaces, matches[i].coverage, matches[i].blocks);
            EXPECT_NEAR(matches[i].coverage, 1.0, c.looks ? 0.02 : 0.1) << "view " << i;
            if (c.looks) {
                EXPECT_LE(matches[i].blocks, 3.0) << "view " << i;
            }
        }
    }
}

// The importer tells what a start pose shows on a grid of its own,
// without GL (the first view, the camera it moves, the corpus test's
// count): from several poses that grid's share agrees with the programs'
// own drawing, at the window's size, within a few pixels along the
// outlines.
TEST(ImportFirstViewTest, TheImportersMeasureOfAViewAgreesWithTheDrawing) {
    Scene scene = ballScene();
    std::string model = writeGltf(scene, "measured-ball", ImageForm::Files);
    std::string house = tempDir() + "/measured-ball/house";
    char start[200];
    snprintf(start, sizeof start, "%g %g %g %g %g", scene.eye[0], scene.eye[1], scene.eye[2],
             scene.pitch, scene.yaw);
    ASSERT_EQ(runImporter(model, house, start), 0);
    Map* map = readMap((house + "/map_info/house.txt").c_str());
    ASSERT_NE(map, nullptr);
    std::vector<Quad> quads((size_t)map->numSurfaces);
    for (int q = 0; q < map->numSurfaces; q++) {
        memcpy(quads[q].corners, map->surfaces[q].vertices, sizeof quads[q].corners);
    }
    freeMap(map);
    ViewGrid window;
    window.columns = viewWidth;
    window.rows = viewHeight;
    std::vector<StartPose> poses = posesAround(house);
    StartPose near = poses[0], aside = poses[0];
    for (int i = 0; i < 3; i++) {
        near.eye[i] = (near.eye[i] + 0.0f) * 0.5f; // halfway to the origin
    }
    aside.yaw += 20; // the ball at the window's edge
    poses.push_back(near);
    poses.push_back(aside);
    for (const StartPose& pose : poses) {
        double drawn = coverageOf(drawHouse(house, pose));
        double measured = viewCoverage(pose, quads, window);
        EXPECT_GT(drawn, 0.01);
        EXPECT_NEAR(measured, drawn, 0.01) << "yaw " << pose.yaw;
    }
}

// A piece of furniture in centimetres, as libraries write it, comes in at
// its size and its first view shows it, a fair share of the window.
TEST(ImportFirstViewTest, FurnitureInCentimetresIsSeenAtItsSize) {
    Scene scene = colouredScene();
    for (SceneTriangle& t : scene.triangles) {
        for (auto& corner : t.p) {
            for (float& value : corner) {
                value *= 60.0f; // a model of a metre or two, in centimetres
            }
        }
    }
    std::string model = writeObj(scene, "furniture-cm");
    std::string house = tempDir() + "/furniture-cm/house";
    std::vector<std::string> args = {"roomwalk-import", model, house};
    ToolRun run = runTool(runImport, args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("  taken as centimetres: "), std::string::npos) << run.out;
    Map* map = readMap((house + "/map_info/house.txt").c_str());
    ASSERT_NE(map, nullptr);
    StartPose start = startPoseOf(*map);
    freeMap(map);
    double shown = coverageOf(drawHouse(house, start));
    printf("furniture in centimetres: %.2f of the first view\n", shown);
    EXPECT_GT(shown, 0.05);
}

// Simplified to a twentieth of its surfaces, the ball keeps its outline:
// the pixels that the walk and the model's own triangles disagree on being
// background are a thin line along the outline.
TEST(ImportBallTest, ASimplifiedModelKeepsItsSilhouette) {
    Scene scene = ballScene();
    std::string model = writeGltf(scene, "ball", ImageForm::Files);
    std::string out = tempDir() + "/ball/house";
    char start[200];
    snprintf(start, sizeof start, "%g %g %g %g %g", scene.eye[0], scene.eye[1], scene.eye[2],
             scene.pitch, scene.yaw);
    ASSERT_EQ(runImporter(model, out, start, {"--max-surfaces", "3000"}), 0);
    std::string why;
    Picture walked = walk(out, &why);
    ASSERT_FALSE(walked.empty()) << why;
    Picture reference = drawReference(scene);
    int outline = 0, inside = 0;
    for (size_t p = 0; p < walked.rgb.size(); p += 3) {
        bool a = walked.rgb[p] || walked.rgb[p + 1] || walked.rgb[p + 2];
        bool b = reference.rgb[p] || reference.rgb[p + 1] || reference.rgb[p + 2];
        outline += a != b;
        inside += b;
    }
    EXPECT_GT(inside, viewWidth * viewHeight / 8);
    if (outline > ballTolerance || getenv("KEEP_PICTURES")) {
        savePng(out + "/../walked.png", walked);
        savePng(out + "/../reference.png", reference);
    }
    EXPECT_LE(outline, ballTolerance) << "of " << inside << "; pictures in " << out << "/..";
    printf("ball: %d pixels differ in coverage of %d\n", outline, inside);
}

using Json = nlohmann::json;

const std::string transformSample = "/usr/share/assimp/models/glTF2/textureTransform/";

// The floats of a float accessor, tightly packed in its view.
std::vector<float> sampleFloats(const Json& doc, const std::string& bin, int index) {
    const Json& accessor = doc["accessors"][index];
    const Json& view = doc["bufferViews"][accessor["bufferView"].get<int>()];
    int components = accessor["type"] == "VEC3" ? 3 : (accessor["type"] == "VEC2" ? 2 : 1);
    size_t offset = view.value("byteOffset", 0) + accessor.value("byteOffset", 0);
    std::vector<float> values((size_t)accessor["count"].get<int>() * components);
    memcpy(values.data(), bin.data() + offset, values.size() * 4);
    return values;
}

void addSampleImages(Scene* s, const Json& doc) {
    for (const Json& image : doc["images"]) {
        int width, height, channels;
        std::string path = transformSample + image["uri"].get<std::string>();
        uint8_t* rgb = stbi_load(path.c_str(), &width, &height, &channels, 3);
        ASSERT_NE(rgb, nullptr) << path;
        s->images.push_back(
            {path, width, height, std::vector<uint8_t>(rgb, rgb + width * height * 3)});
        stbi_image_free(rgb);
    }
    for (const Json& material : doc["materials"]) {
        const Json& texture =
            doc["textures"]
               [material["pbrMetallicRoughness"]["baseColorTexture"]["index"].get<int>()];
        SceneMaterial m;
        m.image = texture["source"];
        if (texture.contains("sampler")) {
            const Json& sampler = doc["samplers"][texture["sampler"].get<int>()];
            m.wrapS = sampler.value("wrapS", glRepeat);
            m.wrapT = sampler.value("wrapT", glRepeat);
        }
        s->materials.push_back(m);
    }
    s->vertexColours.assign(s->materials.size(), false);
}

// A glTF texture coordinate under the material's KHR_texture_transform, as
// the sample's markers show it: scaled, turned, then moved; then turned the
// map's way up.
P2 transformed(const Json& material, float u, float v) {
    const Json& info = material["pbrMetallicRoughness"]["baseColorTexture"];
    Json t =
        info.contains("extensions") ? info["extensions"]["KHR_texture_transform"] : Json::object();
    std::vector<double> offset = t.value("offset", std::vector<double>{0, 0});
    std::vector<double> scale = t.value("scale", std::vector<double>{1, 1});
    double r = t.value("rotation", 0.0), c = std::cos(r), sn = std::sin(r);
    double su = u * scale[0], sv = v * scale[1];
    return {(float)(c * su + sn * sv + offset[0]), (float)(1 - (-sn * su + c * sv + offset[1]))};
}

// A node's meshes, placed by its translation and scale (the sample has no
// turned nodes) after its parents'.
void addSampleNode(Scene* s, const Json& doc, const std::string& bin, int index,
                   const float parent[3], float parentScale) {
    const Json& node = doc["nodes"][index];
    std::vector<float> move = node.value("translation", std::vector<float>{0, 0, 0});
    float scale = parentScale * node.value("scale", std::vector<float>{1, 1, 1})[0];
    float at[3];
    for (int i = 0; i < 3; i++) {
        at[i] = parent[i] + parentScale * move[i];
    }
    for (const Json& primitive : node.contains("mesh")
                                     ? doc["meshes"][node["mesh"].get<int>()]["primitives"]
                                     : Json::array()) {
        std::vector<float> p = sampleFloats(doc, bin, primitive["attributes"]["POSITION"]);
        std::vector<float> uv = sampleFloats(doc, bin, primitive["attributes"]["TEXCOORD_0"]);
        const Json& indices = doc["accessors"][primitive["indices"].get<int>()];
        const Json& view = doc["bufferViews"][indices["bufferView"].get<int>()];
        std::vector<uint32_t> corners(indices["count"].get<int>());
        memcpy(corners.data(), bin.data() + view.value("byteOffset", 0), corners.size() * 4);
        int material = primitive["material"];
        for (size_t i = 0; i + 2 < corners.size(); i += 3) {
            P3 q[3];
            P2 t[3];
            for (int k = 0; k < 3; k++) {
                uint32_t c = corners[i + k];
                q[k] = {at[0] + scale * p[c * 3], at[1] + scale * p[c * 3 + 1],
                        at[2] + scale * p[c * 3 + 2]};
                t[k] = transformed(doc["materials"][material], uv[c * 2], uv[c * 2 + 1]);
            }
            addTriangle(s, q[0], q[1], q[2], t[0], t[1], t[2], material);
        }
    }
    for (const Json& child : node.value("children", Json::array())) {
        addSampleNode(s, doc, bin, child, at, scale);
    }
}

Scene textureTransformScene() {
    Scene s;
    Json doc = Json::parse(readWholeFile(transformSample + "TextureTransformTest.gltf"));
    std::string bin = readWholeFile(transformSample + "TextureTransformTest.bin");
    addSampleImages(&s, doc);
    const float origin[3] = {0, 0, 0};
    for (const Json& node : doc["scenes"][0]["nodes"]) {
        addSampleNode(&s, doc, bin, node, origin, 1.0f);
    }
    s.eye[0] = 0, s.eye[1] = 0, s.eye[2] = 5.5f;
    s.pitch = 0, s.yaw = 0;
    return s;
}

// Where the reference drawn last puts a point of the scene, in the picture.
bool project(float x, float y, float z, int* column, int* row) {
    GLdouble model[16], projection[16], wx, wy, wz;
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (!gluProject(x * worldScale, y * worldScale, z * worldScale, model, projection, viewport,
                    &wx, &wy, &wz)) {
        return false;
    }
    *column = (int)wx;
    *row = viewHeight - 1 - (int)wy;
    return *column >= 2 && *column < viewWidth - 2 && *row >= 2 && *row < viewHeight - 2;
}

// The mean colour of the 5 x 5 pixels around a point of the scene.
void meanAround(const Picture& picture, float x, float y, int mean[3]) {
    int column = 0, row = 0;
    mean[0] = mean[1] = mean[2] = 0;
    ASSERT_TRUE(project(x, y, 0, &column, &row));
    for (int r = row - 2; r <= row + 2; r++) {
        for (int c = column - 2; c <= column + 2; c++) {
            for (int k = 0; k < 3; k++) {
                mean[k] += picture.rgb[((size_t)r * viewWidth + c) * 3 + k] / 25;
            }
        }
    }
}

// The line along which the black pixels inside a square of the scene
// spread most (an arrow's shaft), and how far a point of the scene lies
// from it, in pixels.
double offArrow(const Picture& picture, const float centre[2], float half, const float at[2]) {
    int x0, y0, x1, y1, px, py;
    EXPECT_TRUE(project(centre[0] - half, centre[1] + half, 0, &x0, &y0));
    EXPECT_TRUE(project(centre[0] + half, centre[1] - half, 0, &x1, &y1));
    EXPECT_TRUE(project(centre[0] + at[0], centre[1] + at[1], 0, &px, &py));
    double n = 0, mx = 0, my = 0, sxx = 0, syy = 0, sxy = 0;
    for (int pass = 0; pass < 2; pass++) {
        for (int y = y0 + 3; y < y1 - 3; y++) {
            for (int x = x0 + 3; x < x1 - 3; x++) {
                const uint8_t* p = &picture.rgb[((size_t)y * viewWidth + x) * 3];
                if (std::max({p[0], p[1], p[2]}) >= 40) {
                    continue;
                }
                n += pass == 0;
                mx += pass == 0 ? x : 0;
                my += pass == 0 ? y : 0;
                sxx += pass == 1 ? (x - mx) * (x - mx) : 0;
                syy += pass == 1 ? (y - my) * (y - my) : 0;
                sxy += pass == 1 ? (x - mx) * (y - my) : 0;
            }
        }
        if (pass == 0 && n > 0) {
            mx /= n, my /= n;
        }
    }
    EXPECT_GT(n, 50) << "no arrow";
    double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    return std::fabs(-(px - mx) * std::sin(angle) + (py - my) * std::cos(angle));
}

TEST(ImportPixelTest, TheTextureTransformSampleShowsItsCheckMarks) {
    Scene scene = textureTransformScene();
    ASSERT_EQ(scene.triangles.size(), 24u);
    Picture walked;
    std::string folder = tempDir() + "/transform-sample";
    mkdir(folder.c_str(), 0755);
    // The sample's images have hard edges and more texels than the view
    // has pixels for them: nearest sampling of the source and of a bake
    // with its own texel grid may pick texels two pixels apart there.
    expectWalkShowsScene(scene, transformSample + "TextureTransformTest.gltf", folder + "/house", 2,
                         &walked);
    if (walked.empty()) {
        return;
    }
    // The offset quads show the quarter of UV.png their offset picks: the
    // check marks "U" (green), "V" (blue) and "UV" (cyan), not the yellow
    // "not supported" sign of the quarter without offset.
    const struct {
        float x;
        bool red, green, blue;
    } quarters[] = {
        {-1.1f, false, true, false}, {0, false, false, true}, {1.1f, false, true, true}};
    for (const auto& q : quarters) {
        SCOPED_TRACE(q.x);
        int mean[3];
        meanAround(walked, q.x - 0.3f, 0.55f + 0.3f, mean);
        EXPECT_EQ(mean[0] > 100, q.red);
        EXPECT_EQ(mean[1] > 100, q.green);
        EXPECT_EQ(mean[2] > 100, q.blue);
    }
    // The turned arrows point at the check marks placed where the file says
    // they must be, not at the cross or the "not supported" sign that a
    // wrong turn or none would point at.
    const float rotation[2] = {-1.1f, -0.55f}, all[2] = {1.1f, -0.55f};
    const float correct[2] = {-0.079f, -0.516f}, allCorrect[2] = {-0.07f, -0.25f};
    const float cross[2] = {0.516f, 0.079f}, unsupported[2] = {0.278f, -0.278f};
    EXPECT_LT(offArrow(walked, rotation, 0.5f, correct), 5);
    EXPECT_GT(offArrow(walked, rotation, 0.5f, cross), 20);
    EXPECT_GT(offArrow(walked, rotation, 0.5f, unsupported), 20);
    EXPECT_LT(offArrow(walked, all, 0.5f, allCorrect), 5);
}

// A Sweet Home 3D home walked from the observer it saved: a red wall with
// a door, a green wall two metres behind it. Through the door the green
// wall shows; beside and above it, the red one.
TEST(ImportHomeTest, TheDoorsOpeningShowsWhatLiesBehindIt) {
    const std::string xml =
        "<?xml version='1.0'?><home wallHeight='250'>"
        "<observerCamera attribute='observerCamera' x='200' y='400' z='120' "
        "yaw='3.14159265' pitch='0'/>"
        "<doorOrWindow x='200' y='0' width='100' depth='20' height='210'/>"
        "<wall xStart='0' yStart='0' xEnd='400' yEnd='0' thickness='20' "
        "leftSideColor='FFFF0000' rightSideColor='FFFF0000'/>"
        "<wall xStart='-400' yStart='-200' xEnd='800' yEnd='-200' thickness='20' height='400' "
        "leftSideColor='FF00FF00' rightSideColor='FF00FF00'/></home>";
    std::string folder = tempDir() + "/home-door";
    mkdir(folder.c_str(), 0755);
    std::string home = folder + "/door.sh3d";
    int error = 0;
    zip_t* zip = zip_open(home.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    zip_file_add(zip, "Home.xml", zip_source_buffer(zip, xml.data(), xml.size(), 0), 0);
    ASSERT_EQ(zip_close(zip), 0);
    std::string out = folder + "/house";
    std::vector<std::string> args = {"roomwalk-import", home, out};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    testing::internal::CaptureStdout();
    int status = runImport((int)args.size(), argv.data());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0);
    std::string why;
    Picture walked = walk(out, &why);
    ASSERT_FALSE(walked.empty()) << why;
    // The reference's matrices, from the observer's eye, place the points.
    Scene eye = {};
    eye.eye[0] = 2.0f, eye.eye[1] = 1.2f, eye.eye[2] = 4.0f;
    drawReference(eye);
    const struct {
        const char* what;
        float x, y;
        bool green;
    } points[] = {{"through the door", 2.0f, 1.0f, true},
                  {"through the door, low", 2.3f, 0.6f, true},
                  {"beside the door", 1.0f, 1.0f, false},
                  {"beside the door, other side", 3.0f, 1.5f, false},
                  {"above the door", 2.0f, 2.3f, false}};
    for (const auto& point : points) {
        int column = 0, row = 0;
        ASSERT_TRUE(project(point.x, point.y, 0.1f, &column, &row)) << point.what;
        const uint8_t* p = &walked.rgb[((size_t)row * viewWidth + column) * 3];
        int red = p[0], green = p[1];
        EXPECT_EQ(green > red + 40, point.green) << point.what << ": " << red << " " << green;
        EXPECT_EQ(red > green + 40, !point.green) << point.what << ": " << red << " " << green;
    }
    if (getenv("KEEP_PICTURES")) {
        savePng(folder + "/walked.png", walked);
    }
}

} // namespace

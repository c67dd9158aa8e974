// Each image is small, square and a power of two, and tiles seamlessly where
// the house repeats it. Only integer hashing and plain float arithmetic are
// used, so every machine writes the same bytes and the committed files can be
// checked against a fresh run.
#include "house_textures.h"

#include "bmp.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const int maxSize = 128;

struct Image {
    int size;
    // Rows as a BMP file stores them, row 0 the bottom of the picture; a
    // side that is a power of two from 4 up needs no padding.
    uint8_t rgb[maxSize * maxSize * 3];
};

Image image;

struct Colour {
    float r, g, b;
};

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

float random01(int x, int y, uint32_t seed) {
    return (hash((uint32_t)x, (uint32_t)y, seed) & 0xffff) / 65535.0f;
}

float smooth(float t) {
    return t * t * (3.0f - 2.0f * t);
}

// Value noise on a lattice that wraps every `period` cells, so it tiles.
float valueNoise(float x, float y, int period, uint32_t seed) {
    int x0 = (int)x, y0 = (int)y;
    float fx = smooth(x - x0), fy = smooth(y - y0);
    int xa = x0 % period, xb = (x0 + 1) % period;
    int ya = y0 % period, yb = (y0 + 1) % period;
    float top = random01(xa, ya, seed) + (random01(xb, ya, seed) - random01(xa, ya, seed)) * fx;
    float bottom = random01(xa, yb, seed) + (random01(xb, yb, seed) - random01(xa, yb, seed)) * fx;
    return top + (bottom - top) * fy;
}

Colour mix(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour scale(Colour c, float f) {
    return {c.r * f, c.g * f, c.b * f};
}

uint8_t toByte(float v) {
    if (v <= 0.0f) {
        return 0;
    }
    if (v >= 1.0f) {
        return 255;
    }
    return (uint8_t)(v * 255.0f + 0.5f);
}

void setPixel(int x, int y, Colour c) {
    // y counts from the top of the picture, as the patterns are drawn.
    uint8_t* p = image.rgb + ((long)(image.size - 1 - y) * image.size + x) * 3;
    p[0] = toByte(c.r);
    p[1] = toByte(c.g);
    p[2] = toByte(c.b);
}

bool writeImage(const char* folder, const char* name) {
    char path[512];
    snprintf(path, sizeof path, "%s/%s", folder, name);
    int error = writeBmp(path, image.rgb, image.size, image.size);
    if (error) {
        fprintf(stderr, "cannot write %s: %s\n", path, strerror(error));
        return false;
    }
    return true;
}

// Eight courses of four bricks, every other course shifted by half a brick.
void drawBrick() {
    image.size = 128;
    const Colour mortar = {0.72f, 0.70f, 0.66f};
    const Colour brick = {0.62f, 0.27f, 0.18f};
    for (int y = 0; y < 128; y++) {
        int course = y / 16;
        for (int x = 0; x < 128; x++) {
            int shifted = (x + (course % 2) * 16) % 128;
            int column = shifted / 32;
            bool joint = y % 16 >= 14 || shifted % 32 >= 30;
            float grain = 0.85f + 0.3f * random01(x, y, 1);
            if (joint) {
                setPixel(x, y, scale(mortar, 0.9f + 0.1f * grain));
                continue;
            }
            float tone = 0.8f + 0.35f * random01(column, course, 2);
            float patch = 0.9f + 0.2f * valueNoise(x / 8.0f, y / 8.0f, 16, 3);
            setPixel(x, y, scale(brick, tone * patch * (0.95f + 0.05f * grain)));
        }
    }
}

// Four planks running up the picture, with grain and staggered end joints.
void drawWood() {
    image.size = 128;
    const Colour light = {0.71f, 0.50f, 0.30f};
    const Colour dark = {0.47f, 0.29f, 0.15f};
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++) {
            int plank = x / 32;
            int joint = (int)(random01(plank, 0, 4) * 128);
            bool seam = x % 32 == 31 || y == joint;
            float grain = valueNoise(x / 2.0f, y / 32.0f, 64, 5 + plank);
            float rings = grain * 6.0f - (int)(grain * 6.0f);
            Colour c = mix(light, dark, 0.35f * rings + 0.25f * random01(plank, 1, 6));
            c = scale(c, 0.95f + 0.08f * random01(x, y, 7));
            setPixel(x, y, seam ? scale(c, 0.55f) : c);
        }
    }
}

// Two by two glazed tiles in a chequer of cream and terracotta.
void drawTiles() {
    image.size = 64;
    const Colour cream = {0.90f, 0.86f, 0.76f};
    const Colour terracotta = {0.72f, 0.40f, 0.28f};
    const Colour grout = {0.55f, 0.53f, 0.50f};
    for (int y = 0; y < 64; y++) {
        for (int x = 0; x < 64; x++) {
            bool joint = x % 32 < 2 || y % 32 < 2;
            Colour tile = (x / 32 + y / 32) % 2 ? terracotta : cream;
            float glaze = 0.93f + 0.1f * valueNoise(x / 4.0f, y / 4.0f, 16, 8);
            setPixel(x, y, joint ? grout : scale(tile, glaze));
        }
    }
}

// Broad stripes with a small diamond between them; walls are often seen
// close up, so this one has the larger size.
void drawWallpaper() {
    image.size = 128;
    const Colour base = {0.86f, 0.80f, 0.66f};
    const Colour stripe = {0.78f, 0.68f, 0.52f};
    const Colour motif = {0.55f, 0.62f, 0.50f};
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++) {
            int sx = x % 64;
            Colour c = sx >= 16 && sx < 32 ? stripe : base;
            if (sx == 15 || sx == 32) {
                c = scale(stripe, 0.9f);
            }
            int dx = sx - 48, dy = y % 64 - 32;
            int d = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
            if (d <= 8) {
                c = d == 8 ? scale(motif, 0.8f) : motif;
            }
            setPixel(x, y, scale(c, 0.97f + 0.05f * random01(x, y, 9)));
        }
    }
}

// A rug: a red field with a diamond medallion inside a blue and gold border.
void drawCarpet() {
    image.size = 128;
    const Colour field = {0.55f, 0.12f, 0.12f};
    const Colour border = {0.14f, 0.20f, 0.42f};
    const Colour gold = {0.85f, 0.68f, 0.30f};
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++) {
            int edge = x < y ? x : y;
            int far = 127 - (x > y ? x : y);
            edge = edge < far ? edge : far;
            int dx = x - 64, dy = y - 64;
            int d = (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
            Colour c = field;
            if (edge < 14) {
                c = edge == 5 || edge == 6 || edge == 12 ? gold : border;
            } else if (d < 36) {
                c = d > 30 || d < 8 ? gold : border;
            }
            float pile = 0.85f + 0.2f * random01(x, y, 10);
            setPixel(x, y, scale(c, pile));
        }
    }
}

// A landscape in a wooden frame: sky, sun, two hills, a lake.
void drawPicture() {
    image.size = 128;
    const Colour frame = {0.40f, 0.24f, 0.10f};
    const Colour mat = {0.93f, 0.91f, 0.84f};
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++) {
            int edge = x < y ? x : y;
            int far = 127 - (x > y ? x : y);
            edge = edge < far ? edge : far;
            if (edge < 10) {
                // Lit from the top left: the upper and left bevels are lighter.
                bool lit = x + y < 127 ? (x < y ? x : y) == edge : false;
                setPixel(x, y, scale(frame, lit ? 1.25f : 0.8f));
                continue;
            }
            if (edge < 16) {
                setPixel(x, y, mat);
                continue;
            }
            float u = (x - 16) / 96.0f, v = (y - 16) / 96.0f; // v runs down
            float sunX = u - 0.72f, sunY = v - 0.25f;
            float hillFar = 0.48f + 0.9f * (u - 0.3f) * (u - 0.3f);
            float hillNear = 0.62f + 1.2f * (u - 0.85f) * (u - 0.85f);
            Colour c = mix(Colour{0.35f, 0.55f, 0.85f}, Colour{0.85f, 0.80f, 0.70f}, v * 1.6f);
            if (sunX * sunX + sunY * sunY < 0.006f) {
                c = {1.0f, 0.88f, 0.45f};
            }
            if (v > hillFar) {
                c = {0.35f, 0.50f, 0.35f};
            }
            if (v > hillNear) {
                c = {0.25f, 0.45f, 0.20f};
            }
            if (v > 0.8f) {
                c = mix(Colour{0.25f, 0.40f, 0.60f}, Colour{0.15f, 0.25f, 0.45f}, (v - 0.8f) * 5);
            }
            setPixel(x, y, scale(c, 0.96f + 0.06f * random01(x, y, 11)));
        }
    }
}

// Blue sky, paler towards the horizon, with soft clouds.
void drawSky() {
    image.size = 128;
    const Colour high = {0.22f, 0.45f, 0.85f};
    const Colour low = {0.70f, 0.83f, 0.95f};
    const Colour cloud = {0.97f, 0.97f, 0.98f};
    for (int y = 0; y < 128; y++) {
        for (int x = 0; x < 128; x++) {
            float n = 0.6f * valueNoise(x / 16.0f, y / 8.0f, 8, 12) +
                      0.4f * valueNoise(x / 8.0f, y / 4.0f, 16, 13);
            float amount = (n - 0.55f) * 3.0f;
            amount = amount < 0 ? 0 : amount > 1 ? 1 : amount;
            Colour c = mix(mix(high, low, y / 127.0f), cloud, amount);
            setPixel(x, y, c);
        }
    }
}

} // namespace

const char* const houseTextureFiles[houseTextureCount] = {
    "brick.bmp", "wood.bmp", "tiles.bmp", "wallpaper.bmp", "carpet.bmp", "picture.bmp", "sky.bmp",
};

bool writeHouseTextures(const char* folder) {
    void (*const draw[houseTextureCount])() = {
        drawBrick, drawWood, drawTiles, drawWallpaper, drawCarpet, drawPicture, drawSky,
    };
    for (int i = 0; i < houseTextureCount; i++) {
        draw[i]();
        if (!writeImage(folder, houseTextureFiles[i])) {
            return false;
        }
    }
    return true;
}

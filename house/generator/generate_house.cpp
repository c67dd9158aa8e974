// Writes the bundled house: generate-house FOLDER writes FOLDER/house.txt
// and FOLDER/textures/*.bmp. scripts/house runs it on house/map_info.
//
// The plan, in map units (x to the right, z towards the front door; the
// walk starts in the hall looking along -z):
//
//   z=0  +-----------+---+----------+
//        |  study    | c | bedroom  |
//   z=8  +-----------+ o |          |
//        |           | r +----------+ z=13
//        |  living   | r | kitchen  |
//        |  room     | i |          |
//   z=21 +---   -----+ d |          |
//        |  hall         |          |
//   z=27 +---------------+----------+
//        x=0         x=7 x=9        x=14
#include "house_shapes.h"
#include "house_textures.h"

#include <cstdio>
#include <initializer_list>
#include <sys/stat.h>

namespace {

const float ceiling = 4.2f; // the lamp at (3, 4, 14) hangs just below it
const float roofTop = 4.5f;
const float doorTop = 2.4f;
const float sillHeight = 1.0f, windowTop = 3.2f;

const Look wood = shiny(paint(0.45f, 0.28f, 0.15f), 0.25f, 20);
const Look white = shiny(paint(0.92f, 0.92f, 0.90f), 0.3f, 30);
const Look metal = shiny(paint(0.6f, 0.6f, 0.62f), 0.8f, 90);
const Look black = shiny(paint(0.06f, 0.06f, 0.07f), 0.6f, 70);
const Look fabric = paint(0.22f, 0.38f, 0.52f);

void door(bool alongX, float line, float from) {
    opening(alongX, line, from, from + 1.4f, 0, doorTop, wood);
}

// A frame of thin bars across a window in an outer wall.
void windowBars(bool alongX, float line, float from, float to, float bottom) {
    const float bar = 0.03f;
    float middle = (from + to) / 2, level = (bottom + windowTop) / 2;
    if (alongX) {
        box({middle - bar, bottom, line - bar}, {middle + bar, windowTop, line + bar}, white);
        box({from, level - bar, line - bar}, {to, level + bar, line + bar}, white);
    } else {
        box({line - bar, bottom, middle - bar}, {line + bar, windowTop, middle + bar}, white);
        box({line - bar, level - bar, from}, {line + bar, level + bar, to}, white);
    }
}

void window(bool alongX, float line, float from, float to, float bottom = sillHeight) {
    opening(alongX, line, from, to, bottom, windowTop, white);
    windowBars(alongX, line, from, to, bottom);
}

void table(float x0, float z0, float x1, float z1, float height, const Look& top) {
    const float leg = 0.07f, inset = 0.08f;
    box({x0, height - 0.06f, z0}, {x1, height, z1}, top);
    for (float x : {x0 + inset, x1 - inset - leg}) {
        for (float z : {z0 + inset, z1 - inset - leg}) {
            box({x, 0, z}, {x + leg, height - 0.06f, z + leg}, wood);
        }
    }
}

// A chair whose back stands on the side `backSide` (-1: towards -z, +1: +z).
void chair(float x, float z, float backSide, const Look& seat) {
    const float half = 0.25f;
    table(x - half, z - half, x + half, z + half, 0.48f, seat);
    float backZ = z + backSide * (half - 0.04f);
    box({x - half, 0.48f, backZ - 0.04f}, {x + half, 1.05f, backZ + 0.04f}, seat);
}

// An open bookcase against the wall at x = back, opening towards -x, with
// books of varied colours and heights on three shelves.
void bookcase(float back, float z0, float z1, float height) {
    const float depth = 0.38f, board = 0.04f;
    float front = back - depth;
    box({front, 0, z0}, {back, height, z0 + board}, wood);
    box({front, 0, z1 - board}, {back, height, z1}, wood);
    box({back - board, 0, z0 + board}, {back, height, z1 - board}, wood);
    const Look covers[] = {paint(0.6f, 0.15f, 0.12f), paint(0.15f, 0.3f, 0.55f),
                           paint(0.2f, 0.45f, 0.25f), paint(0.75f, 0.6f, 0.25f),
                           paint(0.35f, 0.2f, 0.4f)};
    unsigned seed = 7;
    for (int shelf = 0; shelf < 4; shelf++) {
        float y = shelf * (height - board) / 3;
        box({front, y, z0 + board}, {back - board, y + board, z1 - board}, wood);
        if (shelf == 3) {
            break;
        }
        float z = z0 + board + 0.05f;
        while (true) {
            seed = seed * 1103515245u + 12345u;
            float thick = 0.06f + (seed >> 16) % 5 * 0.015f;
            float tall = 0.25f + (seed >> 20) % 6 * 0.03f;
            if (z + thick > z1 - board - 0.05f) {
                break;
            }
            box({front + 0.06f, y + board, z}, {back - board - 0.02f, y + board + tall, z + thick},
                covers[(seed >> 24) % 5]);
            z += thick + 0.005f;
        }
    }
}

// A lamp shade hanging from the ceiling on a cord, glowing warm.
void hangingLamp(float x, float z, float shadeBottom) {
    const Look shade = glowing(paint(0.95f, 0.85f, 0.6f), 0.9f, 0.75f, 0.45f);
    box({x - 0.02f, shadeBottom + 0.4f, z - 0.02f}, {x + 0.02f, ceiling, z + 0.02f}, black);
    box({x - 0.3f, shadeBottom, z - 0.3f}, {x + 0.3f, shadeBottom + 0.4f, z + 0.3f}, shade);
}

void ceilingLight(float x, float z) {
    const Look glow = glowing(paint(1, 1, 0.95f), 0.85f, 0.85f, 0.8f);
    box({x - 0.3f, ceiling - 0.06f, z - 0.3f}, {x + 0.3f, ceiling, z + 0.3f}, glow);
}

// A picture hung on a wall whose face looks along `facing`.
void picture(Vec low, Vec right, float size, Vec facing) {
    quad(low, {right.x * size, 0, right.z * size}, {0, size, 0}, facing,
         textured(Picture, 100, 100));
}

void rug(float x0, float z0, float x1, float z1) {
    panel({x0, 0.01f, z1}, {x1 - x0, 0, 0}, {0, 0, z0 - z1}, {0, 1, 0}, textured(Carpet, 100, 100));
}

void openings() {
    section("window bars");
    // Hall: an arch into the living room, the corridor open beside it, a
    // door to the kitchen, the front door and a window.
    opening(true, 21, 1.5f, 5.5f, 0, 3.0f, wood);
    opening(true, 21, 7.1f, 8.9f, 0, ceiling, paint(0.45f, 0.52f, 0.43f));
    door(false, 9, 23);
    door(true, 27, 4);
    window(false, 0, 22.5f, 25.5f);
    // Living room.
    window(false, 0, 10, 12.5f);
    window(false, 0, 15.5f, 18);
    door(false, 7, 11);
    // Corridor: the study, the kitchen, the bedroom, and a window at its end.
    window(true, 0, 7.4f, 8.6f);
    door(false, 7, 3);
    door(false, 9, 15);
    door(false, 9, 5);
    // Kitchen: windows above the worktop and one to the front.
    window(false, 14, 16, 19, 1.2f);
    window(false, 14, 22, 25, 1.2f);
    window(true, 27, 10.5f, 12.5f, 1.2f);
    // Bedroom and study.
    window(false, 14, 4, 8);
    window(true, 0, 10.5f, 12.5f);
    window(false, 0, 2, 5.5f);
    window(true, 0, 2, 5);
}

void shell() {
    const Look wallpaper = textured(Wallpaper, 1.0f, 1.05f);
    const Look brick = textured(Brick, 1.5f, 1.05f);
    const Look planks = textured(Wood, 2.0f, 2.0f);
    const Look tiles = textured(Tiles, 1.0f, 1.0f);
    const Look plaster = cells(glowing(paint(0.95f, 0.95f, 0.92f), 0.45f, 0.45f, 0.43f), 2);
    section("hall");
    room(0, 21, 9, 27, ceiling, brick, tiles, plaster);
    section("living room");
    room(0, 8, 7, 21, ceiling, wallpaper, planks, plaster);
    section("corridor");
    room(7, 0, 9, 21, ceiling, cells(paint(0.45f, 0.52f, 0.43f), 2), planks, plaster);
    section("kitchen");
    room(9, 13, 14, 27, ceiling, cells(paint(0.9f, 0.86f, 0.72f), 2), tiles, plaster);
    section("bedroom");
    room(9, 0, 14, 13, ceiling, wallpaper, planks, plaster);
    section("study");
    room(0, 0, 7, 8, ceiling, brick, planks, plaster);
    section("outer walls and roof");
    outside(0, 0, 14, 27, roofTop, brick, cells(paint(0.35f, 0.3f, 0.28f), 3));
    section("door and window reveals");
    reveals();
    section("skies outside the windows");
    skies(textured(Sky, 5, 5), paint(0.3f, 0.5f, 0.2f), brick, 0, 0, 14, 27);
}

void hall() {
    section("hall: front door, bench, plant, light");
    const Look red = shiny(paint(0.5f, 0.13f, 0.1f), 0.4f, 40);
    box({4, 0, 26.97f}, {5.4f, doorTop, 27.03f}, red);
    box({5.1f, 1.0f, 26.9f}, {5.2f, 1.1f, 26.97f}, metal);
    table(0.15f, 22.8f, 0.65f, 25.2f, 0.45f, wood);
    box({8.1f, 0, 26.1f}, {8.7f, 0.5f, 26.7f}, paint(0.55f, 0.3f, 0.2f));
    box({8.15f, 0.5f, 26.15f}, {8.65f, 1.4f, 26.65f}, paint(0.2f, 0.5f, 0.2f));
    ceilingLight(4.5f, 24);
}

void livingRoom() {
    section("living room: lamp, rug, coffee table, sofa, television, bookcase, picture");
    hangingLamp(3, 14, 3.3f);
    rug(1.3f, 12, 4.7f, 16);
    table(2.2f, 13.4f, 3.8f, 14.6f, 0.5f, shiny(paint(0.3f, 0.18f, 0.1f), 0.6f, 60));
    // The sofa faces the television, its back to the hall.
    box({1.2f, 0, 16.9f}, {4.8f, 0.45f, 17.8f}, fabric);
    box({1.2f, 0, 17.8f}, {4.8f, 1.0f, 18.1f}, fabric);
    box({1.0f, 0, 16.9f}, {1.2f, 0.7f, 18.1f}, fabric);
    box({4.8f, 0, 16.9f}, {5.0f, 0.7f, 18.1f}, fabric);
    box({2, 0, 8.1f}, {4, 0.6f, 8.6f}, wood);
    box({2.2f, 0.7f, 8.25f}, {3.8f, 1.7f, 8.35f}, black);
    quad({2.28f, 0.76f, 8.36f}, {1.44f, 0, 0}, {0, 0.88f, 0}, {0, 0, 1},
         glowing(paint(0.2f, 0.3f, 0.4f), 0.25f, 0.45f, 0.7f));
    bookcase(6.9f, 14, 16.5f, 2.4f);
    picture({0.12f, 1.4f, 14.8f}, {0, 0, -1}, 1.6f, {1, 0, 0});
}

void corridor() {
    section("corridor: pictures and lights");
    picture({7.12f, 1.5f, 7.5f}, {0, 0, -1}, 1.2f, {1, 0, 0});
    picture({8.88f, 1.5f, 9.0f}, {0, 0, 1}, 1.2f, {-1, 0, 0});
    ceilingLight(8, 6);
    ceilingLight(8, 16);
}

void kitchen() {
    section("kitchen: worktop, hob, fridge, cupboards, table and chairs");
    box({13.3f, 0, 13.6f}, {13.9f, 0.85f, 26.4f}, white);
    box({13.25f, 0.85f, 13.6f}, {13.9f, 0.92f, 26.4f}, shiny(paint(0.2f, 0.2f, 0.22f), 0.6f, 80));
    box({13.35f, 0.92f, 20.0f}, {13.85f, 0.94f, 20.9f}, black);
    box({12.2f, 0, 13.15f}, {13.2f, 2.1f, 13.8f}, shiny(paint(0.9f, 0.9f, 0.92f), 0.7f, 100));
    box({13.5f, 2.0f, 19.3f}, {13.9f, 3.0f, 21.7f}, white);
    table(10.5f, 18.8f, 12.1f, 21.2f, 0.75f, wood);
    const Look seat = paint(0.6f, 0.35f, 0.2f);
    chair(10.9f, 18.4f, -1, seat);
    chair(11.7f, 18.4f, -1, seat);
    chair(10.9f, 21.6f, 1, seat);
    chair(11.7f, 21.6f, 1, seat);
    ceilingLight(11.5f, 20);
}

void bedroom() {
    section("bedroom: bed, bedside tables and lamps, wardrobe, rug");
    box({10.4f, 0, 12.7f}, {12.6f, 1.3f, 12.9f}, wood);
    box({10.5f, 0, 9.6f}, {12.5f, 0.35f, 12.7f}, wood);
    box({10.55f, 0.35f, 9.65f}, {12.45f, 0.6f, 12.7f}, white);
    box({10.5f, 0.6f, 9.6f}, {12.5f, 0.68f, 11.9f}, paint(0.6f, 0.28f, 0.38f));
    box({10.7f, 0.6f, 12.0f}, {12.3f, 0.75f, 12.55f}, white);
    const Look shade = glowing(paint(0.95f, 0.85f, 0.6f), 0.8f, 0.65f, 0.35f);
    for (float x : {9.6f, 12.8f}) {
        box({x, 0, 12.2f}, {x + 0.6f, 0.55f, 12.85f}, wood);
        box({x + 0.2f, 0.55f, 12.4f}, {x + 0.4f, 0.9f, 12.6f}, shade);
    }
    box({9.1f, 0, 1}, {9.8f, 2.3f, 3.2f}, shiny(paint(0.55f, 0.4f, 0.28f), 0.3f, 25));
    rug(10.2f, 6, 12.8f, 9);
    ceilingLight(11.5f, 6.5f);
}

void study() {
    section("study: desk, screen, chair, bookcase, armchair");
    table(1, 7.1f, 3.4f, 7.85f, 0.75f, wood);
    box({1.7f, 0.95f, 7.5f}, {2.7f, 1.6f, 7.56f}, black);
    quad({1.74f, 0.99f, 7.49f}, {0.92f, 0, 0}, {0, 0.57f, 0}, {0, 0, -1},
         glowing(paint(0.2f, 0.3f, 0.3f), 0.3f, 0.6f, 0.55f));
    chair(2.2f, 6.5f, 1, fabric);
    bookcase(6.9f, 5.2f, 7.6f, 2.4f);
    const Look leather = shiny(paint(0.45f, 0.2f, 0.1f), 0.35f, 30);
    box({0.6f, 0, 2.6f}, {1.5f, 0.45f, 4.6f}, leather);
    box({0.3f, 0, 2.6f}, {0.6f, 1.0f, 4.6f}, leather);
    ceilingLight(3.5f, 4);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: generate-house FOLDER (writes FOLDER/house.txt and "
                        "FOLDER/textures/*.bmp)\n");
        return 2;
    }
    char path[512];
    snprintf(path, sizeof path, "%s/textures", argv[1]);
    mkdir(argv[1], 0755);
    mkdir(path, 0755);
    if (!writeHouseTextures(path)) {
        return 1;
    }
    openings();
    shell();
    hall();
    livingRoom();
    corridor();
    kitchen();
    bedroom();
    study();
    snprintf(path, sizeof path, "%s/house.txt", argv[1]);
    // Eye 1.7 above the floor at the front door, turned a little left to
    // look through the arch into the living room.
    const Vec eye = {4.6f, 1.7f, 26.6f};
    return writeBundledHouse(path, "map_info/textures", eye, 0, -12) ? 0 : 1;
}

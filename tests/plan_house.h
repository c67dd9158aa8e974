// Houses made of boxes for roomwalk-tour's tests: room floors at height 0,
// walls with door openings, furniture, as a map in memory or in a folder.
#pragma once

#include "map.h"
#include "map_writer.h"

#include <cmath>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace planhouse {

const double wallHeight = 2.5, doorHeight = 2.1, thickness = 0.1, eyeHeight = 1.7;

struct Box {
    double x0, z0, x1, z1, y0, y1;
};

struct Rect {
    double x0, z0, x1, z1;
    bool reachable;
};

// A house of boxes standing on room floors at height 0.
struct PlanHouse {
    std::vector<Box> solids;
    std::vector<Rect> rooms;
    std::vector<Surface> surfaces;
    Map map = {};

    // Each box its own colour, so that a picture of the house shows where
    // it is; floors in wood's.
    void quad(double a[3], double b[3], double c[3], double d[3], int shade = -1) {
        Surface s = {};
        const float floorColour[3] = {0.55f, 0.4f, 0.25f};
        for (int k = 0; k < 3; k++) {
            s.color[k] =
                shade < 0 ? floorColour[k] : (float)(0.55 + 0.4 * std::sin(shade * 1.7 + k * 2.1));
        }
        double* corners[4] = {a, b, c, d};
        for (int k = 0; k < 4; k++) {
            for (int axis = 0; axis < 3; axis++) {
                s.vertices[k][axis] = (float)corners[k][axis];
            }
        }
        s.color[3] = 1;
        s.textureIndex = -1;
        surfaces.push_back(s);
    }
    void box(Box b) {
        solids.push_back(b);
        double p[8][3];
        for (int k = 0; k < 8; k++) {
            p[k][0] = k & 1 ? b.x1 : b.x0;
            p[k][1] = k & 2 ? b.y1 : b.y0;
            p[k][2] = k & 4 ? b.z1 : b.z0;
        }
        int shade = (int)solids.size();
        quad(p[0], p[1], p[3], p[2], shade); // z0 side
        quad(p[4], p[5], p[7], p[6], shade); // z1 side
        quad(p[0], p[4], p[6], p[2], shade); // x0 side
        quad(p[1], p[5], p[7], p[3], shade); // x1 side
        quad(p[2], p[3], p[7], p[6], shade); // top
    }
    void room(double x0, double z0, double x1, double z1, bool reachable = true) {
        rooms.push_back({x0, z0, x1, z1, reachable});
        double a[3] = {x0, 0, z0}, b[3] = {x1, 0, z0}, c[3] = {x1, 0, z1}, d[3] = {x0, 0, z1};
        quad(a, b, c, d);
    }
    // A wall along z at x from z0 to z1, with a door between the two door
    // values when they differ; walls along x likewise.
    void wallAlongZ(double x, double z0, double z1, double door0 = 0, double door1 = 0) {
        double h = thickness / 2;
        if (door0 == door1) {
            box({x - h, z0, x + h, z1, 0, wallHeight});
            return;
        }
        box({x - h, z0, x + h, door0, 0, wallHeight});
        box({x - h, door1, x + h, z1, 0, wallHeight});
        box({x - h, door0, x + h, door1, doorHeight, wallHeight});
    }
    void wallAlongX(double z, double x0, double x1, double door0 = 0, double door1 = 0) {
        double h = thickness / 2;
        if (door0 == door1) {
            box({x0, z - h, x1, z + h, 0, wallHeight});
            return;
        }
        box({x0, z - h, door0, z + h, 0, wallHeight});
        box({door1, z - h, x1, z + h, 0, wallHeight});
        box({door0, z - h, door1, z + h, doorHeight, wallHeight});
    }
    const Map& asMap() {
        map.surfaces = surfaces.data();
        map.numSurfaces = (int)surfaces.size();
        return map;
    }
    // Writes the house as map_info/house.txt under folder (which exists),
    // starting at the eye's height at (x, z) looking along yaw; false when
    // it cannot.
    bool writeFolder(const std::string& folder, double x, double z, double yaw) const {
        std::string mapFolder = folder + "/map_info";
        mkdir(mapFolder.c_str(), 0755);
        MapWriter writer;
        if (!beginMap(&writer, (mapFolder + "/house.txt").c_str())) {
            return false;
        }
        const float start[5] = {(float)-x, (float)-eyeHeight, (float)-z, 0.0f, (float)yaw};
        writeStart(&writer, start);
        writeTextures(&writer, {});
        writeSurfaceCount(&writer, (int)surfaces.size());
        for (const Surface& s : surfaces) {
            writeSurface(&writer, s);
        }
        return endMap(&writer) == 0;
    }
};

// Three 4 m rooms in a row along x, doors in the walls between them.
inline PlanHouse roomsInARow() {
    PlanHouse h;
    for (int k = 0; k < 3; k++) {
        h.room(4.0 * k, 0, 4.0 * k + 4, 4);
    }
    h.wallAlongX(0, 0, 12), h.wallAlongX(4, 0, 12);
    h.wallAlongZ(0, 0, 4), h.wallAlongZ(12, 0, 4);
    h.wallAlongZ(4, 0, 4, 1.55, 2.45), h.wallAlongZ(8, 0, 4, 2.8, 3.7);
    return h;
}

// An L: a corner room with one room to its right and one behind it.
inline PlanHouse anL() {
    PlanHouse h;
    h.room(0, 0, 4, 4), h.room(4, 0, 8, 4), h.room(0, 4, 4, 8);
    h.wallAlongX(0, 0, 8), h.wallAlongX(4, 0, 8, 1.5, 2.4), h.wallAlongX(8, 0, 4);
    h.wallAlongZ(0, 0, 8), h.wallAlongZ(4, 0, 8, 1.0, 1.9), h.wallAlongZ(8, 0, 4);
    return h;
}

// Two rooms with a door between them, and a third closed all round.
inline PlanHouse aRoomWithNoDoor() {
    PlanHouse h;
    h.room(0, 0, 4, 4), h.room(4, 0, 8, 4), h.room(8, 0, 11, 4, false);
    h.wallAlongX(0, 0, 11), h.wallAlongX(4, 0, 11);
    h.wallAlongZ(0, 0, 4), h.wallAlongZ(4, 0, 4, 1.5, 2.4), h.wallAlongZ(8, 0, 4);
    h.wallAlongZ(11, 0, 4);
    return h;
}

// Two rooms joined by a corridor 2 m long and `width` wide.
inline PlanHouse aCorridor(double width) {
    PlanHouse h;
    bool wide = width - thickness > 2 * 0.25;
    h.room(0, 0, 4, 4), h.room(6, 0, 10, 4, wide);
    h.room(4, 2 - width / 2, 6, 2 + width / 2, wide);
    h.rooms.pop_back(); // a corridor is not a room to visit
    h.wallAlongX(0, 0, 4), h.wallAlongX(4, 0, 4), h.wallAlongX(0, 6, 10), h.wallAlongX(4, 6, 10);
    h.wallAlongZ(0, 0, 4), h.wallAlongZ(10, 0, 4);
    h.wallAlongZ(4, 0, 4, 2 - width / 2, 2 + width / 2);
    h.wallAlongZ(6, 0, 4, 2 - width / 2, 2 + width / 2);
    h.wallAlongX(2 - width / 2, 4, 6), h.wallAlongX(2 + width / 2, 4, 6);
    return h;
}

// A hall, and a living room beside it full of furniture along its walls
// and a low table, with room to walk between.
inline PlanHouse aFurnishedRoom() {
    PlanHouse h;
    h.room(0, 0, 3, 5), h.room(3, 0, 9, 5);
    h.wallAlongX(0, 0, 9), h.wallAlongX(5, 0, 9);
    h.wallAlongZ(0, 0, 5), h.wallAlongZ(9, 0, 5), h.wallAlongZ(3, 0, 5, 0.6, 1.5);
    h.box({3.05, 3.2, 3.6, 4.95, 0, 2.0}); // a bookcase
    h.box({4.0, 4.0, 6.2, 4.95, 0, 0.8});  // a sofa against the far wall
    h.box({7.0, 0.05, 8.95, 0.7, 0, 1.9}); // a wardrobe
    h.box({8.3, 1.5, 8.95, 4.0, 0, 0.9});  // a sideboard
    h.box({4.6, 2.8, 5.6, 3.4, 0, 0.5});   // a low table, under the knee
    h.box({6.6, 2.9, 7.4, 3.7, 0, 0.75});  // a dining table
    h.box({6.9, 2.4, 7.2, 2.7, 0, 0.95});  // its chair
    h.box({3.05, 0.05, 3.5, 0.5, 0, 1.2}); // a plant
    return h;
}

} // namespace planhouse

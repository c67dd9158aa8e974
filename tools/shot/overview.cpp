// The overview: a three-quarter view from above, framed on the house's
// bounds so that all of it shows, whatever its size.
#include "shot.h"

#include "map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Looking down a third of the way to straight down, and turned so that the
// front (+z, where the importer starts the walk) and the right side show.
const float overviewPitch = 30.0f;
const float overviewYaw = -35.0f;
// Room around the house, as a share of the picture.
const double framingMargin = 1.06;

const double degrees = 3.14159265358979323846 / 180.0;

struct Bounds {
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    bool empty = true;
};

bool finite(const float* corner) {
    return std::isfinite(corner[0]) && std::isfinite(corner[1]) && std::isfinite(corner[2]);
}

// A surface black under the lights and lit by itself alone: a home's sky.
bool isSky(const Surface& surface) {
    const float *c = surface.color, *e = surface.emission;
    return c[0] == 0 && c[1] == 0 && c[2] == 0 && (e[0] > 0 || e[1] > 0 || e[2] > 0);
}

// The outdoors of a map with a sky: the sky, and what lies flat at the
// lowest height (the ground reaching far around the house; its floors
// there are framed as well by the walls standing on them).
bool isOutdoors(const Surface& surface, double lowest) {
    if (isSky(surface)) {
        return true;
    }
    for (const float* corner : surface.vertices) {
        if (finite(corner) && corner[1] != lowest) {
            return false;
        }
    }
    return true;
}

// The bounds of the house without its outdoors, as the designer's aerial
// view frames a home; of every surface when nothing else is left.
Bounds boundsOf(const Map& map, bool cutHome) {
    double lowest = HUGE_VAL;
    bool sky = cutHome;
    for (int i = 0; i < map.numSurfaces; i++) {
        sky = sky || isSky(map.surfaces[i]);
        for (const float* corner : map.surfaces[i].vertices) {
            lowest = finite(corner) ? std::min(lowest, (double)corner[1]) : lowest;
        }
    }
    Bounds bounds;
    for (int pass = sky ? 0 : 1; pass < 2 && bounds.empty; pass++) {
        for (int i = 0; i < map.numSurfaces; i++) {
            if (pass == 0 && isOutdoors(map.surfaces[i], lowest)) {
                continue;
            }
            for (const float* corner : map.surfaces[i].vertices) {
                if (!finite(corner)) {
                    continue;
                }
                for (int axis = 0; axis < 3; axis++) {
                    bounds.low[axis] = std::min(bounds.low[axis], (double)corner[axis]);
                    bounds.high[axis] = std::max(bounds.high[axis], (double)corner[axis]);
                }
                bounds.empty = false;
            }
        }
    }
    return bounds;
}

double dot(const double a[3], const double b[3]) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Heights closer than this (map units, a centimetre) are one plane.
const double cutTolerance = 0.01;

// The surface's corners' mean height, and whether it lies flat facing up.
void heightOf(const Surface& surface, double* mean, bool* facingUp) {
    double sum = 0, low = HUGE_VAL, high = -HUGE_VAL;
    for (const float* corner : surface.vertices) {
        sum += corner[1], low = std::min(low, (double)corner[1]);
        high = std::max(high, (double)corner[1]);
    }
    *mean = sum / 4;
    // The map's surfaces face the side their corners turn anticlockwise;
    // Newell's sum holds for a triangle written with a corner twice too.
    double upward = 0;
    for (int i = 0; i < 4; i++) {
        const float* a = surface.vertices[i];
        const float* b = surface.vertices[(i + 1) % 4];
        upward += (double)(a[2] - b[2]) * (a[0] + b[0]);
    }
    *facingUp = high - low < cutTolerance && upward > 0;
}

} // namespace

bool cutForOverview(Map* map, const char* cutPath) {
    FILE* file = fopen(cutPath, "r");
    if (!file) {
        return false; // not a home: the whole house is the overview
    }
    double cut = 0;
    bool found = false;
    char line[256];
    while (!found && fgets(line, sizeof line, file)) {
        found = sscanf(line, "cut-above %lf", &cut) == 1 && std::isfinite(cut);
    }
    fclose(file);
    if (!found) {
        return false;
    }
    int kept = 0;
    for (int i = 0; i < map->numSurfaces; i++) {
        double mean;
        bool facingUp;
        heightOf(map->surfaces[i], &mean, &facingUp);
        if (!std::isfinite(mean) || mean < cut - cutTolerance ||
            (facingUp && mean < cut + cutTolerance)) {
            map->surfaces[kept++] = map->surfaces[i];
        }
    }
    map->numSurfaces = kept;
    return true;
}

bool overviewPose(const Map& map, const WindowSettings& settings, double aspect, bool cutHome,
                  StartPose* pose, double* farDistance) {
    Bounds bounds = boundsOf(map, cutHome);
    if (bounds.empty) {
        return false;
    }
    double pitch = overviewPitch * degrees, yaw = overviewYaw * degrees;
    // The eye's axes in the world, for the rotation the frame applies
    // (pitch about x after yaw about y).
    const double forward[3] = {sin(yaw) * cos(pitch), -sin(pitch), -cos(yaw) * cos(pitch)};
    const double right[3] = {cos(yaw), 0.0, sin(yaw)};
    const double up[3] = {sin(yaw) * sin(pitch), cos(pitch), -cos(yaw) * sin(pitch)};
    double halfHeight = halfViewTangent(settings);
    double halfWidth = halfHeight * aspect;
    double centre[3];
    for (int axis = 0; axis < 3; axis++) {
        centre[axis] = (bounds.low[axis] + bounds.high[axis]) / 2.0 * worldScale;
    }
    // The distance from the centre at which each corner of the bounds is
    // just inside the picture; the farthest of them frames them all.
    double distance = 0.0, deepest = 0.0;
    for (int corner = 0; corner < 8; corner++) {
        double offset[3];
        for (int axis = 0; axis < 3; axis++) {
            double value = (corner >> axis) & 1 ? bounds.high[axis] : bounds.low[axis];
            offset[axis] = value * worldScale - centre[axis];
        }
        double depth = dot(offset, forward);
        double across =
            std::max(fabs(dot(offset, right)) / halfWidth, fabs(dot(offset, up)) / halfHeight);
        distance = std::max(distance, across * framingMargin - depth);
        deepest = std::max(deepest, depth);
    }
    // The near plane must not cut the house either.
    distance = std::max(distance, nearDistance * 2.0);
    for (int axis = 0; axis < 3; axis++) {
        pose->eye[axis] = (float)((centre[axis] - distance * forward[axis]) / worldScale);
    }
    pose->pitch = overviewPitch;
    pose->yaw = overviewYaw;
    *farDistance = std::max(settings.farDistance, (distance + deepest) * 1.01);
    return true;
}

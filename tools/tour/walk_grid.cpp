// Where a person can walk: the start's floor and what stands on it, laid on
// a grid of cells from the map's surfaces, then kept at the clearance from
// anything in the way.
#include "route.h"

#include "geometry.h"
#include "route_internal.h"

#include <algorithm>
#include <cmath>

namespace {

// A floor is a surface no steeper than this (the cosine of its slope):
// ramps a wheelchair takes pass, stairs' risers do not.
const double floorCosine = 0.87;
// The floor is looked for this far below the eye: a person's eye stands
// between a child's height and a tall man's over it.
const double lowestEye = 0.3, highestEye = 2.5;
// Gaps in the floor up to twice this are stepped over: the floor under a
// door's opening, which the rooms' floors beside it leave out.
const double floorGap = 0.2;
// The plot around the start that a tour walks, and the cells it may take:
// a house is well inside either, a landscape is cut to them.
const double plotRadius = 60.0;
const double maxCells = 4e6;

using Polygon = std::vector<Vec3>;

// The part of the polygon between the heights low and high.
Polygon clipToBand(const Polygon& polygon, double low, double high) {
    Polygon result = polygon;
    for (int side = 0; side < 2; side++) {
        Polygon in = result;
        result.clear();
        for (size_t i = 0; i < in.size(); i++) {
            const Vec3& a = in[i];
            const Vec3& b = in[(i + 1) % in.size()];
            double da = side == 0 ? a.y - low : high - a.y;
            double db = side == 0 ? b.y - low : high - b.y;
            if (da >= 0) {
                result.push_back(a);
            }
            if ((da >= 0) != (db >= 0)) {
                result.push_back(add(a, times(sub(b, a), da / (da - db))));
            }
        }
        if (result.empty()) {
            break;
        }
    }
    return result;
}

bool insideOnPlan(const Polygon& polygon, double x, double z) {
    int sign = 0;
    for (size_t i = 0; i < polygon.size(); i++) {
        const Vec3& a = polygon[i];
        const Vec3& b = polygon[(i + 1) % polygon.size()];
        double side = (b.x - a.x) * (z - a.z) - (b.z - a.z) * (x - a.x);
        int s = side > 1e-12 ? 1 : side < -1e-12 ? -1 : 0;
        if (s != 0 && sign != 0 && s != sign) {
            return false;
        }
        sign = s != 0 ? s : sign;
    }
    return sign != 0;
}

struct Raster {
    WalkGrid* grid;
    std::vector<uint8_t> floor, blocked;
};

// Marks the cells whose centres the polygon's plan covers; with edges, also
// every cell its outline crosses, so that a wall seen edge-on from above,
// a line on the plan, still blocks.
void fillPlan(const Polygon& polygon, bool edges, const WalkGrid& grid,
              std::vector<uint8_t>* mask) {
    double lowX = HUGE_VAL, lowZ = HUGE_VAL, highX = -HUGE_VAL, highZ = -HUGE_VAL;
    for (const Vec3& p : polygon) {
        lowX = std::min(lowX, p.x), highX = std::max(highX, p.x);
        lowZ = std::min(lowZ, p.z), highZ = std::max(highZ, p.z);
    }
    int c0 = std::max(0, (int)std::floor((lowX - grid.originX) / grid.cell));
    int c1 = std::min(grid.columns - 1, (int)std::ceil((highX - grid.originX) / grid.cell));
    int r0 = std::max(0, (int)std::floor((lowZ - grid.originZ) / grid.cell));
    int r1 = std::min(grid.rows - 1, (int)std::ceil((highZ - grid.originZ) / grid.cell));
    for (int r = r0; r <= r1; r++) {
        for (int c = c0; c <= c1; c++) {
            if (insideOnPlan(polygon, grid.originX + c * grid.cell, grid.originZ + r * grid.cell)) {
                (*mask)[(size_t)r * grid.columns + c] = 1;
            }
        }
    }
    if (!edges) {
        return;
    }
    for (size_t i = 0; i < polygon.size(); i++) {
        const Vec3& a = polygon[i];
        const Vec3& b = polygon[(i + 1) % polygon.size()];
        double span = std::hypot(b.x - a.x, b.z - a.z);
        int samples = (int)std::min(1e6, std::ceil(span / (grid.cell * 0.25))) + 1;
        for (int k = 0; k <= samples; k++) {
            double t = (double)k / samples;
            int cell = cellAt(grid, a.x + (b.x - a.x) * t, a.z + (b.z - a.z) * t);
            if (cell >= 0) {
                (*mask)[cell] = 1;
            }
        }
    }
}

bool isFloor(const Polygon& triangle) {
    Vec3 normal = cross(sub(triangle[1], triangle[0]), sub(triangle[2], triangle[0]));
    double size = length(normal);
    return size > 0 && std::fabs(normal.y) >= floorCosine * size;
}

// Calls visit with each finite triangle of the map's quads.
template <typename Visit> void eachTriangle(const Map& map, Visit visit) {
    for (int i = 0; i < map.numSurfaces; i++) {
        const Surface& surface = map.surfaces[i];
        if (!allFinite(&surface.vertices[0][0], 12)) {
            continue;
        }
        const float(*v)[3] = surface.vertices;
        visit(Polygon{pointAt(v[0]), pointAt(v[1]), pointAt(v[2])});
        visit(Polygon{pointAt(v[0]), pointAt(v[2]), pointAt(v[3])});
    }
}

// The height of the highest floor under the eye within a person's height,
// looked for also a little around it, for a start on a threshold.
bool floorUnder(const Map& map, const StartPose& start, double* floorY) {
    double best = -HUGE_VAL;
    const double around[5][2] = {{0, 0}, {0.2, 0}, {-0.2, 0}, {0, 0.2}, {0, -0.2}};
    eachTriangle(map, [&](const Polygon& triangle) {
        if (!isFloor(triangle)) {
            return;
        }
        Polygon band = clipToBand(triangle, start.eye[1] - highestEye, start.eye[1] - lowestEye);
        for (const auto& offset : around) {
            double x = start.eye[0] + offset[0], z = start.eye[2] + offset[1];
            if (band.size() >= 3 && insideOnPlan(band, x, z)) {
                // The plane's height at the point, from the triangle.
                Vec3 n = cross(sub(triangle[1], triangle[0]), sub(triangle[2], triangle[0]));
                double y =
                    triangle[0].y - (n.x * (x - triangle[0].x) + n.z * (z - triangle[0].z)) / n.y;
                best = std::max(best, y);
            }
        }
    });
    *floorY = best;
    return best > -HUGE_VAL;
}

// The plan's bounds of everything at the walker's heights, within the plot.
bool planBounds(const Map& map, const StartPose& start, double low, double high, double bounds[4]) {
    bounds[0] = bounds[1] = HUGE_VAL;
    bounds[2] = bounds[3] = -HUGE_VAL;
    eachTriangle(map, [&](const Polygon& triangle) {
        for (const Vec3& p : clipToBand(triangle, low, high)) {
            bounds[0] = std::min(bounds[0], p.x), bounds[2] = std::max(bounds[2], p.x);
            bounds[1] = std::min(bounds[1], p.z), bounds[3] = std::max(bounds[3], p.z);
        }
    });
    bounds[0] = std::max(bounds[0], start.eye[0] - plotRadius);
    bounds[1] = std::max(bounds[1], start.eye[2] - plotRadius);
    bounds[2] = std::min(bounds[2], start.eye[0] + plotRadius);
    bounds[3] = std::min(bounds[3], start.eye[2] + plotRadius);
    return bounds[0] <= bounds[2] && bounds[1] <= bounds[3];
}

// A home's door leaves are drawn shut: where a door stands at this floor,
// nothing blocks the way.
void openDoors(const DesignPlan& design, const WalkGrid& grid, const WalkRules& rules,
               std::vector<uint8_t>* blocked) {
    std::vector<uint8_t> doorway(blocked->size(), 0);
    for (const DesignDoor& door : design.doors) {
        if (std::fabs(door.bottom - grid.floorY) > rules.step) {
            continue;
        }
        Polygon box;
        for (const auto& corner : door.corners) {
            box.push_back({corner[0], 0.0, corner[1]});
        }
        fillPlan(box, false, grid, &doorway);
    }
    for (size_t i = 0; i < doorway.size(); i++) {
        (*blocked)[i] = (*blocked)[i] && !doorway[i];
    }
}

} // namespace

int cellAt(const WalkGrid& grid, double x, double z) {
    double c = std::floor((x - grid.originX) / grid.cell + 0.5);
    double r = std::floor((z - grid.originZ) / grid.cell + 0.5);
    if (!(c >= 0 && r >= 0 && c < grid.columns && r < grid.rows)) {
        return -1;
    }
    return (int)r * grid.columns + (int)c;
}

void cellCentre(const WalkGrid& grid, int cell, double* x, double* z) {
    *x = grid.originX + (cell % grid.columns) * grid.cell;
    *z = grid.originZ + (cell / grid.columns) * grid.cell;
}

bool walkableLine(const WalkGrid& grid, double x0, double z0, double x1, double z1) {
    double span = std::hypot(x1 - x0, z1 - z0);
    int samples = (int)std::ceil(span / (grid.cell * 0.25)) + 1;
    for (int k = 0; k <= samples; k++) {
        double t = (double)k / samples;
        int cell = cellAt(grid, x0 + (x1 - x0) * t, z0 + (z1 - z0) * t);
        if (cell < 0 || !grid.walkable[cell]) {
            return false;
        }
    }
    return true;
}

bool buildWalkGrid(const Map& map, const StartPose& start, const WalkRules& rules, WalkGrid* grid,
                   const DesignPlan* design) {
    double floorY = 0;
    if (!allFinite(start.eye, 3) || !floorUnder(map, start, &floorY)) {
        return false;
    }
    double bandLow = floorY + rules.knee, bandHigh = start.eye[1] + rules.headroom;
    double bounds[4];
    if (!planBounds(map, start, floorY - rules.step, bandHigh, bounds)) {
        return false;
    }
    const double margin = 1.0;
    double width = bounds[2] - bounds[0] + 2 * margin, depth = bounds[3] - bounds[1] + 2 * margin;
    *grid = WalkGrid();
    grid->cell = std::max(rules.cell, std::sqrt(width * depth / maxCells));
    grid->originX = bounds[0] - margin;
    grid->originZ = bounds[1] - margin;
    grid->columns = (int)std::ceil(width / grid->cell) + 1;
    grid->rows = (int)std::ceil(depth / grid->cell) + 1;
    grid->floorY = floorY;
    grid->eyeY = start.eye[1];
    size_t cells = (size_t)grid->columns * grid->rows;
    std::vector<uint8_t> floor(cells, 0), blocked(cells, 0);
    eachTriangle(map, [&](const Polygon& triangle) {
        if (isFloor(triangle)) {
            Polygon part = clipToBand(triangle, floorY - rules.step, floorY + rules.step);
            if (part.size() >= 3) {
                fillPlan(part, false, *grid, &floor);
            }
        }
        Polygon part = clipToBand(triangle, bandLow, bandHigh);
        if (part.size() >= 2) {
            fillPlan(part, true, *grid, &blocked);
        }
    });
    if (design) {
        openDoors(*design, *grid, rules, &blocked);
    }
    // The floor's small gaps closed: grown by the gap, then shrunk back.
    double gap = floorGap / grid->cell;
    std::vector<float> toFloor = squaredDistances(*grid, floor, 1);
    std::vector<uint8_t> grown(cells);
    for (size_t i = 0; i < cells; i++) {
        grown[i] = toFloor[i] <= gap * gap;
    }
    std::vector<float> toBare = squaredDistances(*grid, grown, 0);
    for (size_t i = 0; i < cells; i++) {
        blocked[i] = blocked[i] || toBare[i] <= gap * gap;
    }
    // A point anywhere in a walkable cell keeps the clearance from anything
    // anywhere in a blocked one: the cells' diagonal is added.
    std::vector<float> toBlocked = squaredDistances(*grid, blocked, 1);
    double needed = (rules.clearance + grid->cell * std::sqrt(2.0)) / grid->cell;
    grid->distance.resize(cells);
    grid->walkable.resize(cells);
    for (size_t i = 0; i < cells; i++) {
        grid->distance[i] = (float)(std::sqrt(toBlocked[i]) * grid->cell);
        grid->walkable[i] = toBlocked[i] >= needed * needed;
    }
    return true;
}

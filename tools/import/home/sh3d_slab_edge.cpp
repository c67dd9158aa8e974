// The edge of a floor's slab, round the room from the slab's underside up to
// the floor. Where the room's outline runs within a wall standing through
// the slab, the edge would be hidden inside that wall: it is left out.
#include "sh3d.h"

#include <algorithm>
#include <cmath>

namespace {

using Plan = std::array<double, 2>;

// How far off a wall's outline (centimetres) a room's point still lies on
// it: the designer stores both in single precision.
const double onOutline = 0.05;

double distanceToSegment(Plan p, Plan a, Plan b) {
    double dx = b[0] - a[0], dy = b[1] - a[1], span = dx * dx + dy * dy;
    double t = span > 0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / span : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

// Inside the outline or on its border.
bool within(const PlanOutline& outline, Plan p) {
    bool inside = false;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        Plan a = outline[j], b = outline[i];
        if (distanceToSegment(p, a, b) < onOutline) {
            return true;
        }
        if ((a[1] > p[1]) != (b[1] > p[1]) &&
            p[0] < a[0] + (b[0] - a[0]) * (p[1] - a[1]) / (b[1] - a[1])) {
            inside = !inside;
        }
    }
    return inside;
}

// Whether the edge from a to b lies within one wall's outline: both its
// ends and its middle, which an arched wall's bend would leave.
bool hiddenInWall(const std::vector<PlanOutline>& walls, Plan a, Plan b) {
    Plan middle = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2};
    for (const PlanOutline& wall : walls) {
        if (wall.size() >= 3 && within(wall, a) && within(wall, b) && within(wall, middle)) {
            return true;
        }
    }
    return false;
}

} // namespace

void addSlabEdge(Model* model, const HomeRoom& room, double bottom, double top, int look,
                 const std::vector<PlanOutline>& walls) {
    size_t n = room.points.size() / 2;
    double area = 0;
    for (size_t i = 0; i < n; i++) {
        size_t j = (i + 1) % n;
        area += room.points[2 * i] * room.points[2 * j + 1] -
                room.points[2 * j] * room.points[2 * i + 1];
    }
    for (size_t i = 0; i < n; i++) {
        size_t j = (i + 1) % n;
        double x0 = room.points[2 * i], z0 = room.points[2 * i + 1];
        double x1 = room.points[2 * j], z1 = room.points[2 * j + 1];
        if (hiddenInWall(walls, {x0, z0}, {x1, z1})) {
            continue;
        }
        // Outward is to the right of each edge when the outline's area
        // comes out positive, to the left otherwise.
        double sign = area > 0 ? 1 : -1;
        double facing[3] = {sign * (z1 - z0), 0, -sign * (x1 - x0)};
        std::vector<std::array<double, 3>> quad = {{x0 / 100, bottom / 100, z0 / 100},
                                                   {x1 / 100, bottom / 100, z1 / 100},
                                                   {x1 / 100, top / 100, z1 / 100},
                                                   {x0 / 100, top / 100, z0 / 100}};
        addHomePolygon(model, quad, facing, look);
    }
}

// The edge of a floor's slab, round the room from the slab's underside up to
// the floor. Where the room's outline runs within a wall standing through
// the slab, the edge would be hidden inside that wall: it is left out.
#include "sh3d_internal.h"

#include <algorithm>
#include <cmath>

namespace {

// How far off a wall's outline (centimetres) a room's point still lies on
// it: the designer stores both in single precision.
const double onOutline = 0.05;

double distanceToSegment(PlanPoint p, PlanPoint a, PlanPoint b) {
    PlanPoint d = b - a;
    double span = dot(d, d);
    double t = span > 0 ? dot(p - a, d) / span : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - a.x - t * d.x, p.y - a.y - t * d.y);
}

// Inside the outline or on its border.
bool within(const PlanPolygon& outline, PlanPoint p) {
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
        if (distanceToSegment(p, outline[j], outline[i]) < onOutline) {
            return true;
        }
    }
    return insidePolygon(outline, p);
}

// Whether the edge from a to b lies within one wall's outline: both its
// ends and its middle, which an arched wall's bend would leave.
bool hiddenInWall(const std::vector<PlanPolygon>& walls, PlanPoint a, PlanPoint b) {
    PlanPoint middle = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    for (const PlanPolygon& wall : walls) {
        if (wall.size() >= 3 && within(wall, a) && within(wall, b) && within(wall, middle)) {
            return true;
        }
    }
    return false;
}

} // namespace

void addSlabEdge(Model* model, const HomeRoom& room, double bottom, double top, int look,
                 const std::vector<PlanPolygon>& walls) {
    PlanPolygon outline;
    for (size_t i = 0; i + 1 < room.points.size(); i += 2) {
        outline.push_back({room.points[i], room.points[i + 1]});
    }
    // Outward is to the right of each edge when the outline runs
    // counter-clockwise, to the left otherwise.
    double sign = polygonArea(outline) > 0 ? 1 : -1;
    for (size_t i = 0; i < outline.size(); i++) {
        PlanPoint p = outline[i], q = outline[(i + 1) % outline.size()];
        if (hiddenInWall(walls, p, q)) {
            continue;
        }
        double facing[3] = {sign * (q.y - p.y), 0, -sign * (q.x - p.x)};
        std::vector<MapPoint> quad = {mapPoint(p, bottom), mapPoint(q, bottom), mapPoint(q, top),
                                      mapPoint(p, top)};
        addHomePolygon(model, quad, facing, look);
    }
}

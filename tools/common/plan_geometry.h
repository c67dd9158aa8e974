// Geometry on a plane: a floor plan's points (a home's walls, rooms and the
// shapes of its openings) and a picture's (what a start pose shows), with
// the few things done with them: areas, clipping, inside or out, angles,
// triangles. The plan's unit is the designer's centimetre.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

const double pi = 3.14159265358979323846;
// Metres: the unit of a home's plan.
constexpr double centimetre = 0.01;
constexpr double centimetresPerMetre = 1 / centimetre;
static_assert(centimetresPerMetre == 100, "a centimetre divides a metre exactly");

// Centimetres as metres, divided so that whole centimetres come out as
// exactly as a float can hold them.
inline double inMetres(double centimetres) {
    return centimetres / centimetresPerMetre;
}
inline double radians(double degrees) {
    return degrees * pi / 180;
}
inline double degrees(double radians) {
    return radians * 180 / pi;
}

struct PlanPoint {
    double x, y;
};
using PlanPolygon = std::vector<PlanPoint>;

inline PlanPoint operator+(PlanPoint a, PlanPoint b) {
    return {a.x + b.x, a.y + b.y};
}
inline PlanPoint operator-(PlanPoint a, PlanPoint b) {
    return {a.x - b.x, a.y - b.y};
}
inline PlanPoint operator*(PlanPoint a, double s) {
    return {a.x * s, a.y * s};
}
inline double dot(PlanPoint a, PlanPoint b) {
    return a.x * b.x + a.y * b.y;
}
inline double cross(PlanPoint a, PlanPoint b) {
    return a.x * b.y - a.y * b.x;
}
inline double length(PlanPoint a) {
    return std::hypot(a.x, a.y);
}
// The direction of a, or along x for no direction at all.
inline PlanPoint unit(PlanPoint a) {
    double l = length(a);
    return l > 0 ? a * (1 / l) : PlanPoint{1, 0};
}
// The turn from u to v, from -pi to pi, positive from x towards y.
inline double angleBetween(PlanPoint u, PlanPoint v) {
    return std::atan2(cross(u, v), dot(u, v));
}
// Which side of the line from a through b p lies on: positive on the left
// (x right, y up), 0 on it.
inline double sideOf(PlanPoint a, PlanPoint b, PlanPoint p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Positive for corners counter-clockwise (x right, y up).
double polygonArea(const PlanPolygon& polygon);
// Inside by the crossings of a ray along x: a point on the border may fall
// either way.
bool insidePolygon(const PlanPolygon& polygon, PlanPoint p);
// Inside the counter-clockwise triangle abc or on its border.
bool insideTriangle(PlanPoint p, PlanPoint a, PlanPoint b, PlanPoint c);

// The part of a polygon where side(p) >= 0, its edges cut where they cross
// side(p) = 0; for any point with +, - and * by a number. A corner on the
// line is kept once, never doubled by a cut at it.
template <typename Point, typename Side>
std::vector<Point> clipPolygon(const std::vector<Point>& polygon, Side side) {
    std::vector<Point> kept;
    for (size_t i = 0; i < polygon.size(); i++) {
        const Point& p = polygon[i];
        const Point& q = polygon[(i + 1) % polygon.size()];
        double sp = side(p), sq = side(q);
        if (sp >= 0) {
            kept.push_back(p);
        }
        if ((sp > 0 && sq < 0) || (sp < 0 && sq > 0)) {
            kept.push_back(p + (q - p) * (sp / (sp - sq)));
        }
    }
    return kept;
}

// A polygon as triangles of its corners' indices, counter-clockwise, ears
// clipped so that a concave outline fills only its inside; an outline that
// crosses itself leaves a fan of what no ear takes.
std::vector<std::array<size_t, 3>> triangulate(const PlanPolygon& polygon);

// Boxes of the plan filed by the cells of a grid they cover, so that the
// boxes near one are found without asking every other: what a home's
// walls and rooms do with its openings and other rooms. A box over too
// many cells is near every box, and a box asked about over too many cells
// is near every box filed, rather than fill or walk a grid without end.
struct PlanGrid {
    double cellSize = 200;
    std::unordered_map<int64_t, std::vector<size_t>> byCell;
    std::vector<size_t> wide;
    size_t count = 0; // one more than the largest index filed
};
void fileBox(PlanGrid* grid, size_t index, PlanPoint low, PlanPoint high);
// The indices of the boxes filed that may meet the box from low to high,
// each once, in increasing order.
std::vector<size_t> boxesNear(const PlanGrid& grid, PlanPoint low, PlanPoint high);

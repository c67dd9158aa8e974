#include "plan_geometry.h"

#include <algorithm>

double polygonArea(const PlanPolygon& polygon) {
    double sum = 0;
    for (size_t i = 0; i < polygon.size(); i++) {
        sum += cross(polygon[i], polygon[(i + 1) % polygon.size()]);
    }
    return sum / 2;
}

bool insidePolygon(const PlanPolygon& polygon, PlanPoint p) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        PlanPoint a = polygon[j], b = polygon[i];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y)) {
            inside = !inside;
        }
    }
    return inside;
}

bool insideTriangle(PlanPoint p, PlanPoint a, PlanPoint b, PlanPoint c) {
    return sideOf(a, b, p) >= 0 && sideOf(b, c, p) >= 0 && sideOf(c, a, p) >= 0;
}

namespace {

// Whether corner i of the outline left (its corners' indices, counter-
// clockwise) turns left with no other corner inside the triangle it makes
// with its neighbours. A corner met twice, where an outline touches
// itself, does not stop the ear.
bool isEar(const PlanPolygon& polygon, const std::vector<size_t>& at, size_t i) {
    size_t n = at.size();
    PlanPoint a = polygon[at[(i + n - 1) % n]], b = polygon[at[i]], c = polygon[at[(i + 1) % n]];
    if (sideOf(a, b, c) <= 0) {
        return false;
    }
    for (size_t j = 0; j < n; j++) {
        PlanPoint p = polygon[at[j]];
        bool corner = j == i || j == (i + 1) % n || j == (i + n - 1) % n;
        if (!corner && (p.x != b.x || p.y != b.y) && insideTriangle(p, a, b, c)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::vector<std::array<size_t, 3>> triangulate(const PlanPolygon& polygon) {
    std::vector<std::array<size_t, 3>> triangles;
    if (polygon.size() < 3) {
        return triangles;
    }
    std::vector<size_t> at;
    for (size_t i = 0; i < polygon.size(); i++) {
        at.push_back(i);
    }
    if (polygonArea(polygon) < 0) {
        std::reverse(at.begin(), at.end());
    }
    while (at.size() > 3) {
        size_t n = at.size(), ear = n;
        for (size_t i = 0; i < n && ear == n; i++) {
            ear = isEar(polygon, at, i) ? i : n;
        }
        if (ear == n) {
            break; // a crossing outline: what is left goes as a fan
        }
        triangles.push_back({at[(ear + n - 1) % n], at[ear], at[(ear + 1) % n]});
        at.erase(at.begin() + (long)ear);
    }
    for (size_t i = 1; i + 1 < at.size(); i++) {
        triangles.push_back({at[0], at[i], at[i + 1]});
    }
    return triangles;
}

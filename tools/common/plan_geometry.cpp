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

namespace {

// Cells a box may cover, or be asked about over, at most.
const double maxGridCells = 1024;

struct CellBox {
    int64_t x0, y0, x1, y1;
    double cells() const { return (double)(x1 - x0 + 1) * (double)(y1 - y0 + 1); }
};

CellBox cellsOf(const PlanGrid& grid, PlanPoint low, PlanPoint high) {
    auto cell = [&](double at) {
        return (int64_t)std::clamp(std::floor(at / grid.cellSize), -1e9, 1e9);
    };
    return {cell(low.x), cell(low.y), cell(high.x), cell(high.y)};
}

int64_t keyOf(int64_t x, int64_t y) {
    return (int64_t)((uint64_t)x << 32) ^ (int64_t)(uint32_t)y;
}

} // namespace

void fileBox(PlanGrid* grid, size_t index, PlanPoint low, PlanPoint high) {
    grid->count = std::max(grid->count, index + 1);
    CellBox box = cellsOf(*grid, low, high);
    if (!(box.cells() <= maxGridCells)) {
        grid->wide.push_back(index);
        return;
    }
    for (int64_t x = box.x0; x <= box.x1; x++) {
        for (int64_t y = box.y0; y <= box.y1; y++) {
            grid->byCell[keyOf(x, y)].push_back(index);
        }
    }
}

std::vector<size_t> boxesNear(const PlanGrid& grid, PlanPoint low, PlanPoint high) {
    CellBox box = cellsOf(grid, low, high);
    std::vector<size_t> near;
    if (!(box.cells() <= maxGridCells)) {
        for (size_t i = 0; i < grid.count; i++) {
            near.push_back(i);
        }
        return near;
    }
    near = grid.wide;
    for (int64_t x = box.x0; x <= box.x1; x++) {
        for (int64_t y = box.y0; y <= box.y1; y++) {
            auto cell = grid.byCell.find(keyOf(x, y));
            if (cell != grid.byCell.end()) {
                near.insert(near.end(), cell->second.begin(), cell->second.end());
            }
        }
    }
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());
    return near;
}

// Distances and cheapest walks over the walk grid.
#include "route_internal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>

namespace {

// How far from things a walker keeps where there is room, and how much a
// walk closer than that costs on top of its length.
const double comfortable = 0.8;
// At distance 0 a step costs three times its length; at 0.4, halfway to comfortable, twice.
const double closeCost = 2.0;

// The lower envelope of parabolas (Felzenszwalb and Huttenlocher) along one
// line of n values taken every `stride` from `at`.
void transformLine(float* at, size_t stride, int n, std::vector<float>& f, std::vector<int>& v,
                   std::vector<float>& z) {
    // The line is copied because the last loop writes its results over the values it was computed
    // from.
    for (int i = 0; i < n; i++) {
        f[i] = at[i * stride];
    }
    // v[0..k] holds the positions of the parabolas in the envelope, and parabola v[k] is the
    // lowest between z[k] and z[k + 1]. z therefore needs one entry more than v.
    int k = 0;
    v[0] = 0;
    z[0] = -HUGE_VALF;
    z[1] = HUGE_VALF;
    for (int q = 1; q < n; q++) {
        // In double: a cell far from every feature holds 1e12, beside which
        // a float would lose q squared.
        double s;
        for (;;) {
            int p = v[k];
            // Where the parabolas of p and q cross: with both values 0, p = 0 and q = 4, s is 16 /
            // 8 = 2, halfway between them.
            s = (((double)f[q] + (double)q * q) - ((double)f[p] + (double)p * p)) / (2.0 * (q - p));
            if (s > z[k] || k == 0) {
                break;
            }
            // The new parabola undercuts this one before its own stretch begins, so it is lowest
            // nowhere and drops out.
            k--;
        }
        k++;
        v[k] = q;
        z[k] = (float)s;
        z[k + 1] = HUGE_VALF;
    }
    k = 0;
    for (int q = 0; q < n; q++) {
        // q only grows, so k never has to step back and the whole pass stays linear in n.
        while (z[k + 1] < q) {
            k++;
        }
        float d = (float)(q - v[k]);
        at[q * stride] = d * d + f[v[k]];
    }
}

} // namespace

// Gives each cell the squared distance, counted in cells, to the nearest cell whose mask equals
// feature. The columns pass leaves squared distances along z, and the rows pass adds the squared
// offset along x to them.
std::vector<float> squaredDistances(const WalkGrid& grid, const std::vector<uint8_t>& mask,
                                    uint8_t feature) {
    const float far = 1e12f;
    size_t cells = (size_t)grid.columns * grid.rows;
    std::vector<float> d(cells);
    for (size_t i = 0; i < cells; i++) {
        d[i] = mask[i] == feature ? 0.0f : far;
    }
    int longest = std::max(grid.columns, grid.rows);
    std::vector<float> f(longest), z(longest + 1);
    std::vector<int> v(longest);
    for (int c = 0; c < grid.columns; c++) {
        transformLine(&d[c], grid.columns, grid.rows, f, v, z);
    }
    for (int r = 0; r < grid.rows; r++) {
        transformLine(&d[(size_t)r * grid.columns], 1, grid.columns, f, v, z);
    }
    // With no feature in the grid, every cell ends at far.
    for (float& each : d) {
        each = std::min(each, far);
    }
    return d;
}

// Dijkstra's search over the eight neighbours. Cells it cannot reach keep an infinite cost and a
// from of -1; start also has from -1, but cost 0.
Walks walksFrom(const WalkGrid& grid, int start) {
    size_t cells = (size_t)grid.columns * grid.rows;
    Walks walks;
    walks.cost.assign(cells, HUGE_VALF);
    walks.from.assign(cells, -1);
    if (start < 0 || !grid.walkable[start]) {
        return walks;
    }
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    walks.cost[start] = 0;
    open.push({0.0f, start});
    const int dc[8] = {1, -1, 0, 0, 1, 1, -1, -1}, dr[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    while (!open.empty()) {
        auto [cost, cell] = open.top();
        open.pop();
        // A cell is pushed again whenever its cost falls, so an entry dearer than the recorded
        // cost is outdated.
        if (cost > walks.cost[cell]) {
            continue;
        }
        int c = cell % grid.columns, r = cell / grid.columns;
        for (int k = 0; k < 8; k++) {
            int nc = c + dc[k], nr = r + dr[k];
            if (nc < 0 || nr < 0 || nc >= grid.columns || nr >= grid.rows) {
                continue;
            }
            int next = nr * grid.columns + nc;
            // A diagonal step needs both cells beside it walkable, or the walk would cut across a
            // blocked corner.
            if (!grid.walkable[next] || (k >= 4 && (!grid.walkable[r * grid.columns + nc] ||
                                                    !grid.walkable[nr * grid.columns + c]))) {
                continue;
            }
            double close = std::max(0.0, comfortable - grid.distance[next]) / comfortable;
            float step = (float)(grid.cell * (k >= 4 ? M_SQRT2 : 1.0) * (1.0 + closeCost * close));
            if (cost + step < walks.cost[next]) {
                walks.cost[next] = cost + step;
                walks.from[next] = cell;
                open.push({cost + step, next});
            }
        }
    }
    return walks;
}

// Follows from back from end to the start, whose -1 ends the loop, then reverses the cells into
// walking order. Empty when end is negative or was not reached.
std::vector<int> walkTo(const Walks& walks, int end) {
    std::vector<int> cells;
    if (end < 0 || !std::isfinite(walks.cost[end])) {
        return cells;
    }
    for (int cell = end; cell >= 0; cell = walks.from[cell]) {
        cells.push_back(cell);
    }
    std::reverse(cells.begin(), cells.end());
    return cells;
}

// Searches the square of cells around the point, clipped to the grid, and keeps those within
// radius by comparing squared distances. Returns -1 when none is walkable or the point has no
// cell.
int nearestWalkable(const WalkGrid& grid, double x, double z, double radius) {
    int reach = (int)std::ceil(radius / grid.cell);
    int centre = cellAt(grid, x, z);
    if (centre < 0) {
        return -1;
    }
    int c0 = centre % grid.columns, r0 = centre / grid.columns;
    int best = -1;
    double bestDistance = radius * radius;
    for (int r = std::max(0, r0 - reach); r <= std::min(grid.rows - 1, r0 + reach); r++) {
        for (int c = std::max(0, c0 - reach); c <= std::min(grid.columns - 1, c0 + reach); c++) {
            int cell = r * grid.columns + c;
            double cx, cz;
            cellCentre(grid, cell, &cx, &cz);
            double d = (cx - x) * (cx - x) + (cz - z) * (cz - z);
            if (grid.walkable[cell] && d <= bestDistance) {
                best = cell;
                bestDistance = d;
            }
        }
    }
    return best;
}

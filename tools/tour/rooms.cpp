// Rooms as a visitor sees them without the design's plan: the open areas of
// the walkable floor that narrow passages (doorways) separate. The floor is
// flooded from its most open points down, by each cell's distance from
// things; where two floods meet at a passage much narrower than both areas'
// widest points, a doorway separates two rooms, and elsewhere they are one.
#include "route_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

// A passage whose middle stands at most this far from things on either
// side (an opening up to about a metre and a half) may be a doorway, when
// it is narrower than this share of the widest points of both areas it
// joins and each of them is this much wider than it.
const double doorwayHalf = 0.8;
const double narrowing = 0.75;
const double widerBy = 0.3;
// An area is a room when its widest point stands this far from things (a
// metre and a half from wall to wall) and it has this much floor: the strip
// of ground and sky the bundled house keeps outside each window is not, nor
// is a nook, which stays part of the room it opens onto.
const double narrowestRoom = 0.75;
const double smallestRoom = 1.5;

int findRoot(std::vector<int>& parent, int cell) {
    while (parent[cell] != cell) {
        parent[cell] = parent[parent[cell]];
        cell = parent[cell];
    }
    return cell;
}

// Labels the 4-connected parts of the cells where `in` holds; -1 outside.
std::vector<int> labelParts(const WalkGrid& grid, const std::vector<uint8_t>& in, int* parts) {
    std::vector<int> label(in.size(), -1);
    *parts = 0;
    std::vector<int> stack;
    for (size_t seed = 0; seed < in.size(); seed++) {
        if (!in[seed] || label[seed] >= 0) {
            continue;
        }
        label[seed] = *parts;
        stack.push_back((int)seed);
        while (!stack.empty()) {
            int cell = stack.back();
            stack.pop_back();
            int c = cell % grid.columns, r = cell / grid.columns;
            const int next[4] = {c > 0 ? cell - 1 : -1, c + 1 < grid.columns ? cell + 1 : -1,
                                 r > 0 ? cell - grid.columns : -1,
                                 r + 1 < grid.rows ? cell + grid.columns : -1};
            for (int n : next) {
                if (n >= 0 && in[n] && label[n] < 0) {
                    label[n] = *parts;
                    stack.push_back(n);
                }
            }
        }
        (*parts)++;
    }
    return label;
}

// The flood: each cell joins the area of its neighbours flooded before it
// with the widest point; two such areas merge unless the cell is a doorway
// between them.
std::vector<int> floodAreas(const WalkGrid& grid, std::vector<float>* peak) {
    size_t cells = grid.walkable.size();
    std::vector<int> order;
    for (size_t i = 0; i < cells; i++) {
        if (grid.walkable[i]) {
            order.push_back((int)i);
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return grid.distance[a] > grid.distance[b]; });
    std::vector<int> parent(cells, -1);
    peak->assign(cells, 0.0f);
    for (int cell : order) {
        float d = grid.distance[cell];
        int c = cell % grid.columns, r = cell / grid.columns;
        const int next[4] = {c > 0 ? cell - 1 : -1, c + 1 < grid.columns ? cell + 1 : -1,
                             r > 0 ? cell - grid.columns : -1,
                             r + 1 < grid.rows ? cell + grid.columns : -1};
        int roots[4] = {}, count = 0;
        for (int n : next) {
            if (n >= 0 && parent[n] >= 0) {
                int root = findRoot(parent, n);
                if (std::find(roots, roots + count, root) == roots + count) {
                    roots[count++] = root;
                }
            }
        }
        if (count == 0) {
            parent[cell] = cell;
            (*peak)[cell] = d;
            continue;
        }
        // The widest area first: the cell joins it, the others are weighed
        // against it.
        for (int k = 1; k < count; k++) {
            if ((*peak)[roots[k]] > (*peak)[roots[0]]) {
                std::swap(roots[0], roots[k]);
            }
        }
        parent[cell] = roots[0];
        for (int k = 1; k < count; k++) {
            float lower = std::min((*peak)[roots[0]], (*peak)[roots[k]]);
            bool doorway = d <= doorwayHalf && d < narrowing * lower && lower - d >= widerBy &&
                           lower >= narrowestRoom;
            if (!doorway) {
                parent[findRoot(parent, roots[k])] = findRoot(parent, roots[0]);
            }
        }
    }
    for (int cell : order) {
        parent[cell] = findRoot(parent, cell);
    }
    return parent;
}

// Each room's floor, whether it is reachable and its middle: the room's
// own cell nearest its centre, so that an L's middle still stands in it.
std::vector<Room> describeRooms(const WalkGrid& grid, const std::vector<int>& room, int rooms,
                                const std::vector<int>& areaOf, int start) {
    size_t cells = grid.walkable.size();
    double cellArea = grid.cell * grid.cell;
    std::vector<Room> result(rooms);
    std::vector<double> sumX(rooms, 0.0), sumZ(rooms, 0.0);
    int startArea = start >= 0 ? areaOf[start] : -1;
    for (size_t i = 0; i < cells; i++) {
        if (room[i] < 0) {
            continue;
        }
        double x, z;
        cellCentre(grid, (int)i, &x, &z);
        Room& r = result[room[i]];
        r.area += cellArea;
        sumX[room[i]] += x, sumZ[room[i]] += z;
        r.reachable = r.reachable || (startArea >= 0 && areaOf[i] == startArea);
    }
    std::vector<double> nearest(rooms, HUGE_VAL);
    for (int k = 0; k < rooms; k++) {
        result[k].middleX = sumX[k] / (result[k].area / cellArea);
        result[k].middleZ = sumZ[k] / (result[k].area / cellArea);
    }
    std::vector<double> bestX(rooms, NAN), bestZ(rooms, NAN);
    for (size_t i = 0; i < cells; i++) {
        if (room[i] < 0) {
            continue;
        }
        double x, z;
        cellCentre(grid, (int)i, &x, &z);
        const Room& r = result[room[i]];
        double d = std::hypot(x - r.middleX, z - r.middleZ);
        if (d < nearest[room[i]]) {
            nearest[room[i]] = d;
            bestX[room[i]] = x, bestZ[room[i]] = z;
        }
    }
    for (int k = 0; k < rooms; k++) {
        result[k].middleX = bestX[k], result[k].middleZ = bestZ[k];
    }
    return result;
}

// Whether (x, z) is inside the outline (x, z pairs), by the even-odd rule.
bool insideOutline(const std::vector<double>& outline, double x, double z) {
    bool inside = false;
    size_t n = outline.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = outline[2 * i], zi = outline[2 * i + 1];
        double xj = outline[2 * j], zj = outline[2 * j + 1];
        if ((zi > z) != (zj > z) && x < (xj - xi) * (z - zi) / (zj - zi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

// A room of the given walkable cells: its floor, its middle (the cell
// nearest its centre) and whether the start's area holds it.
Room roomOfCells(const WalkGrid& grid, const std::vector<int>& cells,
                 const std::vector<int>& areaOf, int start) {
    Room room;
    room.middleX = room.middleZ = NAN;
    double sumX = 0, sumZ = 0;
    for (int cell : cells) {
        double x, z;
        cellCentre(grid, cell, &x, &z);
        sumX += x, sumZ += z;
        room.reachable = room.reachable || (start >= 0 && areaOf[cell] == areaOf[start]);
    }
    room.area = cells.size() * grid.cell * grid.cell;
    double nearest = HUGE_VAL;
    for (int cell : cells) {
        double x, z;
        cellCentre(grid, cell, &x, &z);
        double d = std::hypot(x - sumX / cells.size(), z - sumZ / cells.size());
        if (d < nearest) {
            nearest = d;
            room.middleX = x, room.middleZ = z;
        }
    }
    return room;
}

// The design's rooms at the grid's floor name the open areas whose middles
// they hold; one that holds none (a small room the flood joined to the
// next, or one with no floor clear to stand on) is a room of its own.
void addDesignRooms(const DesignPlan& design, const WalkGrid& grid, const std::vector<int>& areaOf,
                    int start, std::vector<Room>* rooms, std::vector<int>* roomOfCell) {
    const double sameFloor = 0.3;
    // Point-in-outline tests a design may cost, a few seconds' worth.
    const double outlineWork = 3e8;
    double work = 0;
    size_t found = rooms->size();
    for (const DesignRoom& each : design.rooms) {
        if (std::fabs(each.floorY - grid.floorY) > sameFloor || each.outline.size() < 6) {
            continue;
        }
        bool named = false;
        work += found * each.outline.size();
        for (size_t k = 0; k < found && work <= outlineWork; k++) {
            Room& room = (*rooms)[k];
            if (insideOutline(each.outline, room.middleX, room.middleZ)) {
                room.name = room.name.empty() ? each.name : room.name;
                named = true;
            }
        }
        if (named) {
            continue;
        }
        // Only the cells within the outline's bounds are tried, and a
        // hostile design's rooms are taken only up to a budget of work.
        double low[2] = {HUGE_VAL, HUGE_VAL}, high[2] = {-HUGE_VAL, -HUGE_VAL};
        for (size_t k = 0; k < each.outline.size(); k++) {
            low[k % 2] = std::min(low[k % 2], each.outline[k]);
            high[k % 2] = std::max(high[k % 2], each.outline[k]);
        }
        int c0 = std::max(0, (int)std::floor((low[0] - grid.originX) / grid.cell));
        int c1 = std::min(grid.columns - 1, (int)std::ceil((high[0] - grid.originX) / grid.cell));
        int r0 = std::max(0, (int)std::floor((low[1] - grid.originZ) / grid.cell));
        int r1 = std::min(grid.rows - 1, (int)std::ceil((high[1] - grid.originZ) / grid.cell));
        work += std::max(0.0, (c1 - c0 + 1.0) * (r1 - r0 + 1.0)) * each.outline.size();
        if (work > outlineWork) {
            break;
        }
        std::vector<int> cells;
        for (int r = r0; r <= r1; r++) {
            for (int c = c0; c <= c1; c++) {
                int i = r * grid.columns + c;
                double x, z;
                cellCentre(grid, i, &x, &z);
                if (grid.walkable[i] && insideOutline(each.outline, x, z)) {
                    cells.push_back(i);
                }
            }
        }
        Room room = roomOfCells(grid, cells, areaOf, start);
        room.name = each.name;
        for (int cell : cells) {
            (*roomOfCell)[cell] = (int)rooms->size();
        }
        rooms->push_back(room);
    }
}

} // namespace

std::vector<Room> findRooms(const WalkGrid& grid, int start, std::vector<int>* roomOfCell,
                            const DesignPlan* design) {
    size_t cells = grid.walkable.size();
    double cellArea = grid.cell * grid.cell;
    int areaCount = 0;
    std::vector<int> areaOf = labelParts(grid, grid.walkable, &areaCount);
    std::vector<float> peak;
    std::vector<int> flood = floodAreas(grid, &peak);
    std::vector<double> floodArea(cells, 0.0);
    for (size_t i = 0; i < cells; i++) {
        if (flood[i] >= 0) {
            floodArea[flood[i]] += cellArea;
        }
    }
    std::vector<int>& room = *roomOfCell;
    room.assign(cells, -1);
    std::vector<int> roomOfFlood(cells, -1);
    int rooms = 0;
    for (size_t i = 0; i < cells; i++) {
        int f = flood[i];
        if (f < 0 || peak[f] < narrowestRoom || floodArea[f] < smallestRoom) {
            continue;
        }
        if (roomOfFlood[f] < 0) {
            roomOfFlood[f] = rooms++;
        }
        room[i] = roomOfFlood[f];
    }
    std::vector<Room> result = describeRooms(grid, room, rooms, areaOf, start);
    if (design) {
        addDesignRooms(*design, grid, areaOf, start, &result, roomOfCell);
    }
    return result;
}

std::string unreachableNote(const std::vector<Room>& rooms) {
    std::string list;
    int count = 0;
    for (const Room& room : rooms) {
        if (room.reachable) {
            continue;
        }
        char where[160];
        if (!room.name.empty()) {
            snprintf(where, sizeof where, "%s\"%.100s\"", count ? ", " : "", room.name.c_str());
        } else if (room.area > 0) {
            snprintf(where, sizeof where, "%sthe room around x %.1f, z %.1f (%.0f m2)",
                     count ? ", " : "", room.middleX, room.middleZ, room.area);
        } else {
            snprintf(where, sizeof where, "%sa room with no floor clear to stand on",
                     count ? ", " : "");
        }
        list += where;
        count++;
    }
    if (count == 0) {
        return "";
    }
    return std::to_string(count) +
           (count == 1 ? " room cannot be reached on foot from the start and is"
                       : " rooms cannot be reached on foot from the start and are") +
           " left out of the tour: " + list;
}

// The routes a tour takes: through the rooms, through the viewpoints, or
// round a single object.
#include "route_internal.h"
#include "walker.h"

#include "geometry.h"

#include <algorithm>
#include <cmath>

namespace {

// The path of the grid's cells is a staircase; each point is moved to the
// mean of its neighbours within this (metres) along the path, which rounds
// the corners as a walker does.
const double smoothing = 0.6;
// A saved viewpoint is held this long.
const double viewpointPause = 2.0;
// One turn round a single object takes this long.
const double orbitSeconds = 24.0;
// A start this close to a wall walks out from it to the nearest walkable
// cell; farther, it stays and looks around.
const double startReach = 1.0;
// A viewpoint within this of the floor's eye height is walked to.
const double sameFloor = 0.3;

// The cells' centres as a polyline, x and z pairs, rounded where that
// keeps every stretch walkable and left as the cells where it does not.
std::vector<double> smoothPath(const WalkGrid& grid, const std::vector<int>& cells) {
    size_t n = cells.size();
    std::vector<double> raw(2 * n), smooth(2 * n);
    for (size_t i = 0; i < n; i++) {
        cellCentre(grid, cells[i], &raw[2 * i], &raw[2 * i + 1]);
    }
    int reach = std::max(1, (int)std::lround(smoothing / grid.cell));
    for (size_t i = 0; i < n; i++) {
        // The window shrinks towards the ends, which stay where they are.
        int w = (int)std::min<size_t>(reach, std::min(i, n - 1 - i));
        double sx = 0, sz = 0;
        for (int k = -w; k <= w; k++) {
            sx += raw[2 * (i + k)], sz += raw[2 * (i + k) + 1];
        }
        smooth[2 * i] = sx / (2 * w + 1);
        smooth[2 * i + 1] = sz / (2 * w + 1);
    }
    std::vector<uint8_t> useRaw(n, 0);
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i + 1 < n; i++) {
            const double* a = useRaw[i] ? &raw[2 * i] : &smooth[2 * i];
            const double* b = useRaw[i + 1] ? &raw[2 * i + 2] : &smooth[2 * i + 2];
            if ((!useRaw[i] || !useRaw[i + 1]) && !walkableLine(grid, a[0], a[1], b[0], b[1])) {
                useRaw[i] = useRaw[i + 1] = 1;
                changed = true;
            }
        }
    }
    for (size_t i = 0; i < n; i++) {
        if (useRaw[i]) {
            smooth[2 * i] = raw[2 * i], smooth[2 * i + 1] = raw[2 * i + 1];
        }
    }
    return smooth;
}

// The walk from where the walker stands to cell `to`, as walks found it.
void walkToCell(Walker* walker, const WalkGrid& grid, const Walks& walks, int to) {
    std::vector<double> points = smoothPath(grid, walkTo(walks, to));
    double x, z;
    cellCentre(grid, walkTo(walks, to).front(), &x, &z);
    if (std::hypot(walker->pose.eye[0] - x, walker->pose.eye[2] - z) > 1e-6) {
        points.insert(points.begin(), {walker->pose.eye[0], walker->pose.eye[2]});
    }
    walkAlong(walker, points);
}

int startCellOf(const WalkGrid& grid, const StartPose& pose) {
    int cell = cellAt(grid, pose.eye[0], pose.eye[2]);
    return cell >= 0 && grid.walkable[cell]
               ? cell
               : nearestWalkable(grid, pose.eye[0], pose.eye[2], startReach);
}

} // namespace

TourPoses roomsRoute(const WalkGrid& grid, const std::vector<Room>& rooms, const StartPose& start,
                     const WalkRules& rules) {
    TourPoses poses;
    Walker walker = {&rules, start, &poses};
    poses.push_back(start);
    int current = startCellOf(grid, start);
    if (current < 0) {
        lookAround(&walker);
        return poses;
    }
    std::vector<int> left;
    for (size_t k = 0; k < rooms.size(); k++) {
        if (rooms[k].reachable) {
            left.push_back((int)k);
        }
    }
    // The nearest room on foot next, each time: a visitor takes the rooms
    // as they come rather than crossing the house back and forth.
    size_t visited = 0;
    while (!left.empty() && poses.size() < maxTourFrames(rules)) {
        Walks walks = walksFrom(grid, current);
        auto costOf = [&](int k) {
            int cell = cellAt(grid, rooms[k].middleX, rooms[k].middleZ);
            return cell >= 0 ? walks.cost[cell] : HUGE_VALF;
        };
        auto next = std::min_element(left.begin(), left.end(),
                                     [&](int a, int b) { return costOf(a) < costOf(b); });
        int target = cellAt(grid, rooms[*next].middleX, rooms[*next].middleZ);
        if (!std::isfinite(costOf(*next))) {
            break;
        }
        walkToCell(&walker, grid, walks, target);
        lookAround(&walker);
        left.erase(next);
        current = target;
        visited++;
    }
    if (visited == 0) {
        // No room to walk to (shut in, or a floor too small to be one):
        // the visitor looks round where it stands.
        lookAround(&walker);
    }
    return poses;
}

TourPoses viewpointsRoute(const WalkGrid* grid, const std::vector<StartPose>& viewpoints,
                          const WalkRules& rules) {
    TourPoses poses;
    if (viewpoints.empty()) {
        return poses;
    }
    Walker walker = {&rules, viewpoints[0], &poses};
    poses.push_back(viewpoints[0]);
    standStill(&walker, viewpointPause);
    for (size_t i = 1; i < viewpoints.size(); i++) {
        const StartPose& next = viewpoints[i];
        int from = grid ? startCellOf(*grid, walker.pose) : -1;
        int to = grid ? nearestWalkable(*grid, next.eye[0], next.eye[2], startReach) : -1;
        bool onFloor = grid && std::fabs(next.eye[1] - grid->eyeY) < sameFloor &&
                       std::fabs(walker.pose.eye[1] - grid->eyeY) < sameFloor;
        Walks walks;
        if (onFloor && from >= 0 && to >= 0) {
            walks = walksFrom(*grid, from);
        }
        if (!walks.cost.empty() && std::isfinite(walks.cost[to])) {
            walkToCell(&walker, *grid, walks, to);
            glideTo(&walker, next);
        } else {
            // Another floor, outside, or behind furniture: the video cuts
            // to it, as an editor would, rather than fly through walls.
            walker.pose = next;
            poses.push_back(next);
        }
        standStill(&walker, viewpointPause);
    }
    return poses;
}

TourPoses orbitRoute(const StartPose& overview, const double centre[3], const WalkRules& rules) {
    TourPoses poses;
    double dx = overview.eye[0] - centre[0], dz = overview.eye[2] - centre[2];
    double radius = std::hypot(dx, dz);
    // The offset from the centre as a yaw: turning the eye's yaw and its
    // offset by the same angle keeps the centre where it was in the picture.
    double offsetYaw = std::atan2(dx, -dz);
    int frames = std::max(1, (int)std::lround(orbitSeconds * rules.fps));
    for (int k = 0; k < frames; k++) {
        double turn = 2.0 * M_PI * k / frames;
        StartPose pose = overview;
        pose.eye[0] = (float)(centre[0] + radius * std::sin(offsetYaw + turn));
        pose.eye[2] = (float)(centre[2] - radius * std::cos(offsetYaw + turn));
        pose.yaw = (float)std::fmod(overview.yaw + turn * 180.0 / M_PI, 360.0);
        poses.push_back(pose);
    }
    return poses;
}

bool mapCentre(const Map& map, double centre[3]) {
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i < map.numSurfaces; i++) {
        for (const float* corner : map.surfaces[i].vertices) {
            if (!allFinite(corner, 3)) {
                continue;
            }
            for (int axis = 0; axis < 3; axis++) {
                low[axis] = std::min(low[axis], (double)corner[axis]);
                high[axis] = std::max(high[axis], (double)corner[axis]);
            }
        }
    }
    if (low[0] > high[0]) {
        return false;
    }
    for (int axis = 0; axis < 3; axis++) {
        centre[axis] = (low[axis] + high[axis]) / 2.0;
    }
    return true;
}

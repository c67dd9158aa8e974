// Levels: the ones the design hides are left out, and each room above the
// lowest level shows its floor slab from below, so that looking up from the
// level under it shows the upper room's floor and not a hole. Where a room
// of a lower level has its ceiling in the slab's plane, that ceiling is what
// shows: the slab's underside is cut away there, so the two never fight.
#include "sh3d_internal.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

// Ceilings and slabs closer than this (centimetres) share their plane.
const double samePlane = 0.5;
// Pieces of one underside at most: cutting many ceilings out of a room of
// many points could otherwise multiply them without end.
const size_t maxUndersidePieces = 20000;
// Pieces cut in the whole home at most, a second's work or so: a hostile
// home of many rooms of many points in one plane stops being cut there.
const int64_t maxCuttingWork = 4000000;
// Slab edges times walls' corners compared at most in the whole home, to
// leave out the edges that walls hide; past that every edge is drawn.
const size_t maxEdgeWork = 4000000;

// The part of polygon p on the left of a to b (inside = true) or right.
PlanPolygon halfOf(const PlanPolygon& p, PlanPoint a, PlanPoint b, bool inside) {
    return clipPolygon(p, [&](PlanPoint q) { return inside ? sideOf(a, b, q) : -sideOf(a, b, q); });
}

// Convex p less the convex, counter-clockwise c, as convex pieces: what
// lies outside each edge of c in turn, the rest going on to the next edge.
void subtract(const PlanPolygon& p, PlanPolygon c, std::vector<PlanPolygon>* pieces) {
    if (polygonArea(c) < 0) {
        std::reverse(c.begin(), c.end());
    }
    PlanPolygon rest = p;
    for (size_t i = 0; i < c.size() && rest.size() >= 3; i++) {
        PlanPoint a = c[i], b = c[(i + 1) % c.size()];
        PlanPolygon outside = halfOf(rest, a, b, false);
        if (outside.size() >= 3 && std::fabs(polygonArea(outside)) > 1e-6) {
            pieces->push_back(outside);
        }
        rest = halfOf(rest, a, b, true);
    }
}

// The room's outline as triangles on the plan, in centimetres, each as its
// floor faces up. Their corners are kept as floats, as the designer keeps
// its plan, and a triangle of no area (three corners in a line) is none.
std::vector<PlanPolygon> trianglesOf(const HomeRoom& room) {
    std::vector<MapPoint> corners;
    for (size_t i = 0; i + 1 < room.points.size(); i += 2) {
        corners.push_back({room.points[i], 0, room.points[i + 1]});
    }
    auto single = [](double value) { return (double)((float)value + 0.0f); };
    const double up[3] = {0, 1, 0};
    std::vector<PlanPolygon> triangles;
    for (const std::array<size_t, 3>& t : facingTriangles(corners, up)) {
        PlanPolygon flat;
        for (size_t k : t) {
            flat.push_back({single(corners[k][0]), single(corners[k][2])});
        }
        PlanPoint u = flat[1] - flat[0], w = flat[2] - flat[0];
        if (std::fabs(cross(u, w)) > 1e-5 * std::sqrt(dot(u, u) * dot(w, w))) {
            triangles.push_back(flat);
        }
    }
    return triangles;
}

// A room's outline's box on the plan; empty (low above high) for none.
struct Box {
    PlanPoint low = {INFINITY, INFINITY}, high = {-INFINITY, -INFINITY};
};

Box boxOf(const HomeRoom& room) {
    Box box;
    for (size_t i = 0; i + 1 < room.points.size(); i += 2) {
        box.low = {std::min(box.low.x, room.points[i]), std::min(box.low.y, room.points[i + 1])};
        box.high = {std::max(box.high.x, room.points[i]), std::max(box.high.y, room.points[i + 1])};
    }
    return box;
}

// Whether the two outlines' boxes overlap: most rooms of a big home are
// nowhere near each other and need no cutting.
bool boxesMeet(const Box& a, const Box& b) {
    return a.low.x < b.high.x && b.low.x < a.high.x && a.low.y < b.high.y && b.low.y < a.high.y;
}

// The cutting of one home's floors and slabs: each room's triangles made
// once, and a bound on the work, past which what is left is drawn uncut
// (the two faces in one plane may then flicker) rather than cut for ever.
struct Cutter {
    const HomeDesign& design;
    std::vector<std::vector<PlanPolygon>> triangles; // per room, once needed
    std::vector<bool> made;
    std::vector<Box> boxes;
    PlanGrid grid; // the rooms' boxes, to find those near one
    int64_t work = 0;
    explicit Cutter(const HomeDesign& home)
        : design(home), triangles(home.rooms.size()), made(home.rooms.size()) {
        for (size_t i = 0; i < home.rooms.size(); i++) {
            boxes.push_back(boxOf(home.rooms[i]));
            if (boxes[i].low.x <= boxes[i].high.x) {
                fileBox(&grid, i, boxes[i].low, boxes[i].high);
            }
        }
    }
    const std::vector<PlanPolygon>& of(const HomeRoom& room) {
        size_t i = (size_t)(&room - design.rooms.data());
        if (!made[i]) {
            triangles[i] = trianglesOf(room), made[i] = true;
        }
        return triangles[i];
    }
};

// The room's outline less the outlines of the rooms `covers` picks.
template <typename Covers>
std::vector<PlanPolygon> uncovered(Cutter* cutter, const HomeRoom& room, Covers covers) {
    const std::vector<PlanPolygon>& whole = cutter->of(room);
    std::vector<PlanPolygon> pieces = whole;
    const Box& box = cutter->boxes[(size_t)(&room - cutter->design.rooms.data())];
    if (!(box.low.x <= box.high.x)) {
        return pieces;
    }
    for (size_t i : boxesNear(cutter->grid, box.low, box.high)) {
        const HomeRoom& other = cutter->design.rooms[i];
        if (&other == &room || !covers(other) || !boxesMeet(box, cutter->boxes[i])) {
            continue;
        }
        for (const PlanPolygon& cut : cutter->of(other)) {
            std::vector<PlanPolygon> left;
            for (const PlanPolygon& piece : pieces) {
                subtract(piece, cut, &left);
            }
            pieces.swap(left);
            cutter->work += (int64_t)pieces.size() + 1;
            if (pieces.size() > maxUndersidePieces || cutter->work > maxCuttingWork) {
                return whole; // too fine to cut: both show
            }
        }
    }
    return pieces;
}

// The underside less the ceilings of the rooms below in its plane.
std::vector<PlanPolygon> undersideOf(Cutter* cutter, const HomeRoom& room, double bottom) {
    const HomeDesign& design = cutter->design;
    return uncovered(cutter, room, [&](const HomeRoom& below) {
        return below.ceilingVisible && std::fabs(ceilingOf(design, below) - bottom) <= samePlane;
    });
}

// Where in the levels' order the room's level stands.
size_t orderOf(const HomeDesign& design, const HomeRoom& room) {
    for (size_t i = 0; i < design.levels.size(); i++) {
        if (design.levels[i].id == room.level) {
            return i;
        }
    }
    return 0;
}

void addPieces(Model* model, const std::vector<PlanPolygon>& pieces, double y,
               const double facing[3], int look, const TexturePlane& plane) {
    for (const PlanPolygon& piece : pieces) {
        std::vector<MapPoint> corners;
        for (PlanPoint p : piece) {
            corners.push_back(mapPoint(p, y));
        }
        addHomePolygon(model, corners, facing, look, plane);
    }
}

} // namespace

void keepViewableLevels(HomeDesign* design, bool allLevels, std::vector<std::string>* notes) {
    std::set<std::string> hidden;
    std::string names;
    for (HomeLevel& level : design->levels) {
        level.viewable = level.viewable || allLevels;
        if (!level.viewable) {
            hidden.insert(level.id);
            names += (names.empty() ? "\"" : ", \"") + level.name + "\"";
        }
    }
    if (!hidden.empty()) {
        auto gone = [&](const auto& thing) { return hidden.count(thing.level) > 0; };
        design->walls.erase(std::remove_if(design->walls.begin(), design->walls.end(), gone),
                            design->walls.end());
        design->rooms.erase(std::remove_if(design->rooms.begin(), design->rooms.end(), gone),
                            design->rooms.end());
        design->pieces.erase(std::remove_if(design->pieces.begin(), design->pieces.end(), gone),
                             design->pieces.end());
        design->openings.erase(
            std::remove_if(design->openings.begin(), design->openings.end(), gone),
            design->openings.end());
        design->levels.erase(std::remove_if(design->levels.begin(), design->levels.end(),
                                            [](const HomeLevel& level) { return !level.viewable; }),
                             design->levels.end());
        notes->push_back(std::string(hidden.size() > 1 ? "levels " : "level ") + names +
                         (hidden.size() > 1 ? " are" : " is") +
                         " hidden in the design: left out with everything on them "
                         "(--all-levels draws them)");
    }
    std::stable_sort(design->levels.begin(), design->levels.end(),
                     [](const HomeLevel& a, const HomeLevel& b) {
                         return a.elevation != b.elevation ? a.elevation < b.elevation
                                                           : a.elevationIndex < b.elevationIndex;
                     });
}

std::vector<bool> floorsUnderAnother(const HomeDesign& design) {
    // The last level in the order with a visible floor, at each elevation.
    std::map<double, size_t> lastAt;
    for (const HomeRoom& room : design.rooms) {
        if (room.floorVisible) {
            double elevation = levelElevation(design, room.level);
            auto found = lastAt.emplace(elevation, orderOf(design, room));
            found.first->second = std::max(found.first->second, orderOf(design, room));
        }
    }
    std::vector<bool> under;
    for (const HomeRoom& room : design.rooms) {
        auto last = lastAt.find(levelElevation(design, room.level));
        under.push_back(last != lastAt.end() && last->second > orderOf(design, room));
    }
    return under;
}

namespace {

// Each level's walls' outlines, to leave out the slab edges they hide; none
// when comparing every edge with them would be too much work.
std::map<std::string, std::vector<PlanPolygon>> hidingWalls(const HomeDesign& design) {
    std::vector<PlanPolygon> outlines = wallPlanOutlines(design);
    std::map<std::string, std::vector<PlanPolygon>> wallsOn;
    std::map<std::string, size_t> corners;
    for (size_t i = 0; i < design.walls.size(); i++) {
        wallsOn[design.walls[i].level].push_back(outlines[i]);
        corners[design.walls[i].level] += outlines[i].size();
    }
    size_t work = 0;
    for (const HomeRoom& room : design.rooms) {
        work += room.points.size() / 2 * corners[room.level];
        if (work > maxEdgeWork) {
            return {};
        }
    }
    return wallsOn;
}

// A floor under the floors of later levels at its elevation, where it shows.
void addCoveredFloor(Cutter* cutter, const HomeRoom& room, Model* model) {
    const HomeDesign& design = cutter->design;
    size_t order = orderOf(design, room);
    double elevation = levelElevation(design, room.level);
    std::vector<PlanPolygon> pieces = uncovered(cutter, room, [&](const HomeRoom& other) {
        return other.floorVisible && orderOf(design, other) > order &&
               levelElevation(design, other.level) == elevation;
    });
    const double up[3] = {0, 1, 0};
    addPieces(model, pieces, elevation, up, homeLook(model, design, room.floor, room.floorTexture),
              floorPlane(room.floorTexture));
}

// The slab under a room above the lowest level, with its edge where no wall
// of the level, standing through the slab, hides it.
void addSlab(Cutter* cutter, const HomeRoom& room, const HomeLevel& level,
             const std::vector<PlanPolygon>& walls, Model* model) {
    const HomeDesign& design = cutter->design;
    double top = level.elevation, bottom = top - level.floorThickness;
    int look = homeLook(model, design, room.floor, room.floorTexture);
    const double down[3] = {0, -1, 0};
    addPieces(model, undersideOf(cutter, room, bottom), bottom, down, look,
              floorPlane(room.floorTexture));
    if (bottom < top) {
        addSlabEdge(model, room, bottom, top, look, walls);
    }
}

} // namespace

void buildLevelFloors(const HomeDesign& design, Model* model) {
    if (design.levels.empty()) {
        return;
    }
    Cutter cutter(design);
    double lowest = design.levels.front().elevation;
    std::map<std::string, std::vector<PlanPolygon>> wallsOn = hidingWalls(design);
    std::vector<bool> under = floorsUnderAnother(design);
    for (size_t i = 0; i < design.rooms.size(); i++) {
        const HomeRoom& room = design.rooms[i];
        if (!room.floorVisible || room.points.size() < 6) {
            continue;
        }
        if (under[i]) {
            addCoveredFloor(&cutter, room, model);
        }
        const HomeLevel* level = levelOf(design, room.level);
        if (level && level->elevation > lowest) {
            addSlab(&cutter, room, *level, wallsOn[room.level], model);
        }
    }
}

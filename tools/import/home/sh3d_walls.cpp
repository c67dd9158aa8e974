// The designer's walls: each a strip along its axis, its left and right
// sides (left as seen walking from its start to its end on the plan, y
// down) meeting the walls joined at its ends on the intersection of their
// side lines, as the designer draws its joints. Doors and windows standing
// in a wall cut their box out of both sides, with the reveals between.
#include "sh3d.h"

#include <algorithm>
#include <cmath>

namespace {

const double pi = 3.14159265358979323846;
// A joint whose mitre reaches further than this many thicknesses along the
// wall (walls meeting almost head on) is left square instead.
const double maxMitre = 4.0;
// Arcs as chains of straight pieces of at most this angle.
const double arcStep = pi / 16;

struct Vec2 {
    double x, y;
};

Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
Vec2 operator*(Vec2 a, double s) {
    return {a.x * s, a.y * s};
}
double dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
double cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// An opening's span along a wall, in centimetres from the wall's start and
// above its base.
struct Cut {
    double u0, u1, v0, v1;
};

// One side of one straight piece: from a to b on the plan, which lie at
// ua and ub along the wall's axis.
struct Side {
    Vec2 a, b;
    double ua, ub;
    Vec2 facing;
    TexturePlane plane;
};

struct WallFrame {
    Vec2 start, dir, left; // left: unit normal towards the left side
    double length, half;   // half: half the thickness
    double base, heightStart, heightEnd;
    int look[3]; // left, right, top
};

std::array<double, 3> mapPoint(Vec2 p, double elevation) {
    return {p.x / 100.0, elevation / 100.0, p.y / 100.0};
}

double heightAt(const WallFrame& frame, double u) {
    double t = frame.length > 0 ? std::clamp(u / frame.length, 0.0, 1.0) : 0.0;
    return frame.heightStart + (frame.heightEnd - frame.heightStart) * t;
}

void addQuad(Model* model, std::array<double, 3> a, std::array<double, 3> b,
             std::array<double, 3> c, std::array<double, 3> d, Vec2 facing, int look,
             const TexturePlane& plane = {}) {
    const double normal[3] = {facing.x, 0, facing.y};
    addHomePolygon(model, {a, b, c, d}, normal, look, plane);
}

Vec2 sidePoint(const Side& side, double u) {
    double span = side.ub - side.ua;
    double t = span != 0 ? (u - side.ua) / span : 0.0;
    return side.a + (side.b - side.a) * t;
}

// A piece of side between u0 and u1, from v0 up to v1 or, with v1 < 0, up
// to the wall's top.
void addPiece(Model* model, const WallFrame& frame, const Side& side, double u0, double u1,
              double v0, double v1, int look) {
    double top0 = v1 >= 0 ? v1 : heightAt(frame, u0), top1 = v1 >= 0 ? v1 : heightAt(frame, u1);
    if (top0 <= v0 && top1 <= v0) {
        return;
    }
    Vec2 p0 = sidePoint(side, u0), p1 = sidePoint(side, u1);
    double b = frame.base;
    addQuad(model, mapPoint(p0, b + v0), mapPoint(p1, b + v0), mapPoint(p1, b + std::max(top1, v0)),
            mapPoint(p0, b + std::max(top0, v0)), side.facing, look, side.plane);
}

// The side in columns between the cuts' edges; in each column the wall
// shows below, between and above the cuts that cross it.
void addSide(Model* model, const WallFrame& frame, const Side& side, const std::vector<Cut>& cuts,
             int look) {
    double low = std::min(side.ua, side.ub), high = std::max(side.ua, side.ub);
    std::vector<double> edges = {low, high};
    for (const Cut& cut : cuts) {
        for (double u : {cut.u0, cut.u1}) {
            if (u > low && u < high) {
                edges.push_back(u);
            }
        }
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i + 1 < edges.size(); i++) {
        double u0 = edges[i], u1 = edges[i + 1], middle = (u0 + u1) / 2;
        if (u1 - u0 < 1e-6) {
            continue;
        }
        std::vector<Cut> crossing;
        for (const Cut& cut : cuts) {
            if (cut.u0 < middle && cut.u1 > middle) {
                crossing.push_back(cut);
            }
        }
        std::sort(crossing.begin(), crossing.end(),
                  [](const Cut& a, const Cut& b) { return a.v0 < b.v0; });
        double shown = 0;
        for (const Cut& cut : crossing) {
            if (cut.v0 > shown) {
                double top = std::min({cut.v0, heightAt(frame, u0), heightAt(frame, u1)});
                addPiece(model, frame, side, u0, u1, shown, top, look);
            }
            shown = std::max(shown, cut.v1);
        }
        addPiece(model, frame, side, u0, u1, shown, -1, look);
    }
}

// The faces inside an opening, from one side of the wall to the other.
void addReveals(Model* model, const WallFrame& frame, const Cut& cut) {
    Vec2 l0 = frame.start + frame.dir * cut.u0 + frame.left * frame.half;
    Vec2 l1 = frame.start + frame.dir * cut.u1 + frame.left * frame.half;
    Vec2 r0 = l0 - frame.left * (2 * frame.half), r1 = l1 - frame.left * (2 * frame.half);
    double b0 = frame.base + cut.v0, b1 = frame.base + cut.v1;
    int look = frame.look[2];
    addQuad(model, mapPoint(l0, b0), mapPoint(r0, b0), mapPoint(r0, b1), mapPoint(l0, b1),
            frame.dir, look);
    addQuad(model, mapPoint(l1, b0), mapPoint(r1, b0), mapPoint(r1, b1), mapPoint(l1, b1),
            frame.dir * -1, look);
    const double up[3] = {0, 1, 0}, down[3] = {0, -1, 0};
    if (cut.v0 > 0) {
        addHomePolygon(model,
                       {mapPoint(l0, b0), mapPoint(l1, b0), mapPoint(r1, b0), mapPoint(r0, b0)}, up,
                       look);
    }
    if (cut.v1 < std::min(heightAt(frame, cut.u0), heightAt(frame, cut.u1))) {
        addHomePolygon(model,
                       {mapPoint(l0, b1), mapPoint(l1, b1), mapPoint(r1, b1), mapPoint(r0, b1)},
                       down, look);
    }
}

// The openings of the wall's level whose box stands across the wall.
std::vector<Cut> cutsOf(const HomeDesign& design, const HomeWall& wall, const WallFrame& frame) {
    std::vector<Cut> cuts;
    double wallAngle = std::atan2(frame.dir.y, frame.dir.x);
    for (const HomeOpening& opening : design.openings) {
        if (opening.level != wall.level) {
            continue;
        }
        Vec2 offset = Vec2{opening.x, opening.y} - frame.start;
        double along = dot(offset, frame.dir), across = dot(offset, frame.left);
        double turn = opening.angle - wallAngle;
        double half = opening.width / 2 * std::fabs(std::cos(turn)) +
                      opening.depth / 2 * std::fabs(std::sin(turn));
        double reach = opening.width / 2 * std::fabs(std::sin(turn)) +
                       opening.depth / 2 * std::fabs(std::cos(turn));
        if (std::fabs(across) > frame.half + reach || along + half <= 0 ||
            along - half >= frame.length || opening.height <= 0) {
            continue;
        }
        Cut cut = {std::max(0.0, along - half), std::min(frame.length, along + half),
                   std::max(0.0, opening.elevation), opening.elevation + opening.height};
        if (cut.v1 > cut.v0 && cut.u1 > cut.u0) {
            cuts.push_back(cut);
        }
    }
    return cuts;
}

const HomeWall* wallById(const HomeDesign& design, const std::string& id) {
    if (id.empty()) {
        return nullptr;
    }
    for (const HomeWall& wall : design.walls) {
        if (wall.id == id) {
            return &wall;
        }
    }
    return nullptr;
}

// Where the line through `from` along `dir` meets the other wall's side
// line (left when `otherLeft`); false when they run parallel.
bool meetSide(Vec2 from, Vec2 dir, const HomeWall& other, bool otherLeft, Vec2* point) {
    Vec2 s = {other.xStart, other.yStart}, e = {other.xEnd, other.yEnd};
    double length = std::hypot(e.x - s.x, e.y - s.y);
    if (length <= 0) {
        return false;
    }
    Vec2 d = (e - s) * (1 / length), n = {d.y, -d.x};
    Vec2 base = s + n * (otherLeft ? other.thickness / 2 : -other.thickness / 2);
    double denominator = cross(dir, d);
    if (std::fabs(denominator) < 1e-6) {
        return false;
    }
    double t = cross(base - from, d) / denominator;
    *point = from + dir * t;
    return true;
}

// The u along this wall where its side (left or right) meets the wall joined
// at its start or end; `fallback` where there is no joint to meet.
double jointAt(const HomeDesign& design, const HomeWall& wall, const WallFrame& frame, bool atEnd,
               bool leftSide, double fallback, bool* joined) {
    const HomeWall* other = wallById(design, atEnd ? wall.wallAtEnd : wall.wallAtStart);
    if (!other || other == &wall || other->arcExtent != 0) {
        return fallback;
    }
    // Walls drawn on in one direction join left to left; walls drawn
    // towards each other, left to right.
    bool sameWay = atEnd ? other->wallAtStart == wall.id : other->wallAtEnd == wall.id;
    bool facing = atEnd ? other->wallAtEnd == wall.id : other->wallAtStart == wall.id;
    if (!sameWay && !facing) {
        return fallback;
    }
    Vec2 from = frame.start + frame.left * (leftSide ? frame.half : -frame.half);
    Vec2 point;
    if (!meetSide(from, frame.dir, *other, sameWay ? leftSide : !leftSide, &point)) {
        return fallback;
    }
    double u = dot(point - from, frame.dir);
    double most = maxMitre * std::max(frame.half * 2, other->thickness);
    if (std::fabs(u - fallback) > most) {
        return fallback;
    }
    *joined = true;
    return u;
}

double wallHeight(const HomeDesign& design, const HomeWall& wall) {
    return wall.height > 0 ? wall.height : design.wallHeight;
}

void addEnd(Model* model, const WallFrame& frame, const Side& left, const Side& right, bool atEnd) {
    double uL = atEnd ? left.ub : left.ua, uR = atEnd ? right.ub : right.ua;
    Vec2 l = sidePoint(left, uL), r = sidePoint(right, uR);
    double b = frame.base;
    addQuad(model, mapPoint(l, b), mapPoint(r, b), mapPoint(r, b + heightAt(frame, uR)),
            mapPoint(l, b + heightAt(frame, uL)), atEnd ? frame.dir : frame.dir * -1,
            frame.look[2]);
}

void addTop(Model* model, const WallFrame& frame, const Side& left, const Side& right) {
    double b = frame.base;
    const double up[3] = {0, 1, 0};
    addHomePolygon(model,
                   {mapPoint(left.a, b + heightAt(frame, left.ua)),
                    mapPoint(left.b, b + heightAt(frame, left.ub)),
                    mapPoint(right.b, b + heightAt(frame, right.ub)),
                    mapPoint(right.a, b + heightAt(frame, right.ua))},
                   up, frame.look[2]);
}

// Tiles upright on a side, running left to right as one faces it.
TexturePlane sidePlane(const WallFrame& frame, const HomeTexture& texture, Vec2 facing) {
    Vec2 right = {-facing.y, facing.x};
    TexturePlane plane;
    plane.u[0] = right.x * 100.0 / texture.width;
    plane.u[2] = right.y * 100.0 / texture.width;
    plane.v[1] = 100.0 / texture.height;
    plane.v[3] = -frame.base / texture.height;
    return plane;
}

// A baseboard as a slim box against the side, broken where an opening
// reaches down into it; one of no look of its own takes the side's.
void addBaseboard(Model* model, const HomeDesign& design, const WallFrame& frame, const Side& side,
                  const std::vector<Cut>& cuts, const HomeBaseboard& board, int sideLook) {
    if (!board.set || board.thickness <= 0 || board.height <= 0) {
        return;
    }
    bool own = board.color.set || !board.texture.image.empty();
    int look = own ? homeLook(model, design, board.color, board.texture) : sideLook;
    std::vector<std::pair<double, double>> runs = {
        {std::min(side.ua, side.ub), std::max(side.ua, side.ub)}};
    for (const Cut& cut : cuts) {
        if (cut.v0 >= board.height) {
            continue;
        }
        std::vector<std::pair<double, double>> left;
        for (const auto& run : runs) {
            if (cut.u0 > run.first) {
                left.push_back({run.first, std::min(run.second, cut.u0)});
            }
            if (cut.u1 < run.second) {
                left.push_back({std::max(run.first, cut.u1), run.second});
            }
        }
        runs.swap(left);
    }
    double b = frame.base, t = frame.base + board.height;
    const double up[3] = {0, 1, 0};
    for (const auto& run : runs) {
        if (run.second - run.first < 1e-6) {
            continue;
        }
        Vec2 p0 = sidePoint(side, run.first), p1 = sidePoint(side, run.second);
        Vec2 q0 = p0 + side.facing * board.thickness, q1 = p1 + side.facing * board.thickness;
        addQuad(model, mapPoint(q0, b), mapPoint(q1, b), mapPoint(q1, t), mapPoint(q0, t),
                side.facing, look, side.plane);
        addHomePolygon(model, {mapPoint(p0, t), mapPoint(p1, t), mapPoint(q1, t), mapPoint(q0, t)},
                       up, look, side.plane);
        addQuad(model, mapPoint(p0, b), mapPoint(q0, b), mapPoint(q0, t), mapPoint(p0, t),
                frame.dir * -1, look);
        addQuad(model, mapPoint(p1, b), mapPoint(q1, b), mapPoint(q1, t), mapPoint(p1, t),
                frame.dir, look);
    }
}

WallFrame frameOf(const HomeDesign& design, const HomeWall& wall, Model* model) {
    WallFrame frame;
    frame.start = {wall.xStart, wall.yStart};
    Vec2 end = {wall.xEnd, wall.yEnd};
    frame.length = std::hypot(end.x - frame.start.x, end.y - frame.start.y);
    frame.dir = frame.length > 0 ? (end - frame.start) * (1 / frame.length) : Vec2{1, 0};
    frame.left = {frame.dir.y, -frame.dir.x};
    frame.half = wall.thickness / 2;
    frame.base = levelElevation(design, wall.level);
    frame.heightStart = wallHeight(design, wall);
    frame.heightEnd = wall.heightAtEnd >= 0 ? wall.heightAtEnd : frame.heightStart;
    frame.look[0] = homeLook(model, design, wall.left, wall.leftTexture);
    frame.look[1] = homeLook(model, design, wall.right, wall.rightTexture);
    frame.look[2] = homeLook(model, wall.top.set ? wall.top : wall.left);
    return frame;
}

void buildStraightWall(const HomeDesign& design, const HomeWall& wall, Model* model) {
    WallFrame frame = frameOf(design, wall, model);
    bool joinedStart = false, joinedEnd = false;
    Side left, right;
    left.ua = jointAt(design, wall, frame, false, true, 0, &joinedStart);
    left.ub = jointAt(design, wall, frame, true, true, frame.length, &joinedEnd);
    right.ua = jointAt(design, wall, frame, false, false, 0, &joinedStart);
    right.ub = jointAt(design, wall, frame, true, false, frame.length, &joinedEnd);
    Vec2 l = frame.start + frame.left * frame.half, r = frame.start - frame.left * frame.half;
    left.a = l + frame.dir * left.ua, left.b = l + frame.dir * left.ub, left.facing = frame.left;
    right.a = r + frame.dir * right.ua, right.b = r + frame.dir * right.ub;
    right.facing = frame.left * -1;
    left.plane = sidePlane(frame, wall.leftTexture, left.facing);
    right.plane = sidePlane(frame, wall.rightTexture, right.facing);
    std::vector<Cut> cuts = cutsOf(design, wall, frame);
    addSide(model, frame, left, cuts, frame.look[0]);
    addSide(model, frame, right, cuts, frame.look[1]);
    addBaseboard(model, design, frame, left, cuts, wall.leftBaseboard, frame.look[0]);
    addBaseboard(model, design, frame, right, cuts, wall.rightBaseboard, frame.look[1]);
    addTop(model, frame, left, right);
    if (!joinedStart) {
        addEnd(model, frame, left, right, false);
    }
    if (!joinedEnd) {
        addEnd(model, frame, left, right, true);
    }
    for (const Cut& cut : cuts) {
        addReveals(model, frame, cut);
    }
}

// An arched wall as straight pieces along its arc, each side's corners on
// the circles inside and outside, so the pieces meet without gaps.
void buildArchedWall(const HomeDesign& design, const HomeWall& wall, Model* model) {
    WallFrame frame = frameOf(design, wall, model);
    double extent = wall.arcExtent;
    double chord = frame.length;
    double radius = chord / (2 * std::sin(std::fabs(extent) / 2));
    Vec2 middle = frame.start + frame.dir * (chord / 2);
    // The centre lies on the chord's normal, on the side away from the bulge.
    double rise = radius * std::cos(extent / 2);
    Vec2 centre = middle + frame.left * (extent > 0 ? rise : -rise);
    double from = std::atan2(frame.start.y - centre.y, frame.start.x - centre.x);
    int pieces = std::clamp((int)std::ceil(std::fabs(extent) / arcStep), 2, 64);
    double step = -extent / pieces;
    for (int i = 0; i < pieces; i++) {
        double a0 = from + step * i, a1 = from + step * (i + 1);
        Vec2 c0 = centre + Vec2{std::cos(a0), std::sin(a0)} * radius;
        Vec2 c1 = centre + Vec2{std::cos(a1), std::sin(a1)} * radius;
        HomeWall piece = wall;
        piece.id.clear(), piece.wallAtStart.clear(), piece.wallAtEnd.clear();
        piece.xStart = c0.x, piece.yStart = c0.y, piece.xEnd = c1.x, piece.yEnd = c1.y;
        double h = frame.heightStart, dh = frame.heightEnd - frame.heightStart;
        piece.height = h + dh * i / pieces;
        piece.heightAtEnd = h + dh * (i + 1) / pieces;
        WallFrame part = frameOf(design, piece, model);
        Vec2 out0 = Vec2{std::cos(a0), std::sin(a0)} * frame.half;
        Vec2 out1 = Vec2{std::cos(a1), std::sin(a1)} * frame.half;
        bool outwardLeft = dot(out0, part.left) > 0;
        Side left, right;
        left.a = outwardLeft ? c0 + out0 : c0 - out0, left.b = outwardLeft ? c1 + out1 : c1 - out1;
        right.a = outwardLeft ? c0 - out0 : c0 + out0,
        right.b = outwardLeft ? c1 - out1 : c1 + out1;
        left.ua = right.ua = 0, left.ub = right.ub = part.length;
        left.facing = part.left, right.facing = part.left * -1;
        left.plane = sidePlane(part, wall.leftTexture, left.facing);
        right.plane = sidePlane(part, wall.rightTexture, right.facing);
        addSide(model, part, left, {}, part.look[0]);
        addSide(model, part, right, {}, part.look[1]);
        addTop(model, part, left, right);
        if (i == 0 || i == pieces - 1) {
            addEnd(model, part, left, right, i != 0);
        }
    }
}

} // namespace

double levelElevation(const HomeDesign& design, const std::string& level) {
    for (const HomeLevel& candidate : design.levels) {
        if (candidate.id == level) {
            return candidate.elevation;
        }
    }
    return 0;
}

void buildWalls(const HomeDesign& design, Model* model) {
    for (const HomeWall& wall : design.walls) {
        if (wall.thickness <= 0 || (wall.xStart == wall.xEnd && wall.yStart == wall.yEnd)) {
            continue;
        }
        // An arc nearly closed on a long chord would be a circle of many
        // kilometres: such a wall stands straight.
        double extent = std::fabs(wall.arcExtent);
        double chord = std::hypot(wall.xEnd - wall.xStart, wall.yEnd - wall.yStart);
        if (extent > 1e-6 && extent < 2 * pi && chord < 2 * maxHomeLength * std::sin(extent / 2)) {
            buildArchedWall(design, wall, model);
        } else {
            buildStraightWall(design, wall, model);
        }
    }
}

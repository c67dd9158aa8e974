// The faces of one straight piece of a designer's wall: its two sides with
// the doors' and windows' shapes cut out, its top, its bare ends and the
// reveals inside its openings. Plan points in centimetres, x right, y down.
#pragma once

#include "sh3d.h"

#include <cmath>

struct Vec2 {
    double x, y;
};

inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, double s) {
    return {a.x * s, a.y * s};
}
inline double dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline double cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
inline double length(Vec2 a) {
    return std::hypot(a.x, a.y);
}
inline Vec2 unit(Vec2 a) {
    double l = length(a);
    return l > 0 ? a * (1 / l) : Vec2{1, 0};
}

struct WallFrame {
    Vec2 start, dir, left;               // left: unit normal towards the left side
    double length, half;                 // half: half the thickness
    double base, heightStart, heightEnd; // the foot, and the top above it
    double foot = 0;  // the level's floor above the base: the slab the wall stands through
    int look[4];      // left side, right side, left colour, right colour
    int topLook = -1; // the top's own colour; -1: each half its side's
};

// One side of the piece: from a to b on the plan, which lie at ua and ub
// along the piece's axis.
struct Side {
    Vec2 a, b;
    double ua = 0, ub = 0;
    Vec2 facing;
    TexturePlane plane;
};

// A plan point at an elevation (centimetres) as a map point (metres).
inline std::array<double, 3> mapPoint(Vec2 p, double elevation) {
    return {p.x / 100.0, elevation / 100.0, p.y / 100.0};
}

// The point of the side at u along the piece's axis.
inline Vec2 sidePoint(const Side& side, double u) {
    double span = side.ub - side.ua;
    double t = span != 0 ? (u - side.ua) / span : 0.0;
    return side.a + (side.b - side.a) * t;
}

// The part of an opening's shape that lies on the piece, as polygons over
// (u along the axis, v above the base), counter-clockwise.
struct CutOut {
    std::vector<std::vector<Vec2>> polygons;
    double uMin, uMax;
};

// An opening's shape read once for every wall: polygons over its front's
// unit square; none for the whole front.
using OpeningShape = std::vector<std::vector<std::array<double, 2>>>;

std::vector<OpeningShape> openingShapes(const HomeDesign& design, Model* model);
std::vector<CutOut> cutsOf(const HomeDesign& design, const std::vector<OpeningShape>& shapes,
                           const HomeWall& wall, const WallFrame& frame);
TexturePlane sidePlane(const WallFrame& frame, const HomeTexture& texture, Vec2 facing);
void addSide(Model* model, const WallFrame& frame, const Side& side,
             const std::vector<CutOut>& cuts, int look);
void addTop(Model* model, const WallFrame& frame, const Side& left, const Side& right);
void addEnd(Model* model, const WallFrame& frame, const Side& left, const Side& right, bool atEnd);
void addReveals(Model* model, const WallFrame& frame, const Side& left, const Side& right,
                const CutOut& cut);
// The side's baseboard, a slim box against it, broken where an opening
// reaches down into it; closed at the side's start or end when asked. Its
// outer face ends where `outer` does (mitred at a joint), square at a break.
void addBaseboard(Model* model, const HomeDesign& design, const WallFrame& frame, const Side& side,
                  const Side& outer, const std::vector<CutOut>& cuts, const HomeBaseboard& board,
                  int sideLook, bool closeStart, bool closeEnd);

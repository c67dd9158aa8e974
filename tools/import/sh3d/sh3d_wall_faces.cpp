// The faces of a wall piece. A side is drawn in columns between the corners
// of the shapes cut out of it; within a column each shape's edges run
// straight, so the wall shows as trapezoids below, between and above them,
// whatever the shape: rectangles, arches and circles alike.
#include "sh3d_internal.h"

#include <algorithm>

namespace {

const double tiny = 1e-6;

double heightAt(const WallFrame& frame, double u) {
    double t = frame.length > 0 ? std::clamp(u / frame.length, 0.0, 1.0) : 0.0;
    return frame.heightStart + (frame.heightEnd - frame.heightStart) * t;
}

void addFace(Model* model, const std::vector<std::array<double, 3>>& corners, PlanPoint facing,
             double up, int look, const TexturePlane& plane = {}) {
    const double normal[3] = {facing.x, up, facing.y};
    addHomePolygon(model, corners, normal, look, plane);
}

// The side between u0 and u1, from bottom to top at each end.
void addPiece(Model* model, const WallFrame& frame, const Side& side, double u0, double u1,
              const double bottom[2], const double top[2], int look) {
    if (top[0] <= bottom[0] + tiny && top[1] <= bottom[1] + tiny) {
        return;
    }
    PlanPoint p0 = sidePoint(side, u0), p1 = sidePoint(side, u1);
    double b = frame.base;
    addFace(model,
            {mapPoint(p0, b + bottom[0]), mapPoint(p1, b + bottom[1]),
             mapPoint(p1, b + std::max(top[1], bottom[1])),
             mapPoint(p0, b + std::max(top[0], bottom[0]))},
            side.facing, 0, look, side.plane);
}

// The heights at u0 and u1 where the cut's edges cross the column between
// them, paired bottom and top of each hole.
struct Hole {
    double bottom[2], top[2];
};

void holesIn(const CutOut& cut, double u0, double u1, std::vector<Hole>* holes) {
    std::vector<std::array<double, 2>> crossings;
    for (const PlanPolygon& polygon : cut.polygons) {
        for (size_t i = 0; i < polygon.size(); i++) {
            PlanPoint p = polygon[i], q = polygon[(i + 1) % polygon.size()];
            if (std::min(p.x, q.x) > u0 + tiny || std::max(p.x, q.x) < u1 - tiny ||
                std::fabs(q.x - p.x) < tiny) {
                continue;
            }
            double slope = (q.y - p.y) / (q.x - p.x);
            crossings.push_back({p.y + slope * (u0 - p.x), p.y + slope * (u1 - p.x)});
        }
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const auto& a, const auto& b) { return a[0] + a[1] < b[0] + b[1]; });
    for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
        holes->push_back(
            {{crossings[i][0], crossings[i][1]}, {crossings[i + 1][0], crossings[i + 1][1]}});
    }
}

// On a clip line of the piece: the reveal there belongs to no face.
bool onBorder(const WallFrame& frame, PlanPoint p, PlanPoint q) {
    auto both = [&](auto&& distance) {
        return std::fabs(distance(p)) < tiny && std::fabs(distance(q)) < tiny;
    };
    return both([](PlanPoint a) { return a.x; }) ||
           both([&](PlanPoint a) { return a.x - frame.length; }) ||
           both([](PlanPoint a) { return a.y; }) ||
           both([&](PlanPoint a) { return a.y - heightAt(frame, a.x); });
}

// The part of the polygon where a*u + b*v + c >= 0.
PlanPolygon clip(const PlanPolygon& polygon, double a, double b, double c) {
    return clipPolygon(polygon, [&](PlanPoint p) { return a * p.x + b * p.y + c; });
}

// The polygon within the piece, counter-clockwise; empty when none is.
PlanPolygon onPiece(const WallFrame& frame, PlanPolygon polygon) {
    double slope = frame.length > 0 ? (frame.heightEnd - frame.heightStart) / frame.length : 0;
    polygon = clip(polygon, 1, 0, 0);
    polygon = clip(polygon, -1, 0, frame.length);
    polygon = clip(polygon, 0, 1, 0);
    polygon = clip(polygon, slope, -1, frame.heightStart);
    double size = polygonArea(polygon);
    if (polygon.size() < 3 || std::fabs(size) < tiny) {
        return {};
    }
    if (size < 0) {
        std::reverse(polygon.begin(), polygon.end());
    }
    return polygon;
}

// The opening's front over (u, v): its shape where it faces along the
// wall, else the span of its whole box.
std::vector<PlanPolygon> frontOf(const HomeOpening& opening, const OpeningShape& shape,
                                 double along, double turn, double foot) {
    double c = std::cos(turn), s = std::sin(turn);
    double v0 = foot + opening.elevation, v1 = v0 + opening.height;
    if (shape.empty() || std::fabs(c) < 0.5) {
        double half = opening.width / 2 * std::fabs(c) + opening.depth / 2 * std::fabs(s);
        return {{{along - half, v0}, {along + half, v0}, {along + half, v1}, {along - half, v1}}};
    }
    std::vector<PlanPolygon> front;
    for (const auto& polygon : shape) {
        front.emplace_back();
        for (const auto& p : polygon) {
            front.back().push_back(
                {along + (p.x - 0.5) * opening.width * c, v1 - p.y * opening.height});
        }
    }
    return front;
}

} // namespace

std::vector<CutOut> cutsOf(const HomeDesign& design, const Openings& openings, const HomeWall& wall,
                           const WallFrame& frame) {
    std::vector<CutOut> cuts;
    double wallAngle = std::atan2(frame.dir.y, frame.dir.x);
    for (size_t i : openingsNear(openings, frame)) {
        const HomeOpening& opening = design.openings[i];
        if (opening.level != wall.level || opening.height <= 0) {
            continue;
        }
        PlanPoint offset = PlanPoint{opening.x, opening.y} - frame.start;
        double along = dot(offset, frame.dir), across = dot(offset, frame.left);
        double turn = opening.angle - wallAngle;
        double half = opening.width / 2 * std::fabs(std::cos(turn)) +
                      opening.depth / 2 * std::fabs(std::sin(turn));
        double reach = opening.width / 2 * std::fabs(std::sin(turn)) +
                       opening.depth / 2 * std::fabs(std::cos(turn));
        if (std::fabs(across) > frame.half + reach || along + half <= 0 ||
            along - half >= frame.length) {
            continue;
        }
        CutOut cut;
        for (const PlanPolygon& polygon :
             frontOf(opening, openings.shapes[i], along, turn, frame.foot)) {
            PlanPolygon kept = onPiece(frame, polygon);
            if (!kept.empty()) {
                cut.polygons.push_back(kept);
            }
        }
        if (!cut.polygons.empty()) {
            cut.uMin = frame.length, cut.uMax = 0;
            for (const auto& polygon : cut.polygons) {
                for (PlanPoint p : polygon) {
                    cut.uMin = std::min(cut.uMin, p.x), cut.uMax = std::max(cut.uMax, p.x);
                }
            }
            cuts.push_back(cut);
        }
    }
    return cuts;
}

void addSide(Model* model, const WallFrame& frame, const Side& side,
             const std::vector<CutOut>& cuts, int look) {
    double low = std::min(side.ua, side.ub), high = std::max(side.ua, side.ub);
    std::vector<double> edges = {low, high};
    for (const CutOut& cut : cuts) {
        for (const auto& polygon : cut.polygons) {
            for (PlanPoint p : polygon) {
                if (p.x > low && p.x < high) {
                    edges.push_back(p.x);
                }
            }
        }
    }
    std::sort(edges.begin(), edges.end());
    for (size_t i = 0; i + 1 < edges.size(); i++) {
        double u0 = edges[i], u1 = edges[i + 1];
        if (u1 - u0 < tiny) {
            continue;
        }
        std::vector<Hole> holes;
        for (const CutOut& cut : cuts) {
            if (cut.uMin < u1 - tiny && cut.uMax > u0 + tiny) {
                holesIn(cut, u0, u1, &holes);
            }
        }
        std::sort(holes.begin(), holes.end(), [](const Hole& a, const Hole& b) {
            return a.bottom[0] + a.bottom[1] < b.bottom[0] + b.bottom[1];
        });
        double shown[2] = {0, 0};
        for (const Hole& hole : holes) {
            addPiece(model, frame, side, u0, u1, shown, hole.bottom, look);
            shown[0] = std::max(shown[0], hole.top[0]), shown[1] = std::max(shown[1], hole.top[1]);
        }
        double top[2] = {heightAt(frame, u0), heightAt(frame, u1)};
        addPiece(model, frame, side, u0, u1, shown, top, look);
    }
}

namespace {

MapPoint middle(const MapPoint& p, const MapPoint& q) {
    return {(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2};
}

// The face across the wall between an edge of its left side (a0 to a1) and
// the matching edge of its right side (b0 to b1): each half in its side's
// colour as the designer draws it, whole where both are one (or given).
void addAcross(Model* model, const WallFrame& frame, const MapPoint& a0, const MapPoint& a1,
               const MapPoint& b0, const MapPoint& b1, const double normal[3], int look = -1) {
    if (look < 0 && frame.look[2] == frame.look[3]) {
        look = frame.look[2];
    }
    if (look >= 0) {
        addHomePolygon(model, {a0, a1, b1, b0}, normal, look);
        return;
    }
    MapPoint m0 = middle(a0, b0), m1 = middle(a1, b1);
    addHomePolygon(model, {a0, a1, m1, m0}, normal, frame.look[2]);
    addHomePolygon(model, {m0, m1, b1, b0}, normal, frame.look[3]);
}

} // namespace

void addTop(Model* model, const WallFrame& frame, const Side& left, const Side& right) {
    auto at = [&](const Side& side, bool end) {
        double u = end ? side.ub : side.ua;
        return mapPoint(end ? side.b : side.a, frame.base + heightAt(frame, u));
    };
    const double up[3] = {0, 1, 0};
    addAcross(model, frame, at(left, false), at(left, true), at(right, false), at(right, true), up,
              frame.topLook);
}

void addEnd(Model* model, const WallFrame& frame, const Side& left, const Side& right, bool atEnd) {
    double uL = atEnd ? left.ub : left.ua, uR = atEnd ? right.ub : right.ua;
    PlanPoint l = sidePoint(left, uL), r = sidePoint(right, uR);
    double b = frame.base;
    PlanPoint facing = atEnd ? frame.dir : frame.dir * -1;
    const double normal[3] = {facing.x, 0, facing.y};
    addAcross(model, frame, mapPoint(l, b), mapPoint(l, b + heightAt(frame, uL)), mapPoint(r, b),
              mapPoint(r, b + heightAt(frame, uR)), normal);
}

// Each edge of the cut, from the left side to the right, facing into the
// opening.
void addReveals(Model* model, const WallFrame& frame, const Side& left, const Side& right,
                const CutOut& cut) {
    double b = frame.base;
    for (const PlanPolygon& polygon : cut.polygons) {
        for (size_t i = 0; i < polygon.size(); i++) {
            PlanPoint p = polygon[i], q = polygon[(i + 1) % polygon.size()];
            if (onBorder(frame, p, q) || length(q - p) < tiny) {
                continue;
            }
            PlanPoint inward = unit(PlanPoint{p.y - q.y, q.x - p.x});
            PlanPoint facing = frame.dir * inward.x;
            const double normal[3] = {facing.x, inward.y, facing.y};
            addAcross(model, frame, mapPoint(sidePoint(left, p.x), b + p.y),
                      mapPoint(sidePoint(left, q.x), b + q.y),
                      mapPoint(sidePoint(right, p.x), b + p.y),
                      mapPoint(sidePoint(right, q.x), b + q.y), normal);
        }
    }
}

// Tiles upright on a side, running left to right as one faces it.
TexturePlane sidePlane(const WallFrame& frame, const HomeTexture& texture, PlanPoint facing) {
    PlanPoint right = {-facing.y, facing.x};
    TexturePlane plane;
    plane.u[0] = right.x * centimetresPerMetre / texture.width;
    plane.u[2] = right.y * centimetresPerMetre / texture.width;
    plane.v[1] = centimetresPerMetre / texture.height;
    plane.v[3] = -(frame.base + frame.foot) / texture.height;
    return plane;
}

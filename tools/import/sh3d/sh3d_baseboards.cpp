// Baseboards: a slim box along the foot of a wall's side, as thick and as
// high as the design says, in its own look or else the side's. A door or a
// window that reaches down into it breaks it, and each break is closed.
#include "sh3d_internal.h"

#include <algorithm>

namespace {

using Run = std::pair<double, double>; // along the piece's axis

// The stretch of the piece's axis where the cut reaches below height, or
// false when it stays above.
bool lowSpan(const CutOut& cut, double height, Run* span) {
    double low = INFINITY, high = -INFINITY;
    for (const PlanPolygon& polygon : cut.polygons) {
        for (size_t i = 0; i < polygon.size(); i++) {
            PlanPoint p = polygon[i], q = polygon[(i + 1) % polygon.size()];
            if (p.y < height) {
                low = std::min(low, p.x), high = std::max(high, p.x);
            }
            if ((p.y < height) != (q.y < height)) {
                double u = p.x + (q.x - p.x) * (height - p.y) / (q.y - p.y);
                low = std::min(low, u), high = std::max(high, u);
            }
        }
    }
    *span = {low, high};
    return low < high;
}

std::vector<Run> runsOf(const Side& side, const std::vector<CutOut>& cuts, double height) {
    std::vector<Run> runs = {{std::min(side.ua, side.ub), std::max(side.ua, side.ub)}};
    for (const CutOut& cut : cuts) {
        Run span;
        if (!lowSpan(cut, height, &span)) {
            continue;
        }
        std::vector<Run> left;
        for (const Run& run : runs) {
            if (span.first > run.first) {
                left.push_back({run.first, std::min(run.second, span.first)});
            }
            if (span.second < run.second) {
                left.push_back({std::max(run.first, span.second), run.second});
            }
        }
        runs.swap(left);
    }
    return runs;
}

void addQuad(Model* model, PlanPoint p0, PlanPoint p1, double b, double t, PlanPoint facing,
             int look, const TexturePlane& plane = {}) {
    const double normal[3] = {facing.x, 0, facing.y};
    addHomePolygon(model, {mapPoint(p0, b), mapPoint(p1, b), mapPoint(p1, t), mapPoint(p0, t)},
                   normal, look, plane);
}

// The board's outer edge across from side point u: on the outline of the
// boards at the side's ends, where the next wall's board meets it, and
// square across from a break.
PlanPoint outerPoint(const Side& side, const Side& outer, double u, double thickness) {
    if (std::fabs(u - side.ua) < 1e-6) {
        return outer.a;
    }
    if (std::fabs(u - side.ub) < 1e-6) {
        return outer.b;
    }
    return sidePoint(side, u) + side.facing * thickness;
}

// The end of the board between p and its outer edge q, facing along
// `away` but square to the line from p to q, which a mitre slants.
void addBoardEnd(Model* model, PlanPoint p, PlanPoint q, double b, double t, PlanPoint away,
                 int look) {
    PlanPoint across = unit(q - p), normal = {across.y, -across.x};
    addQuad(model, p, q, b, t, dot(normal, away) < 0 ? normal * -1 : normal, look);
}

} // namespace

void addBaseboard(Model* model, const HomeDesign& design, const WallFrame& frame, const Side& side,
                  const Side& outer, const std::vector<CutOut>& cuts, const HomeBaseboard& board,
                  int sideLook, bool closeStart, bool closeEnd) {
    if (!board.set || board.thickness <= 0 || board.height <= 0) {
        return;
    }
    bool own = board.color.set || !board.texture.image.empty();
    int look = own ? homeLook(model, design, board.color, board.texture) : sideLook;
    double b = frame.base + frame.foot, t = b + board.height;
    double first = std::min(side.ua, side.ub), last = std::max(side.ua, side.ub);
    const double up[3] = {0, 1, 0};
    for (const Run& run : runsOf(side, cuts, frame.foot + board.height)) {
        if (run.second - run.first < 1e-6) {
            continue;
        }
        PlanPoint p0 = sidePoint(side, run.first), p1 = sidePoint(side, run.second);
        PlanPoint q0 = outerPoint(side, outer, run.first, board.thickness);
        PlanPoint q1 = outerPoint(side, outer, run.second, board.thickness);
        addQuad(model, q0, q1, b, t, side.facing, look, side.plane);
        addHomePolygon(model, {mapPoint(p0, t), mapPoint(p1, t), mapPoint(q1, t), mapPoint(q0, t)},
                       up, look, side.plane);
        if (run.first > first + 1e-6 || closeStart) {
            addBoardEnd(model, p0, q0, b, t, frame.dir * -1, look);
        }
        if (run.second < last - 1e-6 || closeEnd) {
            addBoardEnd(model, p1, q1, b, t, frame.dir, look);
        }
    }
}

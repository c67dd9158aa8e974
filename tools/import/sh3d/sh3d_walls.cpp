// The designer's walls. Each wall's outline on the plan is worked out as the
// designer works it out: a straight wall is a rectangle along its axis, an
// arched one the strip between two circles cut into as many pieces as the
// designer cuts it; its left and right sides (left as seen walking from its
// start to its end on the plan, y down) then end on the side lines of the
// walls joined at its ends. The wall stands up from that outline piece by
// piece, with the shapes of the doors and windows standing in it cut
// through both sides and the reveals between.
#include "sh3d_internal.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The designer moves a side's end onto a joined wall's side line only when
// it moves less than this many thicknesses; further, the end stays square.
const double maxJointReach = 2.0;
// Side lines closer to parallel than this (the sine of their angle) do not
// meet.
const double minJointSine = 2e-3;
// An arc is cut into at most this many pieces, whatever its length.
const int maxArcPieces = 512;

// The wall's axis and its two sides from start to end, each a chain of
// corners: two for a straight wall, one more than its pieces for an arc.
struct Outline {
    std::vector<PlanPoint> axis, left, right;
    bool joinedStart = false, joinedEnd = false;
};

bool isArched(const HomeWall& wall) {
    // An arc nearly closed on a long chord would be a circle of many
    // kilometres: such a wall stands straight.
    double extent = std::fabs(wall.arcExtent);
    double chord = std::hypot(wall.xEnd - wall.xStart, wall.yEnd - wall.yStart);
    return extent > 1e-6 && extent < 2 * pi && chord < 2 * maxHomeLength * std::sin(extent / 2);
}

// The designer cuts an arc into as many pieces as the square root of its
// outer length in centimetres, rounded up.
int arcPieces(double outerLength) {
    double root = std::sqrt(outerLength);
    int pieces = (int)std::floor(root);
    if (root - pieces > 1e-6 || pieces == 0) {
        pieces++;
    }
    return std::min(pieces, maxArcPieces);
}

// How far the wall's outline reaches out on each side: half its thickness,
// and, for the outline of its baseboards, their thickness beyond that.
struct Reach {
    double left, right;
};

double boardThickness(const HomeBaseboard& board) {
    return board.set && board.thickness > 0 && board.height > 0 ? board.thickness : 0;
}

Reach wallReach(const HomeWall& wall, bool withBoards) {
    double half = wall.thickness / 2;
    if (!withBoards) {
        return {half, half};
    }
    return {half + boardThickness(wall.leftBaseboard), half + boardThickness(wall.rightBaseboard)};
}

Outline unjoinedOutline(const HomeWall& wall, bool withBoards = false) {
    Outline outline;
    PlanPoint start = {wall.xStart, wall.yStart}, end = {wall.xEnd, wall.yEnd};
    Reach reach = wallReach(wall, withBoards);
    if (!isArched(wall)) {
        PlanPoint dir = unit(end - start), left = {dir.y, -dir.x};
        outline.axis = {start, end};
        outline.left = {start + left * reach.left, end + left * reach.left};
        outline.right = {start - left * reach.right, end - left * reach.right};
        return outline;
    }
    // A positive extent turns the wall to its right: the arc's centre lies
    // on the chord's right, and its left side is the outer circle.
    double extent = wall.arcExtent, chord = std::hypot(end.x - start.x, end.y - start.y);
    double radius = chord / (2 * std::sin(std::fabs(extent) / 2));
    PlanPoint dir = unit(end - start), left = {dir.y, -dir.x};
    double turn = extent > 0 ? 1.0 : -1.0;
    PlanPoint centre = (start + end) * 0.5 - left * (turn * radius * std::cos(extent / 2));
    double from = std::atan2(start.y - centre.y, start.x - centre.x);
    // The pieces are the wall's own, with or without its baseboards.
    int pieces = arcPieces((radius + wall.thickness / 2) * std::fabs(extent));
    double leftRadius = std::max(0.0, radius + turn * reach.left);
    double rightRadius = std::max(0.0, radius - turn * reach.right);
    for (int i = 0; i <= pieces; i++) {
        double a = from + extent * i / pieces;
        PlanPoint out = {std::cos(a), std::sin(a)};
        outline.axis.push_back(centre + out * radius);
        outline.left.push_back(centre + out * leftRadius);
        outline.right.push_back(centre + out * rightRadius);
    }
    return outline;
}

// Moves `point` along the line through it and `toward` onto the line
// through a and b, unless they run parallel or it would move further than
// `limit`.
void meetLine(PlanPoint* point, PlanPoint toward, PlanPoint a, PlanPoint b, double limit) {
    PlanPoint d1 = toward - *point, d2 = b - a;
    double den = cross(d1, d2), lengths = length(d1) * length(d2);
    if (lengths <= 0 || std::fabs(den) < minJointSine * lengths) {
        return;
    }
    PlanPoint meet = *point + d1 * (cross(a - *point, d2) / den);
    if (length(meet - *point) < limit) {
        *point = meet;
    }
}

bool same(double ax, double ay, double bx, double by) {
    return ax == bx && ay == by;
}

// The sides' start (or end) on the side lines of the wall joined there.
// Walls drawn on in one direction join left to left; walls drawn towards
// or away from each other, left to right. Two walls joined at both ends
// tell which end by their coordinates.
void joinEnd(const HomeWall& wall, bool atEnd, const HomeWall& other, const Outline& otherShape,
             Outline* outline) {
    double x = atEnd ? wall.xEnd : wall.xStart, y = atEnd ? wall.yEnd : wall.yStart;
    bool toStart = other.wallAtStart == wall.id &&
                   (other.wallAtEnd != wall.id || same(other.xStart, other.yStart, x, y));
    bool toEnd = !toStart && other.wallAtEnd == wall.id &&
                 (other.wallAtStart != wall.id || same(other.xEnd, other.yEnd, x, y));
    if (!toStart && !toEnd) {
        return;
    }
    bool crossed = toStart != atEnd; // left meets right
    const std::vector<PlanPoint>& forLeft = crossed ? otherShape.right : otherShape.left;
    const std::vector<PlanPoint>& forRight = crossed ? otherShape.left : otherShape.right;
    size_t n = forLeft.size(), m = outline->left.size();
    size_t a = toStart ? 0 : n - 1, b = toStart ? 1 : n - 2;
    size_t mine = atEnd ? m - 1 : 0, next = atEnd ? m - 2 : 1;
    double limit = maxJointReach * wall.thickness;
    meetLine(&outline->left[mine], outline->left[next], forLeft[a], forLeft[b], limit);
    meetLine(&outline->right[mine], outline->right[next], forRight[a], forRight[b], limit);
    (atEnd ? outline->joinedEnd : outline->joinedStart) = true;
}

bool buildable(const HomeWall& wall) {
    return wall.thickness > 0 && !(wall.xStart == wall.xEnd && wall.yStart == wall.yEnd);
}

// The walls' outlines joined at their ends; with their baseboards, the
// outlines of the boards' outer faces, which meet at the joints as the
// walls' sides do, so that boards round a corner meet on its mitre.
std::vector<Outline> wallOutlines(const HomeDesign& design, bool withBoards) {
    std::vector<Outline> unjoined, joined;
    std::map<std::string, size_t> byId;
    for (size_t i = 0; i < design.walls.size(); i++) {
        const HomeWall& wall = design.walls[i];
        unjoined.push_back(buildable(wall) ? unjoinedOutline(wall, withBoards) : Outline{});
        if (!wall.id.empty() && buildable(wall)) {
            byId.emplace(wall.id, i);
        }
    }
    joined = unjoined;
    for (size_t i = 0; i < design.walls.size(); i++) {
        const HomeWall& wall = design.walls[i];
        for (bool atEnd : {false, true}) {
            auto other = byId.find(atEnd ? wall.wallAtEnd : wall.wallAtStart);
            if (buildable(wall) && other != byId.end() && other->second != i) {
                joinEnd(wall, atEnd, design.walls[other->second], unjoined[other->second],
                        &joined[i]);
            }
        }
    }
    return joined;
}

// Piece i of the wall's n, as a wall of its own along its stretch of axis.
WallFrame pieceFrame(const HomeDesign& design, const HomeWall& wall, const Outline& outline,
                     size_t i, Model* model) {
    size_t n = outline.axis.size() - 1;
    WallFrame frame;
    frame.start = outline.axis[i];
    PlanPoint end = outline.axis[i + 1];
    frame.length = length(end - frame.start);
    frame.dir = frame.length > 0 ? (end - frame.start) * (1 / frame.length) : PlanPoint{1, 0};
    frame.left = {frame.dir.y, -frame.dir.x};
    frame.half = wall.thickness / 2;
    // Above the lowest level the designer stands a wall on the slab's
    // underside, so that it meets the wall below without a gap.
    frame.foot = slabUnder(design, wall.level);
    frame.base = levelElevation(design, wall.level) - frame.foot;
    double h0 = wallHeight(design, wall), h1 = wall.heightAtEnd >= 0 ? wall.heightAtEnd : h0;
    frame.heightStart = frame.foot + h0 + (h1 - h0) * i / n;
    frame.heightEnd = frame.foot + h0 + (h1 - h0) * (i + 1) / n;
    frame.look[0] = homeLook(model, design, wall.left, wall.leftTexture);
    frame.look[1] = homeLook(model, design, wall.right, wall.rightTexture);
    // The designer draws each half of an uncoloured top in its side's
    // colour, and the faces inside an opening too.
    frame.look[2] = homeLook(model, wall.left);
    frame.look[3] = homeLook(model, wall.right);
    frame.topLook = wall.top.set ? homeLook(model, wall.top) : -1;
    return frame;
}

// One side of piece i. Its u runs along the unjoined side in proportion, so
// that on an arc the pieces' cuts meet on the radii between them; a joint
// moves the ends along the side's line, and their u with them.
Side pieceSide(const WallFrame& frame, const std::vector<PlanPoint>& joined,
               const std::vector<PlanPoint>& unjoined, size_t i, bool left) {
    Side side;
    side.a = joined[i], side.b = joined[i + 1];
    PlanPoint a = unjoined[i], span = unjoined[i + 1] - a;
    double span2 = dot(span, span);
    side.ua = span2 > 0 ? frame.length * dot(side.a - a, span) / span2 : 0;
    side.ub = span2 > 0 ? frame.length * dot(side.b - a, span) / span2 : frame.length;
    side.facing = left ? frame.left : frame.left * -1;
    return side;
}

// A side's baseboard's outer face over piece i, from the boards' outline.
Side boardSide(const Side& side, const std::vector<PlanPoint>& boards, size_t i) {
    Side outer = side;
    outer.a = boards[i], outer.b = boards[i + 1];
    return outer;
}

void buildWall(const HomeDesign& design, const HomeWall& wall, const Outline& outline,
               const Outline& boards, const Openings& openings, Model* model) {
    Outline unjoined = unjoinedOutline(wall);
    size_t n = outline.axis.size() - 1;
    for (size_t i = 0; i < n; i++) {
        WallFrame frame = pieceFrame(design, wall, outline, i, model);
        Side left = pieceSide(frame, outline.left, unjoined.left, i, true);
        Side right = pieceSide(frame, outline.right, unjoined.right, i, false);
        left.plane = sidePlane(frame, wall.leftTexture, left.facing);
        right.plane = sidePlane(frame, wall.rightTexture, right.facing);
        std::vector<CutOut> cuts = cutsOf(design, openings, wall, frame);
        addSide(model, frame, left, cuts, frame.look[0]);
        addSide(model, frame, right, cuts, frame.look[1]);
        // A baseboard is closed at the wall's ends, not between arc pieces.
        addBaseboard(model, design, frame, left, boardSide(left, boards.left, i), cuts,
                     wall.leftBaseboard, frame.look[0], i == 0, i == n - 1);
        addBaseboard(model, design, frame, right, boardSide(right, boards.right, i), cuts,
                     wall.rightBaseboard, frame.look[1], i == 0, i == n - 1);
        addTop(model, frame, left, right);
        if (i == 0 && !outline.joinedStart) {
            addEnd(model, frame, left, right, false);
        }
        if (i == n - 1 && !outline.joinedEnd) {
            addEnd(model, frame, left, right, true);
        }
        for (const CutOut& cut : cuts) {
            addReveals(model, frame, left, right, cut);
        }
    }
}

} // namespace

std::vector<PlanPolygon> wallPlanOutlines(const HomeDesign& design) {
    std::vector<PlanPolygon> plans;
    for (const Outline& outline : wallOutlines(design, false)) {
        plans.emplace_back(outline.left);
        plans.back().insert(plans.back().end(), outline.right.rbegin(), outline.right.rend());
    }
    return plans;
}

void buildWalls(const HomeDesign& design, Model* model) {
    Openings openings = openingsOf(design, model);
    std::vector<Outline> outlines = wallOutlines(design, false);
    std::vector<Outline> boards = wallOutlines(design, true);
    for (size_t i = 0; i < design.walls.size(); i++) {
        if (buildable(design.walls[i])) {
            buildWall(design, design.walls[i], outlines[i], boards[i], openings, model);
        }
    }
}

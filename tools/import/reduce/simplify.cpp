// One heavy piece simplified by meshoptimizer's edge collapses within an
// error bound. Corners are shared only where position, texture coordinates
// and look agree, and the open borders of each such piece are locked unless
// asked otherwise: seams between atlas islands and between materials stay
// where they were, and so does the outline of every piece.
#include "merge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <meshoptimizer.h>
#include <unordered_map>

namespace {

// A simplified piece keeps at least this many triangles of its own, or it
// stays whole: a closed solid collapsed far enough ends as a sliver or as
// nothing.
const size_t fewestLeft = 4;
// Nor may its box shrink below this share of its own along a side, past
// what the bound allows: a shelf keeps its width, a stem its length.
const float keptExtent = 0.5f;

// Tries in all, each at a quarter of the bound before, for a piece that
// would fall away; after them it stays whole.
const int boundRetries = 3;

struct Corner {
    float position[3];
    float uv[2];
    int look;
    bool operator==(const Corner& o) const { return memcmp(this, &o, sizeof o) == 0; }
};
// Its exact bits, which every trial at the budget hashes once a corner.
struct CornerHash {
    size_t operator()(const Corner& c) const {
        uint64_t h = pointHash(c.position);
        uint32_t rest[3];
        memcpy(rest, c.uv, sizeof c.uv);
        memcpy(&rest[2], &c.look, sizeof c.look);
        for (uint32_t bits : rest) {
            h = (h ^ bits) * 0x100000001b3ull;
        }
        return (size_t)(h ^ (h >> 29));
    }
};

// Twice the triangle's area along its normal.
void doubledNormal(const Triangle& t, double n[3]) {
    double u[3], w[3];
    for (int k = 0; k < 3; k++) {
        u[k] = (double)t.corners[1][k] - t.corners[0][k];
        w[k] = (double)t.corners[2][k] - t.corners[0][k];
    }
    n[0] = u[1] * w[2] - u[2] * w[1], n[1] = u[2] * w[0] - u[0] * w[2];
    n[2] = u[0] * w[1] - u[1] * w[0];
}

// Which triangles face away from the piece's largest one: the back of a
// leaf modelled as two sheets on the same corners. The simplifier takes
// such a leaf for a closed solid with no border and collapses it to
// nothing; kept apart, each side is a sheet that holds its outline.
std::vector<bool> backSide(const std::vector<Triangle>& triangles) {
    double largest[3] = {0, 0, 0}, most = 0.0;
    for (const Triangle& t : triangles) {
        double n[3];
        doubledNormal(t, n);
        double area = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        if (area > most) {
            most = area;
            memcpy(largest, n, sizeof largest);
        }
    }
    std::vector<bool> back(triangles.size());
    for (size_t i = 0; i < triangles.size(); i++) {
        double n[3];
        doubledNormal(triangles[i], n);
        back[i] = n[0] * largest[0] + n[1] * largest[1] + n[2] * largest[2] < 0.0;
    }
    return back;
}

// The triangles as one indexed mesh, each distinct corner once.
void indexTriangles(const std::vector<Triangle>& triangles, std::vector<Corner>* corners,
                    std::vector<unsigned>* indices) {
    std::unordered_map<Corner, unsigned, CornerHash> known;
    known.reserve(triangles.size() * 2);
    indices->reserve(triangles.size() * 3);
    for (const Triangle& t : triangles) {
        for (int c = 0; c < 3; c++) {
            Corner corner;
            memcpy(corner.position, t.corners[c], sizeof corner.position);
            memcpy(corner.uv, t.uv[c], sizeof corner.uv);
            corner.look = t.look;
            auto found = known.emplace(corner, (unsigned)corners->size());
            if (found.second) {
                corners->push_back(corner);
            }
            indices->push_back(found.first->second);
        }
    }
}

// Whether the simplified piece still shows what the piece showed: enough
// triangles, and its box as large along every side as the bound lets it
// shrink, or at least half. A thin solid may close into a sheet, which
// shows both its sides; no piece may shrink to a sliver or to nothing.
bool stillThere(const std::vector<Triangle>& piece, const std::vector<Triangle>& simplified,
                float bound) {
    if (simplified.size() < std::min(fewestLeft, piece.size())) {
        return false;
    }
    float before[3], after[3];
    extentOf(piece, before);
    extentOf(simplified, after);
    for (int k = 0; k < 3; k++) {
        if (after[k] < std::fmin(keptExtent * before[k], before[k] - 2.0f * bound)) {
            return false;
        }
    }
    return true;
}

// One side of a piece simplified, appended to result.
void simplifySide(const std::vector<Triangle>& side, float bound, bool lockBorders,
                  std::vector<Triangle>* result) {
    std::vector<Corner> corners;
    std::vector<unsigned> indices;
    indexTriangles(side, &corners, &indices);
    // meshoptimizer measures its error as a share of the mesh's size.
    float scale = corners.empty()
                      ? 0.0f
                      : meshopt_simplifyScale(corners[0].position, corners.size(), sizeof(Corner));
    if (!(scale > 0.0f)) {
        result->insert(result->end(), side.begin(), side.end());
        return;
    }
    std::vector<unsigned> kept(indices.size());
    float reached = 0.0f;
    size_t count = meshopt_simplify(
        kept.data(), indices.data(), indices.size(), corners[0].position, corners.size(),
        sizeof(Corner), 0, bound / scale, lockBorders ? meshopt_SimplifyLockBorder : 0, &reached);
    for (size_t i = 0; i + 2 < count; i += 3) {
        Triangle t;
        for (int c = 0; c < 3; c++) {
            const Corner& corner = corners[kept[i + c]];
            memcpy(t.corners[c], corner.position, sizeof t.corners[c]);
            memcpy(t.uv[c], corner.uv, sizeof t.uv[c]);
        }
        t.look = corners[kept[i]].look;
        t.back = side[0].back;
        result->push_back(t);
    }
}

// The piece simplified once, each side apart: the backs of double-sided
// faces and, when splitSides, the faces turned away from its largest. Two
// sides on the same corners are a closed solid to the simplifier, which
// collapses it; apart, each holds its outline.
std::vector<Triangle> simplifiedOnce(const std::vector<Triangle>& piece, float bound,
                                     bool lockBorders, bool splitSides) {
    std::vector<bool> away = splitSides ? backSide(piece) : std::vector<bool>(piece.size(), false);
    std::vector<Triangle> sides[4];
    for (size_t i = 0; i < piece.size(); i++) {
        sides[(piece[i].back ? 1 : 0) + (away[i] ? 2 : 0)].push_back(piece[i]);
    }
    std::vector<Triangle> result;
    for (const std::vector<Triangle>& side : sides) {
        if (!side.empty()) {
            simplifySide(side, bound, lockBorders, &result);
        }
    }
    return result;
}

} // namespace

void extentOf(const std::vector<Triangle>& triangles, float sides[3]) {
    float low[3] = {HUGE_VALF, HUGE_VALF, HUGE_VALF},
          high[3] = {-HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    for (const Triangle& t : triangles) {
        for (const float* corner : t.corners) {
            for (int k = 0; k < 3; k++) {
                low[k] = std::fmin(low[k], corner[k]);
                high[k] = std::fmax(high[k], corner[k]);
            }
        }
    }
    for (int k = 0; k < 3; k++) {
        sides[k] = triangles.empty() ? 0.0f : high[k] - low[k];
    }
}

std::vector<Triangle> simplifyPiece(const std::vector<Triangle>& piece, float bound,
                                    bool lockBorders) {
    if (!(bound > 0.0f)) {
        return piece;
    }
    // A piece that would fall away at the bound is kept nearer its shape.
    for (int attempt = 0; attempt < boundRetries; attempt++, bound /= 4.0f) {
        for (bool splitSides : {false, true}) {
            std::vector<Triangle> fewer = simplifiedOnce(piece, bound, lockBorders, splitSides);
            if (stillThere(piece, fewer, bound)) {
                return fewer;
            }
        }
    }
    return piece;
}

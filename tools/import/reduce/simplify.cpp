// The surface budget: roomwalk draws every surface every frame, so a model
// with more surfaces than the budget is simplified where it is densest, by
// meshoptimizer's edge collapses, until its merged quads fit. Corners are
// shared only where position, texture coordinates and look agree, and the
// open borders of each such piece are locked: seams between atlas islands
// and between materials stay where they were, and so does the outline of
// every piece.
#include "merge.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <meshoptimizer.h>
#include <string_view>
#include <unordered_map>

namespace {

// Rounds of simplifying and merging again: each aims at the budget from
// how well the last round's triangles paired into quads.
const int rounds = 4;
// The simplifier may move a surface this far, as a share of the model's
// size, to meet its target: 2 cm on a 2 m figure, 20 cm on a 20 m house. A
// collapse that would move it further is not made, and such a model keeps
// more surfaces than the budget.
const float largestError = 0.01f;
// What the picture may cost in surfaces: this many times the budget is kept
// rather than simplify past the error above or thin what is not a crowd.
const int64_t pictureBudget = 2;
// A piece smaller than this share of the model is simplified on its own,
// its error a share of its own size.
const float smallPiece = 0.1f;

struct Corner {
    float position[3];
    float uv[2];
    int look;
    int back; // of a double-sided face: its own piece, apart from the front
};

static_assert(sizeof(Corner) == 7 * 4, "a corner's bytes are its values, no padding");

// Corners are the same when all their bytes are, as the merge compares
// them; hashed by their bytes in place, with no string made of each.
struct CornerBytes {
    size_t operator()(const Corner& corner) const {
        return std::hash<std::string_view>()(std::string_view((const char*)&corner, sizeof corner));
    }
    bool operator()(const Corner& a, const Corner& b) const {
        return memcmp(&a, &b, sizeof a) == 0;
    }
};

// The triangles as one indexed mesh, each distinct corner once.
void indexTriangles(const std::vector<Triangle>& triangles, std::vector<Corner>* corners,
                    std::vector<unsigned>* indices) {
    std::unordered_map<Corner, unsigned, CornerBytes, CornerBytes> known;
    known.reserve(triangles.size() * 2);
    indices->reserve(triangles.size() * 3);
    for (const Triangle& t : triangles) {
        for (int c = 0; c < 3; c++) {
            Corner corner;
            memcpy(corner.position, t.corners[c], sizeof corner.position);
            memcpy(corner.uv, t.uv[c], sizeof corner.uv);
            corner.look = t.look;
            corner.back = t.back;
            auto found = known.emplace(corner, (unsigned)corners->size());
            if (found.second) {
                corners->push_back(corner);
            }
            indices->push_back(found.first->second);
        }
    }
}

// The triangles of the corners' indices (three each, into corners) that
// meshoptimizer keeps of them, cut down towards target triangles.
void keepOf(const std::vector<Corner>& corners, const std::vector<unsigned>& indices, size_t target,
            float error, bool lockBorders, std::vector<Triangle>* result) {
    std::vector<unsigned> kept(indices.size());
    float reached = 0.0f;
    size_t count = meshopt_simplify(kept.data(), indices.data(), indices.size(),
                                    corners[0].position, corners.size(), sizeof(Corner), target * 3,
                                    error, lockBorders ? meshopt_SimplifyLockBorder : 0, &reached);
    for (size_t i = 0; i + 2 < count; i += 3) {
        Triangle t;
        for (int c = 0; c < 3; c++) {
            const Corner& corner = corners[kept[i + c]];
            memcpy(t.corners[c], corner.position, sizeof t.corners[c]);
            memcpy(t.uv[c], corner.uv, sizeof t.uv[c]);
        }
        t.look = corners[kept[i]].look;
        t.back = corners[kept[i]].back != 0;
        result->push_back(t);
    }
}

unsigned rootOf(std::vector<unsigned>* parent, unsigned i) {
    while ((*parent)[i] != i) {
        (*parent)[i] = (*parent)[(*parent)[i]];
        i = (*parent)[i];
    }
    return i;
}

// Each corner's piece: the corners joined by triangles, by their first.
std::vector<unsigned> piecesOf(size_t cornerCount, const std::vector<unsigned>& indices) {
    std::vector<unsigned> parent(cornerCount);
    for (size_t i = 0; i < cornerCount; i++) {
        parent[i] = (unsigned)i;
    }
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        for (int c = 1; c < 3; c++) {
            unsigned a = rootOf(&parent, indices[i]), b = rootOf(&parent, indices[i + c]);
            parent[std::max(a, b)] = std::min(a, b);
        }
    }
    for (size_t i = 0; i < cornerCount; i++) {
        parent[i] = rootOf(&parent, (unsigned)i);
    }
    return parent;
}

// The largest side of the box around the corners of each piece.
std::vector<float> pieceSizes(const std::vector<Corner>& corners,
                              const std::vector<unsigned>& piece) {
    std::vector<float> low(corners.size() * 3, HUGE_VALF), high(corners.size() * 3, -HUGE_VALF);
    for (size_t i = 0; i < corners.size(); i++) {
        for (int k = 0; k < 3; k++) {
            low[piece[i] * 3 + k] = std::fmin(low[piece[i] * 3 + k], corners[i].position[k]);
            high[piece[i] * 3 + k] = std::fmax(high[piece[i] * 3 + k], corners[i].position[k]);
        }
    }
    std::vector<float> sizes(corners.size(), 0.0f);
    for (size_t i = 0; i < corners.size(); i++) {
        for (int k = 0; k < 3; k++) {
            sizes[i] = std::fmax(sizes[i], high[i * 3 + k] - low[i * 3 + k]);
        }
    }
    return sizes;
}

// One round: the triangles cut down towards target, none of them new, the
// surface moving at most error, the borders of its pieces held in place
// when lockBorders. The error is a share of the model's size for its large
// pieces and of each small piece's own size for that piece (an object of
// centimetres in a room), which would otherwise collapse whole.
std::vector<Triangle> simplifyOnce(const std::vector<Triangle>& triangles, size_t target,
                                   float error, bool lockBorders) {
    std::vector<Corner> corners;
    std::vector<unsigned> indices;
    indexTriangles(triangles, &corners, &indices);
    if (corners.empty()) {
        return triangles;
    }
    std::vector<Triangle> result;
    result.reserve(target);
    double share = (double)target / (double)triangles.size();
    if (!lockBorders) {
        keepOf(corners, indices, target, error, false, &result);
        return result;
    }
    std::vector<unsigned> piece = piecesOf(corners.size(), indices);
    std::vector<float> sizes = pieceSizes(corners, piece);
    std::vector<unsigned> whole(corners.size(), 0);
    float modelSize = pieceSizes(corners, whole)[0];
    // The small pieces' triangles by piece, the rest together.
    std::unordered_map<unsigned, std::vector<unsigned>> small;
    std::vector<unsigned> large;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        unsigned p = piece[indices[i]];
        std::vector<unsigned>& into = sizes[p] < smallPiece * modelSize ? small[p] : large;
        into.insert(into.end(), &indices[i], &indices[i] + 3);
    }
    if (!large.empty()) {
        keepOf(corners, large, (size_t)(share * (double)(large.size() / 3)), error, true, &result);
    }
    for (auto& entry : small) {
        // The piece's own corners, so that the error is a share of its size.
        std::vector<Corner> own;
        std::unordered_map<unsigned, unsigned> local;
        for (unsigned& index : entry.second) {
            auto found = local.emplace(index, (unsigned)own.size());
            if (found.second) {
                own.push_back(corners[index]);
            }
            index = found.first->second;
        }
        keepOf(own, entry.second, (size_t)(share * (double)(entry.second.size() / 3)), error, true,
               &result);
    }
    return result;
}

// Rounds of simplifying until the quads are within limit or the
// simplifier can go no further.
void simplifyRounds(const std::vector<Look>& looks, int64_t limit, float error, bool lockBorders,
                    Reduced* reduced, SimplifyCounts* counts) {
    std::vector<Triangle>& triangles = reduced->triangles;
    std::vector<Quad>* quads = &reduced->quads;
    for (int round = 0; round < rounds && (int64_t)quads->size() > limit; round++) {
        double perQuad = (double)triangles.size() / (double)quads->size();
        size_t target = (size_t)(budgetAim * perQuad * (double)limit);
        std::vector<Triangle> fewer = simplifyOnce(triangles, target, error, lockBorders);
        if (fewer.size() >= triangles.size()) {
            break; // nothing left that the simplifier may collapse
        }
        std::vector<Quad> merged = mergeTriangles(fewer, looks);
        if (merged.size() >= quads->size()) {
            break; // fewer triangles that pair worse: keep what there was
        }
        triangles.swap(fewer);
        quads->swap(merged);
        counts->simplified = true;
    }
}

} // namespace

Reduced mergeWithinBudget(std::vector<Triangle> triangles, const std::vector<Look>& looks,
                          int64_t maxSurfaces, SimplifyCounts* counts) {
    Reduced reduced;
    reduced.quads = mergeTriangles(triangles, looks);
    reduced.triangles = std::move(triangles);
    counts->surfacesBefore = (int64_t)reduced.quads.size();
    counts->trianglesBefore = (int64_t)reduced.triangles.size();
    if (maxSurfaces <= 0) {
        return reduced;
    }
    simplifyRounds(looks, maxSurfaces, largestError, true, &reduced, counts);
    if ((int64_t)reduced.quads.size() > maxSurfaces) {
        thinToBudget(looks, maxSurfaces, &reduced, counts);
    }
    // The picture is kept up to twice the budget; past that it gives way.
    if ((int64_t)reduced.quads.size() > pictureBudget * maxSurfaces) {
        counts->pictureGaveWay = true;
        simplifyRounds(looks, pictureBudget * maxSurfaces, 1.0f, false, &reduced, counts);
    }
    return reduced;
}

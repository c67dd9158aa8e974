// The surface budget: roomwalk draws every surface every frame, so a model
// with more surfaces than the budget is simplified where it is densest, by
// meshoptimizer's edge collapses, until its merged quads fit. Corners are
// shared only where position, texture coordinates and look agree, and the
// open borders of each such piece are locked: seams between atlas islands
// and between materials stay where they were, and so does the outline of
// every piece.
#include "merge.h"

#include <cstring>
#include <meshoptimizer.h>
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

struct Corner {
    float position[3];
    float uv[2];
    int look;
    int back; // of a double-sided face: its own piece, apart from the front
};

// The triangles as one indexed mesh, each distinct corner once.
void indexTriangles(const std::vector<Triangle>& triangles, std::vector<Corner>* corners,
                    std::vector<unsigned>* indices) {
    std::unordered_map<std::string, unsigned> known;
    known.reserve(triangles.size() * 2);
    indices->reserve(triangles.size() * 3);
    for (const Triangle& t : triangles) {
        for (int c = 0; c < 3; c++) {
            Corner corner;
            memcpy(corner.position, t.corners[c], sizeof corner.position);
            memcpy(corner.uv, t.uv[c], sizeof corner.uv);
            corner.look = t.look;
            corner.back = t.back;
            std::string key((const char*)&corner, sizeof corner);
            auto found = known.emplace(key, (unsigned)corners->size());
            if (found.second) {
                corners->push_back(corner);
            }
            indices->push_back(found.first->second);
        }
    }
}

// One round: the triangles cut down towards target, none of them new, the
// surface moving at most error (a share of the model's size), the borders
// of its pieces held in place when lockBorders.
std::vector<Triangle> simplifyOnce(const std::vector<Triangle>& triangles, size_t target,
                                   float error, bool lockBorders) {
    std::vector<Corner> corners;
    std::vector<unsigned> indices;
    indexTriangles(triangles, &corners, &indices);
    if (corners.empty()) {
        return triangles;
    }
    std::vector<unsigned> kept(indices.size());
    float reached = 0.0f;
    size_t count = meshopt_simplify(kept.data(), indices.data(), indices.size(),
                                    corners[0].position, corners.size(), sizeof(Corner), target * 3,
                                    error, lockBorders ? meshopt_SimplifyLockBorder : 0, &reached);
    std::vector<Triangle> result;
    result.reserve(count / 3);
    for (size_t i = 0; i + 2 < count; i += 3) {
        Triangle t;
        for (int c = 0; c < 3; c++) {
            const Corner& corner = corners[kept[i + c]];
            memcpy(t.corners[c], corner.position, sizeof t.corners[c]);
            memcpy(t.uv[c], corner.uv, sizeof t.uv[c]);
        }
        t.look = corners[kept[i]].look;
        t.back = corners[kept[i]].back != 0;
        result.push_back(t);
    }
    return result;
}

// Rounds of simplifying until the quads are within limit or the
// simplifier can go no further.
void simplifyRounds(Model* model, int64_t limit, float error, bool lockBorders,
                    std::vector<Quad>* quads, SimplifyCounts* counts) {
    for (int round = 0; round < rounds && (int64_t)quads->size() > limit; round++) {
        // Aim a little under: the merge of the result pairs a little
        // differently.
        double perQuad = (double)model->triangles.size() / (double)quads->size();
        size_t target = (size_t)(0.95 * perQuad * (double)limit);
        std::vector<Triangle> fewer = simplifyOnce(model->triangles, target, error, lockBorders);
        if (fewer.size() >= model->triangles.size()) {
            break; // nothing left that the simplifier may collapse
        }
        std::vector<Quad> merged = mergeTriangles(fewer, model->looks);
        if (merged.size() >= quads->size()) {
            break; // fewer triangles that pair worse: keep what there was
        }
        model->triangles.swap(fewer);
        quads->swap(merged);
        counts->simplified = true;
    }
}

} // namespace

std::vector<Quad> mergeWithinBudget(Model* model, int64_t maxSurfaces, SimplifyCounts* counts) {
    std::vector<Quad> quads = mergeTriangles(model->triangles, model->looks);
    counts->surfacesBefore = (int64_t)quads.size();
    counts->trianglesBefore = (int64_t)model->triangles.size();
    if (maxSurfaces <= 0) {
        return quads;
    }
    simplifyRounds(model, maxSurfaces, largestError, true, &quads, counts);
    if ((int64_t)quads.size() > maxSurfaces) {
        thinToBudget(model, maxSurfaces, &quads, counts);
    }
    // The picture is kept up to twice the budget; past that it gives way.
    if ((int64_t)quads.size() > pictureBudget * maxSurfaces) {
        counts->pictureGaveWay = true;
        simplifyRounds(model, pictureBudget * maxSurfaces, 1.0f, false, &quads, counts);
    }
    return quads;
}

// Triangles to the map's quads.
#pragma once

#include "model.h"

#include <vector>

// A surface of the map before it is written: four corners in drawing order.
// GL draws it as the triangles (0, 1, 2) and (0, 2, 3); a quad made of one
// triangle repeats corner 2 as corner 3.
struct Quad {
    float corners[4][3];
    float uv[4][2];
    int look;
    // What its image's texels are multiplied by where it is baked: the light
    // a model was made under, answered where the fixed textured material
    // cannot answer it.
    float texelGain[3] = {1.0f, 1.0f, 1.0f};
};

// Pairs adjacent coplanar triangles of one look whose texture coordinates
// continue across their shared edge into convex quads; the rest become a
// quad each, starting at a corner the map can take their normal from. A
// triangle flat at every corner has no area to show and is left out.
std::vector<Quad> mergeTriangles(const std::vector<Triangle>& triangles,
                                 const std::vector<Look>& looks);

// The share of the surface budget a try at thinning aims for: the quads the
// result pairs into come out a little differently from the triangles', so
// it aims a little under.
const double budgetAim = 0.95;

// What the surface budget did to a model, for the summary.
struct SimplifyCounts {
    int64_t trianglesBefore = 0, surfacesBefore = 0;
    bool simplified = false;
    int64_t crowdPieces = 0, crowdKept = 0; // small flat pieces thinned, and kept of them
};
// What the surface budget did to the house, all its models together.
struct BudgetOutcome {
    int64_t maxSurfaces = 0; // 0: no limit
    int64_t surfacesBefore = 0, surfaces = 0;
    double bound = 0.0;           // the heavy pieces' error bound in metres; 0 if none was needed
    int64_t wholePieces = 0;      // pieces of few triangles, never simplified
    int64_t simplifiedPieces = 0; // heavy pieces the bound simplified
};
// What the surface budget leaves of a model: its triangles, simplified or
// thinned when it was over the budget, and the quads they pair into.
struct Reduced {
    std::vector<Triangle> triangles;
    std::vector<Quad> quads;
};
// A model's triangles, handed over, and the looks they name.
struct ModelToReduce {
    std::vector<Triangle> triangles;
    const std::vector<Look>* looks;
};
// The models' triangles and their quads, at most maxSurfaces quads in all
// (0: no limit) when that can be had without losing an object. A house
// over the budget spends it where it costs the least picture: a piece (the
// triangles joined by their corners) of few triangles stays whole; the
// heavy pieces are simplified by one error bound in metres for all of
// them, the smallest that meets the budget, found by bisection up to a
// centimetre, which a walker hardly sees. If that is not enough, crowds of
// small flat pieces (leaves) are thinned; a house still over twice the
// budget has the bound raised until it is within twice the budget, no
// piece by more than a quarter of its size nor so far that it would fall
// away. What is left over the budget is kept: no object is lost to it. A
// house within it is merged as it is.
std::vector<Reduced> reduceWithinBudget(std::vector<ModelToReduce> models, int64_t maxSurfaces,
                                        std::vector<SimplifyCounts>* counts,
                                        BudgetOutcome* outcome);
// The same for one model.
Reduced mergeWithinBudget(std::vector<Triangle> triangles, const std::vector<Look>& looks,
                          int64_t maxSurfaces, SimplifyCounts* counts);

// The piece's triangles simplified by edge collapses, each surface moving
// at most bound (map units), its looks kept apart and, with lockBorders,
// its open borders and seams held in place; nearer its shape when
// simplifying would leave next to nothing of it, and as it was when even
// that would.
std::vector<Triangle> simplifyPiece(const std::vector<Triangle>& piece, float bound,
                                    bool lockBorders);

// The sides of the box around the triangles; 0 for none.
void extentOf(const std::vector<Triangle>& triangles, float sides[3]);

// The piece of each triangle, numbered from 0 in the order of their first
// triangles: triangles that share the position of a corner are one piece.
std::vector<int> connectedPieces(const std::vector<Triangle>& triangles, int* count);

// When merging and simplifying left the model's quads over maxSurfaces,
// thins its crowds of small flat separate pieces (a hundred or more of one
// look facing every way, such as leaves; not panes or tiles, which share a
// few facings) towards the budget, keeping an even share of every part of
// each crowd, at least an eighth, and growing each kept piece about its
// centre so that the crowd covers as much as before. The triangles and
// quads stay as they are when the model has no such crowd.
void thinToBudget(const std::vector<Look>& looks, int64_t maxSurfaces, Reduced* reduced,
                  SimplifyCounts* counts);

// A hash of a point's exact bits.
uint64_t pointHash(const float* p);

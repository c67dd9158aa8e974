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
};

// Pairs adjacent coplanar triangles of one look whose texture coordinates
// continue across their shared edge into convex quads; the rest become a
// quad each, starting at a corner the map can take their normal from. A
// triangle flat at every corner has no area to show and is left out.
std::vector<Quad> mergeTriangles(const std::vector<Triangle>& triangles,
                                 const std::vector<Look>& looks);

// The share of the surface budget a try at it aims for: the quads the
// result pairs into come out a little differently from the triangles', so
// it aims a little under.
const double budgetAim = 0.95;

// What the surface budget did to a model, for the summary.
struct SimplifyCounts {
    int64_t trianglesBefore = 0, surfacesBefore = 0;
    bool simplified = false;
    int64_t crowdPieces = 0, crowdKept = 0; // small flat pieces thinned, and kept of them
    bool pictureGaveWay = false;            // over twice the budget, simplified without bounds
};
// What the surface budget leaves of a model: its triangles, simplified or
// thinned when it was over the budget, and the quads they pair into.
struct Reduced {
    std::vector<Triangle> triangles;
    std::vector<Quad> quads;
};
// The model's triangles, handed over, and their quads: at most maxSurfaces
// quads (0: no limit) when the simplifier can get there. A model over the
// budget is simplified where it is densest, keeping the borders of its
// pieces, its texture seams and its looks, and merged again, each surface
// moving at most a hundredth of the model's size, or of its piece's for a
// piece under a tenth of the model's; if that is not enough, its crowds of
// small flat pieces are thinned. What is left over the budget is kept, to
// keep the picture, up to twice the budget; past that the simplifier runs
// without its bounds. A model within it is merged as it is.
Reduced mergeWithinBudget(std::vector<Triangle> triangles, const std::vector<Look>& looks,
                          int64_t maxSurfaces, SimplifyCounts* counts);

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

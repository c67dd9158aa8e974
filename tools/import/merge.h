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
// quad each.
std::vector<Quad> mergeTriangles(const std::vector<Triangle>& triangles,
                                 const std::vector<Look>& looks);

// What the surface budget did to a model, for the summary.
struct SimplifyCounts {
    int64_t trianglesBefore = 0, surfacesBefore = 0;
    bool simplified = false;
};
// The model's quads, at most maxSurfaces of them (0: no limit) when the
// simplifier can get there: a model over the budget is simplified where it
// is densest, keeping the borders of its pieces, its texture seams and its
// looks, and merged again. A model within it is merged as it is.
std::vector<Quad> mergeWithinBudget(Model* model, int64_t maxSurfaces, SimplifyCounts* counts);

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

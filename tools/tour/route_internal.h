// The grid searches the route's files share; only tools/tour includes it.
#pragma once

#include "route.h"

#include <vector>

// For each cell, the squared distance in cells to the nearest cell whose
// mask holds `feature` (an exact Euclidean transform); far beyond the grid
// when there is none.
std::vector<float> squaredDistances(const WalkGrid& grid, const std::vector<uint8_t>& mask,
                                    uint8_t feature);

// The cheapest walks from one cell over walkable cells, in eight
// directions, never cutting a corner: the cost of each cell from the start
// (infinite where none reaches) and the cell each was reached from. Walks
// that keep away from things cost less, so that paths take the middle of
// a doorway rather than its edge.
struct Walks {
    std::vector<float> cost;
    std::vector<int> from;
};
Walks walksFrom(const WalkGrid& grid, int start);
// The cells of the cheapest walk to end, from the start of walks; empty
// when none reaches it.
std::vector<int> walkTo(const Walks& walks, int end);

// The walkable cell nearest (x, z) within radius metres, or -1.
int nearestWalkable(const WalkGrid& grid, double x, double z, double radius);

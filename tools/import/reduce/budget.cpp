// The surface budget: roomwalk draws every surface every frame, so a house
// with more surfaces than the budget gives up surfaces where that costs the
// least picture. A door leaf is 12 triangles and the plants on a windowsill
// tens of thousands: cutting the heavy pieces a little pays for everything,
// while leaving out a light one opens a hole a walker sees at once. So the
// pieces of few triangles stay whole, and the heavy ones are simplified by
// one error bound for all of them, the smallest that meets the budget.
#include "merge.h"

#include <algorithm>
#include <cmath>

namespace {

// A piece of at most this many triangles stays whole: a box (a door leaf,
// a shelf, a handle) is 12, a frame of three boxes 36.
const size_t fewTriangles = 36;
// A heavy piece's surfaces move at most this share of its size, so that a
// small piece (a knob, a vase) keeps its shape whatever the bound.
const float sizeShare = 0.25f;
// The bound is searched between these, in metres, first up to unseenBound:
// a tenth of a millimetre is nothing anyone sees; a centimetre is under a
// degree from where a walker stands closest to a piece (an arm's length),
// a few pixels of the full screen, and in furnished homes it keeps every
// view within a block mean or two of the unbudgeted one. Past it sofas
// grow spikes and lamp shades facets, so crowds of leaves are thinned
// first, and only a house still far over the budget then has its bound
// raised further, up to half a metre (each piece stopping at its own
// share).
const double smallestBound = 1e-4, unseenBound = 0.01, largestBound = 0.5;
// What the picture may cost in surfaces: a house up to this many times the
// budget keeps the shapes of the bound a walker hardly sees.
const int64_t pictureBudget = 2;
// Halvings of each range of bounds, on a scale of ratios: six leave the
// bound within 8% (past unseenBound 7%) of the smallest that meets the
// budget, and bound the work at fourteen simplifications of the heavy
// pieces.
const int bisections = 6;

struct HeavyPiece {
    size_t model;
    std::vector<Triangle> triangles;
    float cap = 0.0f; // the largest bound the piece takes
    // Its triangles at its cap, once simplified (with its borders locked or
    // not): every bound past the cap gives the same.
    bool capped = false, cappedLocked = false;
    std::vector<Triangle> atCap;
};

// The house's pieces, light and heavy; the light ones stay as they are.
struct Pieces {
    std::vector<std::vector<Triangle>> light; // per model, in the model's order
    std::vector<int64_t> lightQuads;          // per model
    std::vector<size_t> heavyTriangles;       // per model
    std::vector<HeavyPiece> heavy;
    int64_t wholePieces = 0;
};

float largestSide(const std::vector<Triangle>& triangles) {
    float sides[3];
    extentOf(triangles, sides);
    return std::fmax(std::fmax(sides[0], sides[1]), sides[2]);
}

void splitModel(const ModelToReduce& model, size_t m, Pieces* pieces) {
    int count = 0;
    std::vector<int> pieceOf = connectedPieces(model.triangles, &count);
    std::vector<size_t> sizes((size_t)count, 0);
    for (int piece : pieceOf) {
        sizes[(size_t)piece]++;
    }
    std::vector<int> heavyAt((size_t)count, -1);
    for (size_t p = 0; p < sizes.size(); p++) {
        if (sizes[p] > fewTriangles) {
            heavyAt[p] = (int)pieces->heavy.size();
            pieces->heavy.push_back({});
            pieces->heavy.back().model = m;
        } else {
            pieces->wholePieces++;
        }
    }
    std::vector<Triangle>& light = pieces->light[m];
    for (size_t t = 0; t < model.triangles.size(); t++) {
        int at = heavyAt[(size_t)pieceOf[t]];
        (at >= 0 ? pieces->heavy[(size_t)at].triangles : light).push_back(model.triangles[t]);
    }
    // Pieces share no corner, so no pair of triangles across two: the
    // light ones' quads are the same whatever the heavy ones become.
    pieces->lightQuads[m] = (int64_t)mergeTriangles(light, *model.looks).size();
}

Pieces splitPieces(const std::vector<ModelToReduce>& models) {
    Pieces pieces;
    pieces.light.resize(models.size());
    pieces.lightQuads.resize(models.size());
    pieces.heavyTriangles.resize(models.size());
    for (size_t m = 0; m < models.size(); m++) {
        splitModel(models[m], m, &pieces);
    }
    for (HeavyPiece& piece : pieces.heavy) {
        piece.cap = sizeShare * largestSide(piece.triangles);
        pieces.heavyTriangles[piece.model] += piece.triangles.size();
    }
    return pieces;
}

// The heavy pieces simplified by one bound, and their quads.
struct Trial {
    double bound = 0.0;
    std::vector<std::vector<Triangle>> heavy; // per model
    std::vector<int64_t> heavyQuads;          // per model
    int64_t simplifiedPieces = 0;
};

Trial tryBound(Pieces* pieces, const std::vector<ModelToReduce>& models, double bound,
               bool lockBorders) {
    Trial trial;
    trial.bound = bound;
    trial.heavy.resize(models.size());
    for (HeavyPiece& piece : pieces->heavy) {
        std::vector<Triangle> fewer;
        const std::vector<Triangle>* kept = &fewer;
        if (bound >= piece.cap) {
            if (!piece.capped || piece.cappedLocked != lockBorders) {
                piece.atCap = simplifyPiece(piece.triangles, piece.cap, lockBorders);
                piece.capped = true;
                piece.cappedLocked = lockBorders;
            }
            kept = &piece.atCap;
        } else {
            fewer = simplifyPiece(piece.triangles, (float)bound, lockBorders);
        }
        trial.simplifiedPieces += kept->size() < piece.triangles.size();
        std::vector<Triangle>& into = trial.heavy[piece.model];
        into.insert(into.end(), kept->begin(), kept->end());
    }
    for (size_t m = 0; m < models.size(); m++) {
        trial.heavyQuads.push_back(
            (int64_t)mergeTriangles(trial.heavy[m], *models[m].looks).size());
    }
    return trial;
}

// The house's quads: the light pieces' as they stand, the heavy ones' as
// the trial left them.
int64_t totalOf(const Pieces& pieces, const Trial& trial) {
    int64_t total = 0;
    for (size_t m = 0; m < pieces.lightQuads.size(); m++) {
        total += pieces.lightQuads[m] + trial.heavyQuads[m];
    }
    return total;
}

// The smallest bound from low to high that meets the budget, or high when
// none does. Fewer surfaces as the bound grows is the rule, not a law (a
// collapse may pair worse), so the search keeps the best it has seen.
Trial searchBound(Pieces* pieces, const std::vector<ModelToReduce>& models, int64_t maxSurfaces,
                  double low, double high, bool lockBorders) {
    Trial best = tryBound(pieces, models, high, lockBorders);
    if (totalOf(*pieces, best) > maxSurfaces) {
        return best;
    }
    for (int step = 0; step < bisections; step++) {
        double middle = std::sqrt(low * high);
        Trial trial = tryBound(pieces, models, middle, lockBorders);
        if (totalOf(*pieces, trial) <= maxSurfaces) {
            best = std::move(trial);
            high = middle;
        } else {
            low = middle;
        }
    }
    return best;
}

// Thins the crowds of leaves among the light pieces by what the house is
// over the budget, each model by the share its light pieces hold.
void thinLightPieces(const std::vector<ModelToReduce>& models, int64_t over, Pieces* pieces,
                     std::vector<SimplifyCounts>* counts) {
    int64_t light = 0;
    for (int64_t quads : pieces->lightQuads) {
        light += quads;
    }
    for (size_t m = 0; m < models.size() && light > 0; m++) {
        Reduced part;
        part.triangles = std::move(pieces->light[m]);
        part.quads = mergeTriangles(part.triangles, *models[m].looks);
        int64_t share = (int64_t)((double)over * (double)part.quads.size() / (double)light);
        thinToBudget(*models[m].looks, std::max<int64_t>(1, (int64_t)part.quads.size() - share),
                     &part, &(*counts)[m]);
        pieces->light[m] = std::move(part.triangles);
        pieces->lightQuads[m] = (int64_t)part.quads.size();
    }
}

// Over the budget: the heavy pieces simplified by the smallest bound that
// meets it up to what a walker hardly sees, their outlines locked; then
// crowds of leaves thinned. A house still over twice the budget, which
// would walk at half the frame rate, has its bound raised further, its
// outlines free to move within it, until it is within twice the budget or
// every piece is at its own share; it keeps its objects either way.
std::vector<bool> reduceOverBudget(const std::vector<ModelToReduce>& models, int64_t maxSurfaces,
                                   std::vector<Reduced>* reduced,
                                   std::vector<SimplifyCounts>* counts, BudgetOutcome* outcome) {
    Pieces pieces = splitPieces(models);
    outcome->wholePieces = pieces.wholePieces;
    Trial trial = pieces.heavy.empty()
                      ? tryBound(&pieces, models, 0.0, true)
                      : searchBound(&pieces, models, maxSurfaces, smallestBound, unseenBound, true);
    int64_t total = totalOf(pieces, trial);
    if (total > maxSurfaces) {
        thinLightPieces(models, total - maxSurfaces, &pieces, counts);
        int64_t kept = pictureBudget * maxSurfaces;
        if (!pieces.heavy.empty() && totalOf(pieces, trial) > kept) {
            Trial further = searchBound(&pieces, models, kept, unseenBound, largestBound, false);
            if (totalOf(pieces, further) < totalOf(pieces, trial)) {
                trial = std::move(further);
            }
        }
    }
    if (trial.simplifiedPieces > 0) {
        outcome->bound = trial.bound;
        outcome->simplifiedPieces = trial.simplifiedPieces;
    }
    std::vector<bool> changed(models.size(), false);
    for (size_t m = 0; m < models.size(); m++) {
        Reduced& into = (*reduced)[m];
        if (pieces.lightQuads[m] + trial.heavyQuads[m] >= (int64_t)into.quads.size()) {
            continue; // as it was: its triangles in their order
        }
        into.triangles = std::move(pieces.light[m]);
        into.triangles.insert(into.triangles.end(), trial.heavy[m].begin(), trial.heavy[m].end());
        into.quads = mergeTriangles(into.triangles, *models[m].looks);
        (*counts)[m].simplified = trial.heavy[m].size() < pieces.heavyTriangles[m];
        changed[m] = true;
    }
    return changed;
}

int64_t quadsOf(const std::vector<Reduced>& reduced) {
    int64_t total = 0;
    for (const Reduced& model : reduced) {
        total += (int64_t)model.quads.size();
    }
    return total;
}

} // namespace

std::vector<Reduced> reduceWithinBudget(std::vector<ModelToReduce> models, int64_t maxSurfaces,
                                        std::vector<SimplifyCounts>* counts,
                                        BudgetOutcome* outcome) {
    *outcome = BudgetOutcome();
    outcome->maxSurfaces = maxSurfaces;
    counts->assign(models.size(), SimplifyCounts());
    std::vector<Reduced> reduced(models.size());
    for (size_t m = 0; m < models.size(); m++) {
        reduced[m].quads = mergeTriangles(models[m].triangles, *models[m].looks);
        (*counts)[m].trianglesBefore = (int64_t)models[m].triangles.size();
        (*counts)[m].surfacesBefore = (int64_t)reduced[m].quads.size();
    }
    outcome->surfacesBefore = outcome->surfaces = quadsOf(reduced);
    std::vector<bool> changed(models.size(), false);
    if (maxSurfaces > 0 && outcome->surfacesBefore > maxSurfaces) {
        changed = reduceOverBudget(models, maxSurfaces, &reduced, counts, outcome);
    }
    for (size_t m = 0; m < models.size(); m++) {
        if (!changed[m]) {
            reduced[m].triangles = std::move(models[m].triangles);
        }
    }
    outcome->surfaces = quadsOf(reduced);
    return reduced;
}

Reduced mergeWithinBudget(std::vector<Triangle> triangles, const std::vector<Look>& looks,
                          int64_t maxSurfaces, SimplifyCounts* counts) {
    std::vector<ModelToReduce> models(1);
    models[0].triangles = std::move(triangles);
    models[0].looks = &looks;
    std::vector<SimplifyCounts> all;
    BudgetOutcome outcome;
    std::vector<Reduced> reduced =
        reduceWithinBudget(std::move(models), maxSurfaces, &all, &outcome);
    *counts = all[0];
    return std::move(reduced[0]);
}

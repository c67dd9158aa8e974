// Crowds of small flat pieces: the leaves of a tree, blades of grass. The
// simplifier keeps the outline of every separate piece, so a crown of a
// hundred thousand leaves keeps its hundred thousand surfaces whatever it
// is asked. Foliage levels of detail do what is left: keep an even share
// of the crowd and grow each kept piece about its centre, so that the
// crowd covers as much as before and the crown keeps its shape and its
// colour.
#include "merge.h"

#include "geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

// A piece of at most this many triangles may be thinned: a leaf, both of
// its faces, a few bends. Anything larger is modelled on its own.
const int64_t smallPiece = 16;
// Pieces of one look it takes to make a crowd: a model's few knobs and
// handles are not thinned.
const size_t crowdSize = 100;
// Share of a piece's area facing the way its largest triangle faces: a leaf
// or a card is flat, a brick or a bolt is not (a box scores a third to a
// half).
const double flatEnough = 0.8;
// The second try at the budget aims this share of the way from the first
// try's quads to the budget: a little under, for the same reason as the
// first (budgetAim), but closer, since it starts from a real count.
const double secondAim = 0.97;
// Cells along each side of the model's box for the Z-order curve: the
// largest 21-bit number, the most spread() keeps of each coordinate.
const double curveCells = 2097151.0;
// Keep at least this share of a crowd: each kept piece grows by at most the
// square root of its inverse, here 2.8 times across.
const double fewestKept = 0.125;

struct Piece {
    int look = -1;
    bool mixed = false; // shows more than one look
    int64_t triangles = 0;
    double area = 0.0, aligned = 0.0, largest = 0.0;
    Vec3 centre = {0, 0, 0}; // area-weighted
    Vec3 normal = {0, 0, 0}; // of its largest triangle
    bool thinnable = false;
    uint64_t order = 0;
};

// A corner's position by its exact bits.
struct PointKey {
    float p[3];
    bool operator==(const PointKey& o) const { return memcmp(p, o.p, sizeof p) == 0; }
};
struct PointHash {
    size_t operator()(const PointKey& k) const { return (size_t)pointHash(k.p); }
};

int rootOf(std::vector<int>& parent, int i) {
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

// Twice the triangle's area, along its normal.
Vec3 doubledNormal(const Triangle& t) {
    Vec3 a = pointAt(t.corners[0]);
    return cross(sub(pointAt(t.corners[1]), a), sub(pointAt(t.corners[2]), a));
}

// The sums over each piece's triangles that decide whether it is thinnable.
void measurePieces(const std::vector<Triangle>& triangles, const std::vector<int>& pieceOfTriangle,
                   std::vector<Piece>* pieces) {
    for (size_t t = 0; t < triangles.size(); t++) {
        const Triangle& tri = triangles[t];
        Piece& p = (*pieces)[pieceOfTriangle[t]];
        Vec3 n = doubledNormal(tri);
        double area = length(n) / 2.0;
        p.mixed = p.mixed || (p.look >= 0 && p.look != tri.look);
        p.look = tri.look;
        p.triangles++;
        p.area += area;
        Vec3 sum =
            add(add(pointAt(tri.corners[0]), pointAt(tri.corners[1])), pointAt(tri.corners[2]));
        p.centre = add(p.centre, times(sum, area / 3.0));
        if (area > p.largest) {
            p.largest = area;
            p.normal = times(n, 1.0 / length(n));
        }
    }
    // How much of each piece faces the way its largest triangle does.
    for (size_t t = 0; t < triangles.size(); t++) {
        Piece& p = (*pieces)[pieceOfTriangle[t]];
        p.aligned += std::fabs(dot(doubledNormal(triangles[t]), p.normal)) / 2.0;
    }
    for (Piece& p : *pieces) {
        p.centre = p.area > 0.0 ? times(p.centre, 1.0 / p.area) : p.centre;
    }
}

// Spreads the bits of a 21-bit number three apart.
uint64_t spread(uint64_t v) {
    v &= 0x1fffff;
    v = (v | v << 32) & 0x1f00000000ffffull;
    v = (v | v << 16) & 0x1f0000ff0000ffull;
    v = (v | v << 8) & 0x100f00f00f00f00full;
    v = (v | v << 4) & 0x10c30c30c30c30c3ull;
    v = (v | v << 2) & 0x1249249249249249ull;
    return v;
}

// A piece's facing to about a degree, either side alike.
uint32_t facing(const Vec3& normal) {
    int q[3] = {(int)std::lround(normal.x * 60.0), (int)std::lround(normal.y * 60.0),
                (int)std::lround(normal.z * 60.0)};
    int sign = q[0] != 0 ? q[0] : (q[1] != 0 ? q[1] : q[2]);
    uint32_t key = 0;
    for (int k = 0; k < 3; k++) {
        key = key << 8 | (uint32_t)((sign < 0 ? -q[k] : q[k]) + 64);
    }
    return key;
}

// Per look, whether its pieces are built rather than grown: leaves and
// blades face every way, while the panes of a facade, the tiles of a floor
// or the boards of a fence mostly share a few facings with many others.
// Thinning those would open holes in a wall.
std::vector<bool> builtLooks(const std::vector<Piece>& pieces, const std::vector<size_t>& perLook) {
    std::unordered_map<uint64_t, size_t> sharing;
    auto keyOf = [](const Piece& p) { return (uint64_t)p.look << 32 | facing(p.normal); };
    for (const Piece& p : pieces) {
        if (p.thinnable) {
            sharing[keyOf(p)]++;
        }
    }
    std::vector<size_t> aligned(perLook.size());
    for (const Piece& p : pieces) {
        if (p.thinnable) {
            aligned[p.look] += sharing[keyOf(p)] >= std::max((size_t)10, perLook[p.look] / 100);
        }
    }
    std::vector<bool> built(perLook.size());
    for (size_t look = 0; look < perLook.size(); look++) {
        built[look] = 2 * aligned[look] > perLook[look];
    }
    return built;
}

// Marks the small flat pieces in crowds of one look, and gives each its
// place along a Z-order curve through the model's box, so that keeping
// every so many along it keeps an even share of every part of the crown.
int64_t markCrowds(std::vector<Piece>* pieces, size_t looks) {
    Vec3 low = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high = times(low, -1.0);
    std::vector<size_t> perLook(looks + 1);
    for (Piece& p : *pieces) {
        low = {std::min(low.x, p.centre.x), std::min(low.y, p.centre.y),
               std::min(low.z, p.centre.z)};
        high = {std::max(high.x, p.centre.x), std::max(high.y, p.centre.y),
                std::max(high.z, p.centre.z)};
        p.thinnable = p.triangles <= smallPiece && !p.mixed && p.area > 0.0 &&
                      p.aligned >= flatEnough * p.area && p.look >= 0 && (size_t)p.look < looks;
        perLook[p.thinnable ? p.look : looks]++;
    }
    double side = std::max(std::max(high.x - low.x, high.y - low.y), high.z - low.z);
    double step = side > 0.0 ? curveCells / side : 0.0;
    std::vector<bool> built = builtLooks(*pieces, perLook);
    int64_t triangles = 0;
    for (Piece& p : *pieces) {
        p.thinnable = p.thinnable && perLook[p.look] >= crowdSize && !built[p.look];
        Vec3 cell = times(sub(p.centre, low), step);
        p.order = spread((uint64_t)cell.x) | spread((uint64_t)cell.y) << 1 |
                  spread((uint64_t)cell.z) << 2;
        triangles += p.thinnable ? p.triangles : 0;
    }
    return triangles;
}

// Keeps share of each crowd, evenly along its curve; returns what each kept
// piece grows by across, per look.
std::vector<double> choosePieces(const std::vector<Piece>& pieces, size_t looks, double share,
                                 std::vector<bool>* kept, SimplifyCounts* counts) {
    std::vector<std::vector<int>> crowds(looks);
    for (size_t i = 0; i < pieces.size(); i++) {
        if (pieces[i].thinnable) {
            crowds[pieces[i].look].push_back((int)i);
        }
    }
    std::vector<double> growth(looks, 1.0);
    kept->assign(pieces.size(), true);
    for (size_t look = 0; look < looks; look++) {
        std::vector<int>& crowd = crowds[look];
        std::sort(crowd.begin(), crowd.end(), [&](int a, int b) {
            return pieces[a].order < pieces[b].order ||
                   (pieces[a].order == pieces[b].order && a < b);
        });
        double owed = 0.5;
        size_t keeping = 0;
        for (int i : crowd) {
            owed += share;
            (*kept)[i] = owed >= 1.0;
            owed -= (*kept)[i] ? 1.0 : 0.0;
            keeping += (*kept)[i];
        }
        if (!crowd.empty() && keeping > 0) {
            growth[look] = std::sqrt((double)crowd.size() / (double)keeping);
        }
        counts->crowdPieces += (int64_t)crowd.size();
        counts->crowdKept += (int64_t)keeping;
    }
    return growth;
}

void grow(Triangle* t, const Vec3& centre, double by) {
    for (float* corner : t->corners) {
        Vec3 moved = add(centre, times(sub(pointAt(corner), centre), by));
        corner[0] = (float)moved.x, corner[1] = (float)moved.y, corner[2] = (float)moved.z;
    }
}

// A model's separate pieces and which of them make crowds, found once for
// every try at the budget.
struct Crowds {
    std::vector<int> pieceOfTriangle;
    std::vector<Piece> pieces;
    int64_t triangles = 0; // in the crowds
};

Crowds findCrowds(const std::vector<Triangle>& triangles, size_t looks) {
    Crowds crowds;
    int count = 0;
    crowds.pieceOfTriangle = connectedPieces(triangles, &count);
    crowds.pieces.resize(count);
    measurePieces(triangles, crowds.pieceOfTriangle, &crowds.pieces);
    crowds.triangles = markCrowds(&crowds.pieces, looks);
    return crowds;
}

// The model's triangles with about targetTriangles left: an even share of
// each crowd kept and grown, everything else as it is.
std::vector<Triangle> thinned(const std::vector<Triangle>& triangles, size_t looks,
                              const Crowds& crowds, int64_t targetTriangles,
                              SimplifyCounts* counts) {
    int64_t others = (int64_t)triangles.size() - crowds.triangles;
    double share =
        std::max(fewestKept, (double)(targetTriangles - others) / (double)crowds.triangles);
    std::vector<bool> kept;
    std::vector<double> growth = choosePieces(crowds.pieces, looks, share, &kept, counts);
    std::vector<Triangle> result;
    result.reserve(triangles.size());
    for (size_t t = 0; t < triangles.size(); t++) {
        int piece = crowds.pieceOfTriangle[t];
        const Piece& p = crowds.pieces[piece];
        if (!kept[piece]) {
            continue;
        }
        result.push_back(triangles[t]);
        if (p.thinnable) {
            grow(&result.back(), p.centre, growth[p.look]);
        }
    }
    return result;
}

} // namespace

std::vector<int> connectedPieces(const std::vector<Triangle>& triangles, int* count) {
    std::vector<int> parent(triangles.size());
    std::unordered_map<PointKey, int, PointHash> first;
    first.reserve(triangles.size() * 2);
    for (size_t t = 0; t < triangles.size(); t++) {
        parent[t] = (int)t;
        for (const float* corner : triangles[t].corners) {
            PointKey key;
            memcpy(key.p, corner, sizeof key.p);
            auto found = first.emplace(key, (int)t);
            int a = rootOf(parent, (int)t), b = rootOf(parent, found.first->second);
            parent[std::max(a, b)] = std::min(a, b);
        }
    }
    std::vector<int> piece(triangles.size());
    *count = 0;
    for (size_t t = 0; t < triangles.size(); t++) {
        int r = rootOf(parent, (int)t);
        piece[t] = r == (int)t ? (*count)++ : piece[r];
    }
    return piece;
}

// How a crowd's pieces pair into quads is known only once they are merged,
// so a second try aims again from the first: as many leaves as the budget
// allows, not an estimate's worth.
void thinToBudget(const std::vector<Look>& looks, int64_t maxSurfaces, Reduced* reduced,
                  SimplifyCounts* counts) {
    Crowds crowds = findCrowds(reduced->triangles, looks.size());
    const double triangles = (double)reduced->triangles.size();
    std::vector<Quad>* quads = &reduced->quads;
    double target = budgetAim * triangles / (double)quads->size() * (double)maxSurfaces;
    std::vector<Triangle> best;
    for (int attempt = 0; attempt < 2 && crowds.triangles > 0 && target < triangles; attempt++) {
        SimplifyCounts tried = *counts;
        tried.crowdPieces = tried.crowdKept = 0;
        std::vector<Triangle> fewer =
            thinned(reduced->triangles, looks.size(), crowds, (int64_t)target, &tried);
        std::vector<Quad> merged = mergeTriangles(fewer, looks);
        bool fits = (int64_t)merged.size() <= maxSurfaces;
        if (best.empty() || fits || merged.size() < quads->size()) {
            best.swap(fewer);
            quads->swap(merged);
            *counts = tried;
        }
        target *= secondAim * (double)maxSurfaces / (double)quads->size();
    }
    if (!best.empty()) {
        reduced->triangles.swap(best);
    }
}

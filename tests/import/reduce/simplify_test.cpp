// The surface budget: a model within it is merged untouched; one over it
// comes down to the budget without moving its outline, its texture seams or
// the borders between its looks.
#include "merge.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A wavy round sheet of n x n cells, each two triangles: a square grid
// drawn into the disc of radius 1 in x and z, so that its outline is a
// curve that collapses along it would cut. Left of x = 0 it shows look 1
// through one atlas island, right of it look 2 or, with oneLook, look 1
// through another island: a seam along x = 0.
std::vector<Triangle> sheet(int n, bool oneLook) {
    auto point = [&](int i, int j, float out[3]) {
        float x = -1.0f + 2.0f * i / n, z = -1.0f + 2.0f * j / n;
        out[0] = x * std::sqrt(1.0f - z * z / 2.0f);
        out[2] = z * std::sqrt(1.0f - x * x / 2.0f);
        out[1] = 0.05f * std::sin(3.0f * out[0]) * std::cos(2.0f * out[2]);
    };
    std::vector<Triangle> triangles;
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++) {
            const int corners[2][3][2] = {{{i, j}, {i, j + 1}, {i + 1, j + 1}},
                                          {{i, j}, {i + 1, j + 1}, {i + 1, j}}};
            for (const auto& corner : corners) {
                Triangle t;
                bool left = i < n / 2;
                t.look = left || oneLook ? 1 : 2;
                for (int c = 0; c < 3; c++) {
                    point(corner[c][0], corner[c][1], t.corners[c]);
                    t.uv[c][0] = (t.corners[c][0] + 1.0f) / 4.0f + (left ? 0.0f : 0.5f);
                    t.uv[c][1] = (t.corners[c][2] + 1.0f) / 2.0f;
                }
                triangles.push_back(t);
            }
        }
    }
    return triangles;
}

Model modelOf(std::vector<Triangle> triangles) {
    Model model;
    model.triangles = std::move(triangles);
    model.looks.resize(3);
    model.looks[1].image = 0;
    model.looks[2].image = 0;
    return model;
}

TEST(SimplifyTest, AModelWithinTheBudgetIsMergedUntouched) {
    for (int64_t budget : {(int64_t)0, (int64_t)20000, (int64_t)80 * 80 * 2}) {
        Model model = modelOf(sheet(80, false));
        const std::vector<Triangle>& before = model.triangles;
        SimplifyCounts counts;
        Reduced reduced = mergeWithinBudget(model.triangles, model.looks, budget, &counts);
        const std::vector<Quad>& quads = reduced.quads;
        std::vector<Quad> merged = mergeTriangles(before, model.looks);
        EXPECT_FALSE(counts.simplified) << "budget " << budget;
        ASSERT_EQ(reduced.triangles.size(), before.size());
        EXPECT_EQ(
            0, memcmp(reduced.triangles.data(), before.data(), before.size() * sizeof(Triangle)));
        ASSERT_EQ(quads.size(), merged.size());
        EXPECT_EQ(0, memcmp(quads.data(), merged.data(), quads.size() * sizeof(Quad)));
    }
}

// The area the triangles cover seen from above.
double projectedArea(const std::vector<Triangle>& triangles) {
    double area = 0.0;
    for (const Triangle& t : triangles) {
        double u[3], w[3];
        for (int i = 0; i < 3; i++) {
            u[i] = (double)t.corners[1][i] - t.corners[0][i];
            w[i] = (double)t.corners[2][i] - t.corners[0][i];
        }
        area += std::fabs(u[2] * w[0] - u[0] * w[2]) / 2.0;
    }
    return area;
}

// Which side of the seam a corner is on, by its place: -1 left, 1 right, 0
// on the seam itself.
int sideOf(const float* corner) {
    return corner[0] < -1e-6f ? -1 : (corner[0] > 1e-6f ? 1 : 0);
}

TEST(SimplifyTest, OverTheBudgetTheSeamsLooksAndOutlineHold) {
    for (bool oneLook : {false, true}) {
        Model model = modelOf(sheet(100, oneLook));
        double areaBefore = projectedArea(model.triangles);
        SimplifyCounts counts;
        Reduced reduced = mergeWithinBudget(model.triangles, model.looks, 2000, &counts);
        EXPECT_TRUE(counts.simplified);
        EXPECT_EQ(counts.trianglesBefore, 20000);
        EXPECT_LE((int64_t)reduced.quads.size(), 2000);
        for (const Triangle& t : reduced.triangles) {
            int side = 0;
            for (int c = 0; c < 3; c++) {
                int corner = sideOf(t.corners[c]);
                EXPECT_TRUE(side == 0 || corner == 0 || corner == side)
                    << "a triangle across the seam";
                side = side != 0 ? side : corner;
                // Each corner keeps the mapping of its own island.
                float u = (t.corners[c][0] + 1.0f) / 4.0f + (side > 0 ? 0.5f : 0.0f);
                if (corner != 0) {
                    EXPECT_NEAR(t.uv[c][0], u, 1e-5);
                }
                EXPECT_NEAR(t.uv[c][1], (t.corners[c][2] + 1.0f) / 2.0f, 1e-5);
            }
            EXPECT_EQ(t.look, side < 0 || oneLook ? 1 : 2) << "a look crossed its border";
        }
        double area = projectedArea(reduced.triangles);
        // The outline is locked: the sheet covers what it covered.
        EXPECT_NEAR(area, areaBefore, 1e-4 * areaBefore);
    }
}

// A crown of 3,000 leaves of look 1 (two triangles each, every way up),
// 40 leaves of look 2 (too few to be a crowd), 300 bricks of look 3 (small
// but not flat), a wall of look 4 and 600 panes of look 5 (small and flat,
// but half of them in a facade, half tiles of a floor): 6,000 + 80 + 3,600
// + 2 + 1,200 triangles.
const int crownLeaves = 3000;

uint32_t mixed(uint32_t h) {
    h = (h ^ (h >> 16)) * 0x45d9f3bu;
    return (h ^ (h >> 16)) * 0x45d9f3bu ^ (h >> 16);
}

// A number in [0, 1) from a seed and an index, the same on every machine.
float unit(uint32_t seed, uint32_t i) {
    return (float)(mixed(seed * 7919u + i) % 65536u) / 65536.0f;
}

void addQuad(std::vector<Triangle>* triangles, const float c[4][3], int look) {
    const int halves[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (const auto& half : halves) {
        Triangle t;
        t.look = look;
        for (int k = 0; k < 3; k++) {
            memcpy(t.corners[k], c[half[k]], sizeof t.corners[k]);
            t.uv[k][0] = (float)(half[k] == 1 || half[k] == 2);
            t.uv[k][1] = (float)(half[k] >= 2);
        }
        triangles->push_back(t);
    }
}

// A small piece's place and sides, turned every way: a centre in the 10 m
// box and three perpendicular sides of 3 cm, from the seeds first to
// first + 4.
struct Turned {
    float centre[3], u[3], v[3], w[3];
};

Turned turned(int i, uint32_t first) {
    Turned t;
    for (int k = 0; k < 3; k++) {
        t.centre[k] = 10.0f * unit(first + k, i);
    }
    float a = 6.2832f * unit(first + 3, i), b = 6.2832f * unit(first + 4, i), side = 0.03f;
    t.u[0] = side * std::cos(a), t.u[1] = side * std::sin(a) * std::cos(b);
    t.u[2] = side * std::sin(a) * std::sin(b);
    t.v[0] = -side * std::sin(a), t.v[1] = side * std::cos(a) * std::cos(b);
    t.v[2] = side * std::cos(a) * std::sin(b);
    t.w[0] = 0.0f, t.w[1] = -side * std::sin(b), t.w[2] = side * std::cos(b);
    return t;
}

void addLeaf(std::vector<Triangle>* triangles, int i, int look) {
    const Turned t = turned(i, 1);
    float c[4][3];
    for (int k = 0; k < 3; k++) {
        c[0][k] = t.centre[k] - t.u[k] - t.v[k], c[1][k] = t.centre[k] + t.u[k] - t.v[k];
        c[2][k] = t.centre[k] + t.u[k] + t.v[k], c[3][k] = t.centre[k] - t.u[k] + t.v[k];
    }
    addQuad(triangles, c, look);
}

void addBrick(std::vector<Triangle>* triangles, int i) {
    float x = 0.25f * (float)(i % 20), y = 0.1f * (float)(i / 20), z = -2.0f;
    float p[8][3];
    for (int k = 0; k < 8; k++) {
        p[k][0] = x + 0.2f * (float)(k & 1), p[k][1] = y + 0.08f * (float)((k >> 1) & 1);
        p[k][2] = z + 0.1f * (float)((k >> 2) & 1);
    }
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& face : faces) {
        float c[4][3];
        for (int k = 0; k < 4; k++) {
            memcpy(c[k], p[face[k]], sizeof c[k]);
        }
        addQuad(triangles, c, 3);
    }
}

Model crownModel() {
    std::vector<Triangle> triangles;
    for (int i = 0; i < crownLeaves; i++) {
        addLeaf(&triangles, i, 1);
    }
    for (int i = 0; i < 40; i++) {
        addLeaf(&triangles, crownLeaves + i, 2);
    }
    for (int i = 0; i < 300; i++) {
        addBrick(&triangles, i);
    }
    const float wall[4][3] = {{-5, 0, -5}, {15, 0, -5}, {15, 8, -5}, {-5, 8, -5}};
    addQuad(&triangles, wall, 4);
    for (int i = 0; i < 600; i++) {
        float a = 0.5f * (float)(i % 20), b = 0.5f * (float)(i / 20 % 15), s = 0.45f;
        float pane[4][3] = {{a, b, -4}, {a + s, b, -4}, {a + s, b + s, -4}, {a, b + s, -4}};
        float tile[4][3] = {{a, -1, b}, {a, -1, b + s}, {a + s, -1, b + s}, {a + s, -1, b}};
        addQuad(&triangles, i < 300 ? pane : tile, 5);
    }
    Model model = modelOf(std::move(triangles));
    model.looks.resize(6);
    return model;
}

double area(const Triangle& t) {
    double u[3], w[3];
    for (int i = 0; i < 3; i++) {
        u[i] = (double)t.corners[1][i] - t.corners[0][i];
        w[i] = (double)t.corners[2][i] - t.corners[0][i];
    }
    double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2.0;
}

// Over the budget with nothing the simplifier may collapse, the crowd of
// leaves is thinned evenly and its kept leaves grown to cover as much; what
// is not a crowd of small flat pieces stays as it was.
TEST(SimplifyTest, OverTheBudgetACrowdOfLeavesIsThinnedEvenly) {
    Model model = crownModel();
    const std::vector<Triangle>& before = model.triangles;
    const int64_t budget = 4500; // 300 x 6 brick faces, 40 + 1 + 600 others: 2,059 for leaves
    SimplifyCounts counts;
    Reduced reduced = mergeWithinBudget(model.triangles, model.looks, budget, &counts);
    const std::vector<Quad>& quads = reduced.quads;
    EXPECT_LE((int64_t)quads.size(), budget);
    EXPECT_GT((int64_t)quads.size(), budget * 9 / 10) << "thinned more than the budget asks";
    EXPECT_EQ(counts.crowdPieces, crownLeaves);

    // Everything but look 1 comes out as it went in, in its order.
    std::vector<Triangle> othersBefore, othersAfter;
    double leafAreaBefore = 0, leafAreaAfter = 0;
    for (const Triangle& t : before) {
        (t.look == 1 ? leafAreaBefore += area(t) : (othersBefore.push_back(t), 0.0));
    }
    int octants[8] = {0}, leafTriangles = 0;
    for (const Triangle& t : reduced.triangles) {
        if (t.look != 1) {
            othersAfter.push_back(t);
            continue;
        }
        leafAreaAfter += area(t);
        leafTriangles++;
        // A kept leaf grows about its own centre, so it stays where it was.
        float centre[3];
        for (int k = 0; k < 3; k++) {
            centre[k] = (t.corners[0][k] + t.corners[2][k]) / 2.0f;
        }
        octants[(centre[0] > 5) + 2 * (centre[1] > 5) + 4 * (centre[2] > 5)]++;
    }
    ASSERT_EQ(othersAfter.size(), othersBefore.size());
    EXPECT_EQ(
        0, memcmp(othersAfter.data(), othersBefore.data(), othersBefore.size() * sizeof(Triangle)));
    EXPECT_EQ(counts.crowdKept * 2, leafTriangles);
    EXPECT_NEAR(leafAreaAfter, leafAreaBefore, 0.02 * leafAreaBefore);
    // Every part of the crown keeps its share: an eighth of the leaves, give
    // or take a fifth.
    for (int count : octants) {
        EXPECT_NEAR(count, leafTriangles / 8, leafTriangles / 40);
    }
}

// Leaves grown about their centres: each kept leaf is an original one,
// its corners moved away from its centre by the same factor for all, its
// mapping as it was.
TEST(SimplifyTest, AThinnedLeafIsAnOriginalGrownAboutItsCentre) {
    Model model = crownModel();
    const std::vector<Triangle>& before = model.triangles;
    SimplifyCounts counts;
    std::vector<Triangle> after = mergeWithinBudget(before, model.looks, 4500, &counts).triangles;
    ASSERT_GT(counts.crowdKept, 0);
    float growth = std::sqrt((float)crownLeaves / (float)counts.crowdKept);
    // A leaf's two triangles share the diagonal from corner 0 to corner 2 of
    // the first; kept triangles come in the model's order.
    auto grownFrom = [&](const Triangle* kept, const Triangle* original) {
        for (int h = 0; h < 2; h++) {
            for (int c = 0; c < 3; c++) {
                for (int k = 0; k < 3; k++) {
                    float centre = (original[0].corners[0][k] + original[0].corners[2][k]) / 2.0f;
                    float moved = centre + growth * (original[h].corners[c][k] - centre);
                    if (std::fabs(kept[h].corners[c][k] - moved) > 1e-5f) {
                        return false;
                    }
                }
            }
        }
        return memcmp(kept[0].uv, original[0].uv, sizeof kept[0].uv) == 0 &&
               memcmp(kept[1].uv, original[1].uv, sizeof kept[1].uv) == 0;
    };
    size_t next = 0, matched = 0;
    for (size_t i = 0; i + 1 < after.size(); i++) {
        if (after[i].look != 1) {
            continue;
        }
        while (next + 1 < before.size() &&
               !(before[next].look == 1 && grownFrom(&after[i], &before[next]))) {
            next++;
        }
        ASSERT_LT(next + 1, before.size())
            << "a kept leaf that is no original grown about its centre";
        matched++, next += 2, i++;
    }
    EXPECT_EQ(matched, (size_t)counts.crowdKept);
}

// Two squares at right angles sharing an edge, turned every way: only half
// of it faces the way its largest triangle does, so it is not flat.
void addCorner(std::vector<Triangle>* triangles, int i) {
    const Turned t = turned(i, 11);
    float first[4][3], second[4][3];
    for (int k = 0; k < 3; k++) {
        first[0][k] = second[0][k] = t.centre[k];
        first[1][k] = second[1][k] = t.centre[k] + t.u[k];
        first[2][k] = t.centre[k] + t.u[k] + t.v[k], first[3][k] = t.centre[k] + t.v[k];
        second[2][k] = t.centre[k] + t.u[k] + t.w[k], second[3][k] = t.centre[k] + t.w[k];
    }
    addQuad(triangles, first, 1);
    addQuad(triangles, second, 1);
}

// A crowd of small pieces that are not flat (brackets, corners of a frame)
// is the model's own shape: over the budget it is not thinned, however many
// there are and whichever way they face.
TEST(SimplifyTest, ACrowdOfPiecesThatAreNotFlatIsNotThinned) {
    std::vector<Triangle> corners;
    const int count = 400;
    for (int i = 0; i < count; i++) {
        addCorner(&corners, i);
    }
    Model model = modelOf(corners);
    SimplifyCounts counts;
    std::vector<Triangle> after =
        mergeWithinBudget(model.triangles, model.looks, count * 3 / 2, &counts).triangles;
    EXPECT_EQ(counts.crowdPieces, 0);
    EXPECT_EQ(counts.crowdKept, 0);
    ASSERT_EQ(after.size(), corners.size()) << "corners were left out";
    EXPECT_EQ(0, memcmp(after.data(), corners.data(), corners.size() * sizeof(Triangle)));
}

// A curved leaf as a designer's catalogue models it: a grid of n x n cells,
// its front and, turned over and split along the other diagonal, its back,
// on the same corners.
std::vector<Triangle> twoSheetLeaf(int n) {
    auto at = [&](int i, int j, float* p) {
        float x = 0.1f * i / n, z = 0.1f * j / n;
        p[0] = x, p[2] = z, p[1] = 0.002f * std::sin(30.0f * x) * std::sin(30.0f * z);
    };
    std::vector<Triangle> triangles;
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++) {
            const int front[2][3][2] = {{{i, j}, {i, j + 1}, {i + 1, j + 1}},
                                        {{i, j}, {i + 1, j + 1}, {i + 1, j}}};
            const int back[2][3][2] = {{{i, j}, {i + 1, j}, {i, j + 1}},
                                       {{i + 1, j}, {i + 1, j + 1}, {i, j + 1}}};
            for (const auto* side : {front, back}) {
                for (int h = 0; h < 2; h++) {
                    Triangle t = {};
                    t.look = 0;
                    for (int c = 0; c < 3; c++) {
                        at(side[h][c][0], side[h][c][1], t.corners[c]);
                    }
                    triangles.push_back(t);
                }
            }
        }
    }
    return triangles;
}

// A closed ball of 2 cm radius, 40 x 40 cells.
std::vector<Triangle> smallBall() {
    std::vector<Triangle> triangles;
    const int n = 40;
    auto at = [&](int i, int j, float* p) {
        double theta = M_PI * j / n, phi = 2 * M_PI * (i % n) / n;
        p[0] = (float)(0.02 * std::sin(theta) * std::cos(phi));
        p[1] = (float)(0.02 * std::cos(theta));
        p[2] = (float)(0.02 * std::sin(theta) * std::sin(phi));
    };
    for (int j = 0; j < n; j++) {
        for (int i = 0; i < n; i++) {
            const int cells[2][3][2] = {{{i, j}, {i + 1, j}, {i + 1, j + 1}},
                                        {{i, j}, {i + 1, j + 1}, {i, j + 1}}};
            for (int h = 0; h < 2; h++) {
                if ((h == 0 && j == 0) || (h == 1 && j == n - 1)) {
                    continue; // the poles' slivers
                }
                Triangle t = {};
                for (int c = 0; c < 3; c++) {
                    at(cells[h][c][0], cells[h][c][1], t.corners[c]);
                }
                triangles.push_back(t);
            }
        }
    }
    return triangles;
}

void extent(const std::vector<Triangle>& triangles, float sides[3]) {
    float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
    for (const Triangle& t : triangles) {
        for (const auto& c : t.corners) {
            for (int k = 0; k < 3; k++) {
                low[k] = std::fmin(low[k], c[k]), high[k] = std::fmax(high[k], c[k]);
            }
        }
    }
    for (int k = 0; k < 3; k++) {
        sides[k] = high[k] - low[k];
    }
}

// Whatever the bound, a heavy piece comes out simplified but there: a leaf
// modelled as two sheets on the same corners keeps both its sides and its
// outline, and a small closed ball under a bound larger than itself stays
// a solid of about its size, borders locked or not.
TEST(SimplifyTest, AHeavyPieceIsSimplifiedNeverToNothing) {
    const struct {
        const char* name;
        std::vector<Triangle> piece;
        float bound;
        bool lockBorders;
    } cases[] = {{"two-sheet leaf", twoSheetLeaf(8), 0.01f, true},
                 {"two-sheet leaf, borders free", twoSheetLeaf(8), 0.01f, false},
                 {"small ball", smallBall(), 0.05f, true},
                 {"small ball, borders free", smallBall(), 0.05f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Triangle> kept = simplifyPiece(c.piece, c.bound, c.lockBorders);
        EXPECT_LT(kept.size(), c.piece.size()) << "not simplified";
        EXPECT_GE(kept.size(), 4u);
        float before[3], after[3];
        extent(c.piece, before);
        extent(kept, after);
        for (int k = 0; k < 3; k++) {
            EXPECT_GE(after[k], std::fmin(0.5f * before[k], before[k] - 2 * c.bound)) << k;
        }
        // Both faces of a sheet still show: some triangles face up, some down.
        int up = 0, down = 0;
        for (const Triangle& t : kept) {
            float u[3], w[3];
            for (int k = 0; k < 3; k++) {
                u[k] = t.corners[1][k] - t.corners[0][k], w[k] = t.corners[2][k] - t.corners[0][k];
            }
            float ny = u[2] * w[0] - u[0] * w[2];
            up += ny > 0, down += ny < 0;
        }
        EXPECT_GT(up, 0);
        EXPECT_GT(down, 0);
    }
}

// Separate pieces of few triangles (panes, tiles, door leaves) stay whole
// however far over the budget they are: the budget never costs an object.
TEST(SimplifyTest, PiecesOfFewTrianglesAreKeptOverTheBudget) {
    std::vector<Triangle> panes;
    for (int i = 0; i < 600; i++) {
        float x = (float)(i % 30), y = (float)(i / 30);
        Triangle t = {};
        const float corners[3][3] = {{x, y, 0}, {x + 0.5f, y, 0}, {x, y + 0.5f, 0}};
        memcpy(t.corners, corners, sizeof corners);
        panes.push_back(t);
    }
    for (int64_t budget : {400, 100, 1}) {
        SCOPED_TRACE("budget " + std::to_string(budget));
        Model model = modelOf(panes);
        SimplifyCounts counts;
        Reduced reduced = mergeWithinBudget(model.triangles, model.looks, budget, &counts);
        EXPECT_FALSE(counts.simplified);
        ASSERT_EQ(reduced.triangles.size(), panes.size()) << "panes were left out";
        EXPECT_EQ(0,
                  memcmp(reduced.triangles.data(), panes.data(), panes.size() * sizeof(Triangle)));
        EXPECT_EQ(reduced.quads.size(), panes.size());
    }
}

} // namespace

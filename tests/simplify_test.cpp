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
        std::vector<Triangle> before = model.triangles;
        SimplifyCounts counts;
        std::vector<Quad> quads = mergeWithinBudget(&model, budget, &counts);
        std::vector<Quad> merged = mergeTriangles(before, model.looks);
        EXPECT_FALSE(counts.simplified) << "budget " << budget;
        ASSERT_EQ(model.triangles.size(), before.size());
        EXPECT_EQ(0,
                  memcmp(model.triangles.data(), before.data(), before.size() * sizeof(Triangle)));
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
        std::vector<Quad> quads = mergeWithinBudget(&model, 2000, &counts);
        EXPECT_TRUE(counts.simplified);
        EXPECT_EQ(counts.trianglesBefore, 20000);
        EXPECT_LE((int64_t)quads.size(), 2000);
        for (const Triangle& t : model.triangles) {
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
        double area = projectedArea(model.triangles);
        // The outline is locked: the sheet covers what it covered.
        EXPECT_NEAR(area, areaBefore, 1e-4 * areaBefore);
    }
}

} // namespace

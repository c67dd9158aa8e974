// The importer's two pieces of geometry: pairing triangles into quads, and
// baking the image that a quad shows.
#include "bake.h"
#include "bmp.h"
#include "drawing.h"
#include "house.h"
#include "map_check.h"
#include "merge.h"
#include "test_support.h"

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct V3 {
    double x, y, z;
};

V3 sub(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 at(const float* p) {
    return {p[0], p[1], p[2]};
}

Triangle triangle(V3 a, V3 b, V3 c, int look = 0, const float uv[3][2] = nullptr) {
    Triangle t;
    V3 corners[3] = {a, b, c};
    for (int i = 0; i < 3; i++) {
        t.corners[i][0] = (float)corners[i].x;
        t.corners[i][1] = (float)corners[i].y;
        t.corners[i][2] = (float)corners[i].z;
        t.uv[i][0] = uv ? uv[i][0] : 0.0f;
        t.uv[i][1] = uv ? uv[i][1] : 0.0f;
    }
    t.look = look;
    return t;
}

// Twice the area of a triangle, along its front normal.
V3 areaNormal(const float* a, const float* b, const float* c) {
    return cross(sub(at(b), at(a)), sub(at(c), at(a)));
}

double norm(V3 v) {
    return std::sqrt(dot(v, v));
}

// Two colours, the second one textured by image 0.
std::vector<Look> twoLooks() {
    std::vector<Look> looks(2);
    looks[1].image = 0;
    return looks;
}

struct MergeCase {
    const char* description;
    std::vector<Triangle> triangles;
    size_t quads;
};

const V3 A = {0, 0, 0}, B = {1, 0, 0}, C = {1, 1, 0}, D = {0, 1, 0};
const float squareUv1[3][2] = {{0, 0}, {1, 0}, {1, 1}};
const float squareUv2[3][2] = {{0, 0}, {1, 1}, {0, 1}};

std::vector<MergeCase> mergeCases() {
    std::vector<MergeCase> cases;
    cases.push_back({"a square of two triangles", {triangle(A, B, C), triangle(A, C, D)}, 1});
    cases.push_back({"two looks stay apart", {triangle(A, B, C), triangle(A, C, D, 1)}, 2});
    cases.push_back(
        {"folded along the diagonal", {triangle(A, B, C), triangle(A, C, {0, 1, 0.2})}, 2});
    cases.push_back({"a fold far below the map's tolerance",
                     {triangle(A, B, C), triangle(A, C, {0, 1, 1e-7})},
                     1});
    cases.push_back(
        {"the neighbour faces the other way", {triangle(A, B, C), triangle(A, D, C)}, 2});
    cases.push_back(
        {"together they are concave", {triangle(A, B, C), triangle(A, C, {1.5, 2, 0})}, 2});
    cases.push_back(
        {"sharing a corner only", {triangle(A, B, C), triangle(C, {2, 1, 0}, {2, 2, 0})}, 2});
    cases.push_back({"a texture continuing over the edge",
                     {triangle(A, B, C, 1, squareUv1), triangle(A, C, D, 1, squareUv2)},
                     1});
    const float seamUv[3][2] = {{0.5f, 0}, {1.5f, 1}, {0.5f, 1}};
    cases.push_back({"an atlas seam along the edge",
                     {triangle(A, B, C, 1, squareUv1), triangle(A, C, D, 1, seamUv)},
                     2});
    // The seam at one end of the shared edge only: the far corner's
    // coordinates continue the first triangle's mapping all the same.
    const float seamAtA[3][2] = {{0.5f, 0}, {1, 1}, {0, 1}};
    const float seamAtC[3][2] = {{0, 0}, {1.5f, 1}, {0, 1}};
    cases.push_back({"a seam at the first end of the shared edge",
                     {triangle(A, B, C, 1, squareUv1), triangle(A, C, D, 1, seamAtA)},
                     2});
    cases.push_back({"a seam at the second end of the shared edge",
                     {triangle(A, B, C, 1, squareUv1), triangle(A, C, D, 1, seamAtC)},
                     2});
    // A centimetre square folded by a tenth of a millimetre: within the map
    // checker's slack, but a bend of half a degree, which the quad's split
    // would straighten.
    const double cm = 0.01;
    cases.push_back({"a small square bent within the checker's slack",
                     {triangle({0, 0, 0}, {cm, 0, 0}, {cm, cm, 0}),
                      triangle({0, 0, 0}, {cm, cm, 0}, {0, cm, 1e-4})},
                     2});
    const float bentUv[3][2] = {{0, 0}, {1, 1}, {0.2f, 1}};
    cases.push_back({"one mapping per triangle, not one for both",
                     {triangle(A, B, C, 1, squareUv1), triangle(A, C, D, 1, bentUv)},
                     2});
    // A 2 x 1 strip of squares, each cut along its diagonal, listed so that
    // the first triangle also touches the other square: pairing it there
    // would leave two triangles alone.
    V3 E = {2, 0, 0}, F = {2, 1, 0};
    cases.push_back({"a strip pairs back into its squares",
                     {triangle(A, C, D), triangle(B, F, C), triangle(A, B, C), triangle(B, E, F)},
                     2});
    return cases;
}

class MergeTest : public testing::TestWithParam<MergeCase> {};

TEST_P(MergeTest, PairsWhatDrawsAsOneFlatQuad) {
    const MergeCase& c = GetParam();
    std::vector<Quad> quads = mergeTriangles(c.triangles, twoLooks());
    EXPECT_EQ(quads.size(), c.quads);
    // Whatever was paired: the quads cover the triangles' area, each flat
    // and facing where its triangles faced, as the map draws it (normal
    // from corners 0, 1 and 3, the halves 0-1-2 and 0-2-3).
    double areaIn = 0.0, areaOut = 0.0;
    V3 front =
        areaNormal(c.triangles[0].corners[0], c.triangles[0].corners[1], c.triangles[0].corners[2]);
    for (const Triangle& t : c.triangles) {
        areaIn += norm(areaNormal(t.corners[0], t.corners[1], t.corners[2]));
    }
    for (const Quad& q : quads) {
        V3 normal = areaNormal(q.corners[0], q.corners[1], q.corners[3]);
        double lower = norm(areaNormal(q.corners[0], q.corners[1], q.corners[2]));
        double upper = norm(areaNormal(q.corners[0], q.corners[2], q.corners[3]));
        areaOut += lower + upper;
        EXPECT_GT(norm(normal), 0.0);
        EXPECT_LE(std::fabs(dot(normal, sub(at(q.corners[2]), at(q.corners[0])))) / norm(normal),
                  0.001);
        if (quads.size() == 1) {
            EXPECT_GT(dot(normal, front), 0.0) << "the quad faces away from its triangles";
        }
    }
    EXPECT_NEAR(areaOut, areaIn, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeTest, testing::ValuesIn(mergeCases()),
                         [](const testing::TestParamInfo<MergeCase>& info) {
                             return testNameOf(info.param.description);
                         });

TEST(MergeTest, SquaresOfAGridPairIntoRectangles) {
    // 3 x 3 squares, each cut along the same diagonal: every pair that is not
    // its own square's would be a parallelogram.
    std::vector<Triangle> triangles;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            V3 a = {(double)i, (double)j, 0}, b = {i + 1.0, (double)j, 0},
               c = {i + 1.0, j + 1.0, 0}, d = {(double)i, j + 1.0, 0};
            triangles.push_back(triangle(a, b, c));
            triangles.push_back(triangle(a, c, d));
        }
    }
    std::vector<Quad> quads = mergeTriangles(triangles, twoLooks());
    ASSERT_EQ(quads.size(), 9u);
    for (const Quad& q : quads) {
        for (int c = 0; c < 4; c++) {
            V3 in = sub(at(q.corners[c]), at(q.corners[(c + 3) % 4]));
            V3 out = sub(at(q.corners[(c + 1) % 4]), at(q.corners[c]));
            EXPECT_NEAR(dot(in, out), 0.0, 1e-9) << "a corner that is not square";
        }
    }
}

TEST(MergeTest, ALoneTriangleRepeatsItsLastCorner) {
    std::vector<Quad> quads = mergeTriangles({triangle(A, B, C)}, twoLooks());
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(0, memcmp(quads[0].corners[2], quads[0].corners[3], sizeof quads[0].corners[2]));
    EXPECT_GT(areaNormal(quads[0].corners[0], quads[0].corners[1], quads[0].corners[3]).z, 0.0);
}

// What the simplifier leaves: lone triangles whose first corner is flat.
// Each is written starting where the map can take its normal, so that the
// map checker passes it and it faces where it faced; one flat at every
// corner has no area and is left out.
TEST(MergeTest, SliversAreLitFromAWideCornerOrLeftOut) {
    struct Case {
        const char* description;
        Triangle triangle;
        size_t quads;
    };
    const Case cases[] = {
        {"a needle from its tip", triangle({0, 0, 0}, {1000, 0, 0}, {1000, 1e-3, 0}), 1},
        {"a needle from its tip, textured", triangle({0, 0, 0}, {1000, 0, 0}, {1000, 1e-3, 0}, 1),
         1},
        {"a needle from its base", triangle({1000, 0, 0}, {1000, 1e-3, 0}, {0, 0, 0}), 1},
        {"a cap flat at every corner", triangle({0, 0, 0}, {2, 0, 0}, {1, 3e-6, 0}), 0},
        {"three corners on a line", triangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}), 0},
        {"two corners in one place", triangle({0, 0, 0}, {1, 1, 0}, {1, 1, 0}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        std::vector<Quad> quads = mergeTriangles({c.triangle}, twoLooks());
        ASSERT_EQ(quads.size(), c.quads);
        if (quads.empty()) {
            continue;
        }
        Surface surface = {};
        memcpy(surface.vertices, quads[0].corners, sizeof surface.vertices);
        std::vector<Diagnostic> found;
        checkSurface("map.txt", SurfaceBlock{1, c.triangle.look == 1}, 0, surface, 1, &found);
        EXPECT_TRUE(found.empty()) << (found.empty() ? "" : found[0].text);
        V3 front = areaNormal(c.triangle.corners[0], c.triangle.corners[1], c.triangle.corners[2]);
        V3 normal = areaNormal(quads[0].corners[0], quads[0].corners[1], quads[0].corners[3]);
        EXPECT_GT(dot(normal, front), 0.0) << "the quad faces away from its triangle";
        for (int k = 0; k < 3; k++) {
            bool kept = false;
            for (int q = 0; q < 3; q++) {
                kept |= memcmp(quads[0].corners[q], c.triangle.corners[k], 12) == 0 &&
                        memcmp(quads[0].uv[q], c.triangle.uv[k], 8) == 0;
            }
            EXPECT_TRUE(kept) << "corner " << k << " lost";
        }
    }
}

TEST(AddTriangleTest, DropsWhatTheMapCannotDrawAndBacksDoubleSidedFaces) {
    struct Case {
        const char* description;
        double corners[3][3];
        bool doubleSided;
        size_t triangles;
        int64_t zeroArea, notFinite;
    };
    const double nan = std::nan(""), inf = HUGE_VAL;
    const Case cases[] = {
        {"a plain triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, false, 1, 0, 0},
        {"a double-sided one", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true, 2, 0, 0},
        {"two corners in one place", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}, false, 0, 1, 0},
        {"corners on a line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, true, 0, 1, 0},
        {"a not-a-number corner", {{0, 0, 0}, {nan, 0, 0}, {0, 1, 0}}, false, 0, 0, 1},
        {"an infinite corner", {{0, 0, 0}, {1, 0, 0}, {0, inf, 0}}, false, 0, 0, 1},
        {"too large for a float", {{0, 0, 0}, {1e39, 0, 0}, {0, 1, 0}}, false, 0, 0, 1},
    };
    const float uv[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (const Case& c : cases) {
        Model model;
        addTriangle(&model, c.corners, uv, 0, c.doubleSided);
        EXPECT_EQ(model.triangles.size(), c.triangles) << c.description;
        EXPECT_EQ(model.counts.zeroArea, c.zeroArea) << c.description;
        EXPECT_EQ(model.counts.notFinite, c.notFinite) << c.description;
        if (model.triangles.size() == 2) {
            const Triangle& front = model.triangles[0];
            const Triangle& back = model.triangles[1];
            V3 n1 = areaNormal(front.corners[0], front.corners[1], front.corners[2]);
            V3 n2 = areaNormal(back.corners[0], back.corners[1], back.corners[2]);
            EXPECT_LT(dot(n1, n2), 0.0) << c.description << ": the back faces the same way";
        }
    }
}

TEST(BakeSideTest, NextPowerOfTwoWithinTheCap) {
    const struct {
        double texels;
        int cap, side;
    } cases[] = {{0.0, 1024, 1},   {0.3, 1024, 1},    {1.0, 1024, 1},       {1.5, 1024, 2},
                 {64.0, 1024, 64}, {64.5, 1024, 128}, {5000.0, 1024, 1024}, {300.0, 256, 256}};
    for (const auto& c : cases) {
        EXPECT_EQ(bakeSide(c.texels, c.cap), c.side) << c.texels << " texels, cap " << c.cap;
    }
}

// An image of distinct texels: red and green give the column and row.
Image numberedImage(int width, int height) {
    Image image;
    image.width = width;
    image.height = height;
    image.rgb.reset((uint8_t*)malloc((size_t)width * height * 3));
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint8_t* texel = &image.rgb[(y * width + x) * 3];
            texel[0] = (uint8_t)(x * 16 + 8);
            texel[1] = (uint8_t)(y * 16 + 8);
            texel[2] = 100;
        }
    }
    image.name = "numbered.png";
    return image;
}

// Where GL puts map corner coordinates (s, t) on the quad: its triangles
// (0, 1, 2) and (0, 2, 3) at the corners (0,1), (0,0), (1,0), (1,1).
V3 pointOf(const Quad& q, double s, double t) {
    double w[4];
    if (s + t <= 1.0) {
        w[0] = t, w[1] = 1 - s - t, w[2] = s, w[3] = 0;
    } else {
        w[0] = 1 - s, w[1] = 0, w[2] = 1 - t, w[3] = s + t - 1;
    }
    V3 p = {0, 0, 0};
    for (int c = 0; c < 4; c++) {
        p.x += w[c] * q.corners[c][0];
        p.y += w[c] * q.corners[c][1];
        p.z += w[c] * q.corners[c][2];
    }
    return p;
}

// The texture coordinates the model gives a point of one of its triangles,
// or false when the point lies in none of them.
bool modelUv(const std::vector<Triangle>& triangles, V3 p, double uv[2]) {
    for (const Triangle& t : triangles) {
        V3 a = at(t.corners[0]), b = at(t.corners[1]), c = at(t.corners[2]);
        V3 n = cross(sub(b, a), sub(c, a));
        double whole = dot(n, n);
        double w0 = dot(cross(sub(c, b), sub(p, b)), n) / whole;
        double w1 = dot(cross(sub(a, c), sub(p, c)), n) / whole;
        double w2 = 1.0 - w0 - w1;
        if (w0 < -1e-9 || w1 < -1e-9 || w2 < -1e-9) {
            continue;
        }
        for (int i = 0; i < 2; i++) {
            uv[i] = w0 * t.uv[0][i] + w1 * t.uv[1][i] + w2 * t.uv[2][i];
        }
        return true;
    }
    return false;
}

int64_t wrapped(double coordinate, int size, Wrap wrap) {
    int64_t i = (int64_t)std::floor(coordinate * size);
    if (wrap == Wrap::Clamp) {
        return std::min<int64_t>(std::max<int64_t>(i, 0), size - 1);
    }
    int64_t period = wrap == Wrap::Mirror ? 2 * size : size;
    i = ((i % period) + period) % period;
    return i < size ? i : period - 1 - i;
}

struct BakeCase {
    const char* description;
    std::vector<Triangle> triangles;
    Wrap wrapU, wrapV;
    int width, height; // of the bake
};

std::vector<BakeCase> bakeCases() {
    V3 a = {0, 0, 0}, b = {2, 0, 0}, c = {2, 1, 0}, d = {0, 1, 0};
    auto square = [&](const float uv[4][2]) {
        const float lower[3][2] = {
            {uv[0][0], uv[0][1]}, {uv[1][0], uv[1][1]}, {uv[2][0], uv[2][1]}};
        const float upper[3][2] = {
            {uv[0][0], uv[0][1]}, {uv[2][0], uv[2][1]}, {uv[3][0], uv[3][1]}};
        return std::vector<Triangle>{triangle(a, b, c, 1, lower), triangle(a, c, d, 1, upper)};
    };
    const float whole[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const float tiled[4][2] = {{0, 0}, {3, 0}, {3, 2}, {0, 2}};
    const float quarterTurn[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    const float atlas[4][2] = {{0.5f, 0.25f}, {1, 0.25f}, {1, 0.5f}, {0.5f, 0.5f}};
    const float beyond[4][2] = {{-0.5f, -0.5f}, {1.5f, -0.5f}, {1.5f, 1.5f}, {-0.5f, 1.5f}};
    const float far[4][2] = {{7, -3}, {8, -3}, {8, -2}, {7, -2}};
    // Turned by 30 degrees about the middle of the image.
    float turned[4][2];
    for (int i = 0; i < 4; i++) {
        double x = whole[i][0] - 0.5, y = whole[i][1] - 0.5, r = M_PI / 6;
        turned[i][0] = (float)(0.5 + x * std::cos(r) - y * std::sin(r));
        turned[i][1] = (float)(0.5 + x * std::sin(r) + y * std::cos(r));
    }
    const float triangleUv[3][2] = {{0.1f, 0.1f}, {0.9f, 0.2f}, {0.4f, 0.8f}};
    // A trapezoid with one mapping over both halves.
    V3 e = {0, 0, 0}, f = {3, 0, 0}, g = {2, 1, 0}, h = {1, 1, 0};
    const float trapezoid1[3][2] = {{0, 0}, {0.75f, 0}, {0.5f, 0.25f}};
    const float trapezoid2[3][2] = {{0, 0}, {0.5f, 0.25f}, {0.25f, 0.25f}};
    return {
        {"the whole image once", square(whole), Wrap::Repeat, Wrap::Repeat, 8, 8},
        {"tiled three by two", square(tiled), Wrap::Repeat, Wrap::Repeat, 8, 8},
        {"a quarter turn", square(quarterTurn), Wrap::Repeat, Wrap::Repeat, 8, 8},
        {"turned by 30 degrees", square(turned), Wrap::Repeat, Wrap::Repeat, 8, 8},
        {"one cell of an atlas", square(atlas), Wrap::Repeat, Wrap::Repeat, 4, 2},
        {"clamped beyond the edges", square(beyond), Wrap::Clamp, Wrap::Clamp, 16, 16},
        {"mirrored beyond the edges", square(beyond), Wrap::Mirror, Wrap::Mirror, 8, 8},
        {"mirrored one way, clamped the other", square(beyond), Wrap::Mirror, Wrap::Clamp, 8, 16},
        {"far from the origin", square(far), Wrap::Repeat, Wrap::Repeat, 8, 8},
        {"a lone triangle", {triangle(a, b, c, 1, triangleUv)}, Wrap::Repeat, Wrap::Repeat, 8, 8},
        {"a trapezoid",
         {triangle(e, f, g, 1, trapezoid1), triangle(e, g, h, 1, trapezoid2)},
         Wrap::Repeat,
         Wrap::Repeat,
         8,
         4},
    };
}

class BakeTest : public testing::TestWithParam<BakeCase> {};

// Every texel of the bake, drawn where GL puts it on the quad, shows the
// source texel that the model's own mapping shows at that point.
TEST_P(BakeTest, GlDrawingTheBakeShowsTheModelsMapping) {
    const BakeCase& c = GetParam();
    Image image = numberedImage(8, 8);
    std::vector<Look> looks = twoLooks();
    looks[1].wrapU = c.wrapU;
    looks[1].wrapV = c.wrapV;
    std::vector<Quad> quads = mergeTriangles(c.triangles, looks);
    ASSERT_EQ(quads.size(), 1u) << "the triangles were meant to pair";
    Baked baked;
    ASSERT_TRUE(bakeQuad(quads[0], image, c.wrapU, c.wrapV, bakeLimits(ImportOptions()), &baked));
    EXPECT_EQ(baked.width, c.width);
    EXPECT_EQ(baked.height, c.height);
    int64_t rowSize = bmpRowSize(baked.width);
    int wrong = 0;
    for (int j = 0; j < baked.height; j++) {
        for (int i = 0; i < baked.width; i++) {
            double s = (i + 0.5) / baked.width, t = (j + 0.5) / baked.height;
            double uv[2];
            // The second half of a lone triangle's quad has no area: GL
            // draws none of it.
            bool lone = memcmp(quads[0].corners[2], quads[0].corners[3], sizeof(float[3])) == 0;
            if ((lone && s + t > 1.0) || !modelUv(c.triangles, pointOf(quads[0], s, t), uv)) {
                continue;
            }
            int64_t x = wrapped(uv[0], image.width, c.wrapU);
            int64_t y = wrapped(1.0 - uv[1], image.height, c.wrapV);
            const uint8_t* expected = &image.rgb[(y * image.width + x) * 3];
            const uint8_t* got = &baked.rows[j * rowSize + i * 3];
            if (memcmp(expected, got, 3) != 0 && wrong++ < 5) {
                ADD_FAILURE() << "bake texel " << i << ", " << j << " shows column "
                              << (got[0] - 8) / 16 << ", row " << (got[1] - 8) / 16
                              << " instead of " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, BakeTest, testing::ValuesIn(bakeCases()),
                         [](const testing::TestParamInfo<BakeCase>& info) {
                             return testNameOf(info.param.description);
                         });

int filesIn(const std::string& folder) {
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    while (dir && readdir(dir)) {
        count++;
    }
    if (dir) {
        closedir(dir);
    }
    return count - 2;
}

TEST(BakeAllTest, ATiledWallSharesOneImage) {
    // A wall of 6 x 4 tiles, each showing the whole image once more: every
    // tile bakes to the same bytes.
    Model model;
    model.images.push_back(numberedImage(8, 8));
    model.looks = twoLooks();
    for (int i = 0; i < 6; i++) {
        for (int j = 0; j < 4; j++) {
            V3 a = {(double)i, (double)j, 0}, b = {i + 1.0, (double)j, 0},
               c = {i + 1.0, j + 1.0, 0}, d = {(double)i, j + 1.0, 0};
            float u = (float)i, v = (float)j;
            const float lower[3][2] = {{u, v}, {u + 1, v}, {u + 1, v + 1}};
            const float upper[3][2] = {{u, v}, {u + 1, v + 1}, {u, v + 1}};
            model.triangles.push_back(triangle(a, b, c, 1, lower));
            model.triangles.push_back(triangle(a, c, d, 1, upper));
        }
    }
    std::vector<Quad> quads = mergeTriangles(model.triangles, model.looks);
    ASSERT_EQ(quads.size(), 24u);
    std::string folder = tempDir() + "/tiled";
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    BakeSet set;
    Diagnostic problem;
    ASSERT_TRUE(bakeAll(quads, model.looks, model.images, bakeLimits(ImportOptions()), folder, &set,
                        nullptr, &problem))
        << problem.text;
    EXPECT_EQ(set.bakedFaces, 24);
    EXPECT_EQ(set.names.size(), 1u);
    EXPECT_EQ(filesIn(folder), 1);
    for (int image : set.quadImage) {
        EXPECT_EQ(image, 0);
    }
}

// A model of one quad showing one image of one colour.
Model modelShowing(const char* imageName, uint8_t shade, std::vector<Quad>* quads) {
    Model model;
    model.looks.resize(2); // a coloured look first, so indices must shift
    model.looks[1].image = 0;
    Image image;
    image.width = image.height = 2;
    image.rgb.reset((uint8_t*)malloc(12));
    memset(image.rgb.get(), shade, 12);
    image.name = imageName;
    model.images.push_back(std::move(image));
    *quads = {Quad()};
    (*quads)[0].look = 1;
    return model;
}

// Models are gathered with their looks and images after the house's; an
// image file two models name is held once, but only when it is the same
// file with the same pixels.
TEST(GatherTest, LooksFollowTheirImagesAndOneFileIsHeldOnce) {
    const struct {
        const char* description;
        const char* second;      // the second model's path
        const char* secondImage; // the image it names
        uint8_t shade;           // of the second image's pixels
        size_t images;           // in the house
    } cases[] = {
        {"one file from one folder", "a/two.obj", "tile.png", 50, 1},
        {"the same name in another folder", "b/two.obj", "tile.png", 50, 2},
        {"the same name over other pixels", "a/two.obj", "tile.png", 90, 2},
        {"images inside the models", "a/two.obj", "*0", 50, 2},
    };
    for (const auto& c : cases) {
        GatheredHouse house;
        std::vector<Quad> quads;
        bool embedded = c.secondImage[0] == '*';
        Model first = modelShowing(embedded ? "*0" : "tile.png", 50, &quads);
        gatherPart(&house, &first, "a/one.obj", quads);
        Model second = modelShowing(c.secondImage, c.shade, &quads);
        gatherPart(&house, &second, c.second, quads);
        ASSERT_EQ(house.images.size(), c.images) << c.description;
        ASSERT_EQ(house.looks.size(), 4u);
        ASSERT_EQ(house.quads.size(), 2u);
        EXPECT_EQ(house.quads[0].look, 1) << c.description;
        EXPECT_EQ(house.quads[1].look, 3) << c.description;
        EXPECT_EQ(house.looks[2].image, -1) << c.description;
        EXPECT_EQ(house.looks[3].image, (int)c.images - 1) << c.description;
        EXPECT_EQ(house.images.back().rgb[0], c.shade) << c.description;
    }
}

// A box of quads from low to high, each side one quad facing out.
std::vector<Quad> boxQuads(V3 low, V3 high) {
    std::vector<Triangle> triangles;
    V3 c[8];
    for (int i = 0; i < 8; i++) {
        c[i] = {i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z};
    }
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
        triangles.push_back(triangle(c[f[0]], c[f[1]], c[f[2]]));
        triangles.push_back(triangle(c[f[0]], c[f[2]], c[f[3]]));
    }
    return mergeTriangles(triangles, twoLooks());
}

// Without a camera or --start the walk starts in front of the model (its +z
// side), looking back along -z at it, the eye 1.7 above its lowest point.
TEST(DefaultStartTest, InFrontOfTheModelLookingAtIt) {
    const struct {
        const char* description;
        V3 low, high;
    } cases[] = {
        {"a box about the origin", {-1, 0, -1}, {1, 2, 1}},
        {"a box far down -z", {3, -1, -40}, {5, 1, -30}},
        {"a wide, flat floor", {-20, 0, -20}, {20, 0.1, 20}},
    };
    for (const auto& c : cases) {
        StartPose pose = defaultStart(boxQuads(c.low, c.high));
        EXPECT_GT(pose.eye[2], c.high.z) << c.description << ": not in front";
        EXPECT_FLOAT_EQ(pose.eye[0], (float)((c.low.x + c.high.x) / 2)) << c.description;
        EXPECT_FLOAT_EQ(pose.eye[1], (float)(c.low.y + 1.7)) << c.description;
        EXPECT_FLOAT_EQ(pose.yaw, 0.0f) << c.description << ": not looking along -z";
        // The pitch looks down (positive) at the middle from above it.
        double down = pose.eye[1] - (c.low.y + c.high.y) / 2;
        double ahead = pose.eye[2] - (c.low.z + c.high.z) / 2;
        EXPECT_NEAR(pose.pitch, std::atan2(down, ahead) * 180 / M_PI, 1e-3) << c.description;
    }
}

// Whatever the model's size and shape, the first view shows it, and a
// fair share of the window: at eye height in front of what is at least a
// person's size, from above what is smaller, from the side of a panel that
// is edge on from the front.
TEST(DefaultStartTest, TheFirstViewShowsTheModel) {
    const struct {
        const char* description;
        V3 low, high;
        double share; // of the view, at least
        bool above;   // looked down on from above its top
    } cases[] = {
        {"a cup", {0, 0, 0}, {0.08, 0.1, 0.08}, 0.05, true},
        {"a chair", {0, 0, 0}, {0.45, 0.9, 0.5}, 0.05, true},
        {"a house", {0, 0, 0}, {12, 7, 10}, 0.2, false},
        {"an engine 743 m wide", {-371, 0, -134}, {372, 273, 134}, 0.2, false},
        {"a panel in the y-z plane", {2, 0, -3}, {2, 2.5, 3}, 0.05, false},
        // Edge on at eye height: seen, but thinly.
        {"a floor", {-20, 0, -20}, {20, 0.01, 20}, 0.01, false},
    };
    const double far = farDistanceInMap(windowedSettings);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        std::vector<Quad> quads = boxQuads(c.low, c.high);
        StartPose pose = defaultStart(quads);
        EXPECT_GE(viewCoverage(pose, quads), c.share);
        // The box's nearest point to the eye.
        const double low[3] = {c.low.x, c.low.y, c.low.z}, high[3] = {c.high.x, c.high.y, c.high.z};
        double squared = 0;
        for (int i = 0; i < 3; i++) {
            double d = std::max({low[i] - pose.eye[i], 0.0, pose.eye[i] - high[i]});
            squared += d * d;
        }
        EXPECT_LT(std::sqrt(squared), far) << "out of reach of the far distance";
        if (c.above) {
            EXPECT_GT(pose.eye[1], c.high.y);
            EXPECT_GT(pose.pitch, 10.0f);
            // Looking down at the middle: the pitch is the slope to it.
            double down = pose.eye[1] - (c.low.y + c.high.y) / 2;
            double level = std::hypot(pose.eye[0] - (c.low.x + c.high.x) / 2,
                                      pose.eye[2] - (c.low.z + c.high.z) / 2);
            EXPECT_NEAR(pose.pitch, std::atan2(down, level) * 180 / M_PI, 0.01);
        } else {
            EXPECT_FLOAT_EQ(pose.eye[1], (float)(c.low.y + 1.7));
        }
    }
}

// The model's own camera is kept when it shows anything of the model; one
// that shows nothing within the far distance moves ahead along its line of
// sight, or gives way to the default start when it looks away; either
// says so.
TEST(ChooseStartTest, AFileCameraThatShowsNothingIsMovedOrReplaced) {
    std::vector<Quad> quads = boxQuads({-4, 0, -4}, {4, 3, 4});
    const struct {
        const char* description;
        StartPose camera;
        const char* note; // what the note begins with, "" for none
        bool moved;       // along the camera's line of sight
    } cases[] = {
        {"in front, looking at it", {{0, 1.7f, 20}, 0, 0}, "", false},
        {"1600 m away, looking at it",
         {{0, 1.7f, 1600}, 0, 0},
         "the model's camera shows nothing of it within 100 m; the walk starts",
         true},
        {"146 m away, past the far distance",
         {{0, 1.7f, 150}, 0, 0},
         "the model's camera shows nothing of it within 100 m; the walk starts",
         true},
        {"high up and far away, looking down at it",
         {{0, 1.5f + 1600 * 0.17632698f, 1600}, 10, 0},
         "the model's camera shows nothing of it within 100 m; the walk starts",
         true},
        {"far away to the side, turned to it",
         {{-900, 1.7f, 0}, 0, 90},
         "the model's camera shows nothing of it within 100 m; the walk starts",
         true},
        {"in front, looking away",
         {{0, 1.7f, 20}, 0, 180},
         "the model's camera shows nothing of it; the walk starts in front",
         false},
        {"above, looking up",
         {{0, 50, 0}, -90, 0},
         "the model's camera shows nothing of it; the walk starts in front",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        GatheredHouse house;
        house.quads = quads;
        house.hasCamera = true;
        house.camera = c.camera;
        std::string note;
        StartPose pose = chooseStart(ImportOptions(), house, &note);
        EXPECT_GT(viewCoverage(pose, quads), 0.0);
        EXPECT_EQ(note.rfind(c.note, 0), 0u) << note;
        if (!*c.note) {
            EXPECT_EQ(memcmp(&pose, &c.camera, sizeof pose), 0) << "the camera was not kept";
        } else if (c.moved) {
            EXPECT_EQ(pose.pitch, c.camera.pitch);
            EXPECT_EQ(pose.yaw, c.camera.yaw);
            // On the camera's line, ahead: the move is along its view, down
            // as far as it looks down.
            double yaw = c.camera.yaw * M_PI / 180, pitch = c.camera.pitch * M_PI / 180;
            const double ahead[3] = {std::sin(yaw) * std::cos(pitch), -std::sin(pitch),
                                     -std::cos(yaw) * std::cos(pitch)};
            double step[3], along = 0;
            for (int i = 0; i < 3; i++) {
                step[i] = pose.eye[i] - c.camera.eye[i];
                along += step[i] * ahead[i];
            }
            EXPECT_GT(along, 0.0);
            for (int i = 0; i < 3; i++) {
                EXPECT_NEAR(step[i], along * ahead[i], 0.01) << "axis " << i;
            }
        } else {
            StartPose fallback = defaultStart(quads);
            EXPECT_EQ(memcmp(&pose, &fallback, sizeof pose), 0) << "not the default start";
        }
    }
}

} // namespace

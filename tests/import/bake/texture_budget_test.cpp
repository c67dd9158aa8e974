// How much image a house holds: bake sizes within the image's period and
// the density roomwalk shows, faces that give their image up for their mean
// colour, and the house's budgets of images and texels.
#include "bake.h"
#include "drawing.h"
#include "import.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// A 4 x 4 image: red gives the column, green the row, blue the image.
Image gridImage(uint8_t blue) {
    Image image;
    image.width = image.height = 4;
    image.rgb.reset((uint8_t*)malloc(4 * 4 * 3));
    for (int i = 0; i < 16; i++) {
        image.rgb[i * 3] = (uint8_t)(40 + 60 * (i % 4));
        image.rgb[i * 3 + 1] = (uint8_t)(40 + 60 * (i / 4));
        image.rgb[i * 3 + 2] = blue;
    }
    image.name = "grid.png";
    return image;
}

// An upright square of the given side at x, showing uv from (u0, v0) to
// (u1, v1), corners as the merge leaves them (0 at the top left).
Quad square(double x, double side, float u0, float v0, float u1, float v1, int look) {
    const double corners[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    const float uv[4][2] = {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}};
    Quad quad;
    for (int c = 0; c < 4; c++) {
        quad.corners[c][0] = (float)(x + corners[c][0] * side);
        quad.corners[c][1] = (float)(corners[c][1] * side);
        quad.corners[c][2] = 0.0f;
        quad.uv[c][0] = uv[c][0];
        quad.uv[c][1] = uv[c][1];
    }
    quad.look = look;
    return quad;
}

// The mean of the image's texels in columns [x0, x1) and rows [y0, y1)
// counted from the top.
void meanOf(const Image& image, int x0, int x1, int y0, int y1, float rgb[3]) {
    double sum[3] = {0, 0, 0};
    for (int y = y0; y < y1; y++) {
        for (int x = x0; x < x1; x++) {
            for (int k = 0; k < 3; k++) {
                sum[k] += image.rgb[(y * image.width + x) * 3 + k];
            }
        }
    }
    for (int k = 0; k < 3; k++) {
        rgb[k] = (float)(sum[k] / ((x1 - x0) * (y1 - y0) * 255.0));
    }
}

TEST(BakeSizeTest, NoMoreThanOnePeriodOfTheImageNorMoreThanTheDensity) {
    Image image = gridImage(0);
    image.width = image.height = 256; // only the sizes are read
    const struct {
        const char* description;
        Quad quad;
        Wrap wrap;
        int side;
    } cases[] = {
        {"the whole image on a metre", square(0, 1, 0, 0, 1, 1, 0), Wrap::Repeat, 256},
        {"ten times over", square(0, 1, 0, 0, 10, 10, 0), Wrap::Repeat, 256},
        {"ten times mirrored", square(0, 1, 0, 0, 10, 10, 0), Wrap::Mirror, 256},
        {"clamped, the edges drawn out", square(0, 1, -1, -1, 2, 2, 0), Wrap::Clamp, 1024},
        {"a quarter of it", square(0, 1, 0, 0, 0.25f, 0.25f, 0), Wrap::Repeat, 64},
        // 0.01 m at about 1830 texels a metre: 18 texels, a bake of 32.
        {"on a centimetre", square(0, 0.01, 0, 0, 1, 1, 0), Wrap::Repeat, 32},
    };
    for (const auto& c : cases) {
        int width = 0, height = 0;
        bakeSize(c.quad, image, c.wrap, c.wrap, bakeLimits(ImportOptions()), &width, &height);
        EXPECT_EQ(width, c.side) << c.description;
        EXPECT_EQ(height, c.side) << c.description;
    }
}

struct FlatCase {
    const char* description;
    std::vector<Quad> quads;
    BakeLimits limits;
    std::vector<bool> keeps; // per quad: whether it keeps an image
    int64_t flatSmall, flatBudget;
};

BakeLimits withBudget(int64_t images, int64_t texels) {
    BakeLimits limits = bakeLimits(ImportOptions());
    limits.maxImages = images;
    limits.maxTexels = texels;
    return limits;
}

std::vector<FlatCase> flatCases() {
    // Looks 1 and 2 show two images; 3 shows one of a single colour.
    Quad big = square(0, 2, 0, 0, 1, 1, 1), middle = square(3, 1, 0, 0, 1, 1, 2),
         small = square(5, 0.5, 0, 0, 0.5f, 1, 1);
    return {
        {"within the budgets",
         {big, middle, small},
         bakeLimits(ImportOptions()),
         {true, true, true},
         0,
         0},
        {"one image allowed: the largest face keeps it",
         {small, middle, big},
         withBudget(1, 1000),
         {false, false, true},
         0,
         2},
        {"32 texels allowed: the two larger faces keep theirs",
         {small, big, middle},
         withBudget(10, 32),
         {false, true, true},
         0,
         1},
        {"no images at all", {big}, withBudget(0, 0), {false}, 0, 1},
        {"one texel by two",
         {square(0, 1, 0.25f, 0.25f, 0.5f, 0.75f, 1)},
         bakeLimits(ImportOptions()),
         {false},
         1,
         0},
        {"one colour", {square(0, 1, 0, 0, 1, 1, 3)}, bakeLimits(ImportOptions()), {false}, 1, 0},
    };
}

class FlatTest : public testing::TestWithParam<FlatCase> {};

// A face that loses its image shows the textured material's diffuse grey x
// the mean texel of what it showed:
// lit with the map's colour rule, it looks as the image did on average.
TEST_P(FlatTest, FacesThatLoseTheirImageShowItsMeanColour) {
    const FlatCase& c = GetParam();
    Model model;
    model.images.push_back(gridImage(0));
    model.images.push_back(gridImage(200));
    model.images.push_back(gridImage(90));
    for (int i = 0; i < 16 * 3; i++) {
        model.images[2].rgb[i] = 120;
    }
    model.looks.resize(4);
    for (int i = 1; i < 4; i++) {
        model.looks[i].image = i - 1;
    }
    std::string folder = tempDir() + "/flat-" + testNameOf(c.description);
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    BakeSet set;
    Diagnostic problem;
    ASSERT_TRUE(
        bakeAll(c.quads, model.looks, model.images, c.limits, folder, &set, nullptr, &problem))
        << problem.text;
    EXPECT_EQ(set.flatSmall, c.flatSmall);
    EXPECT_EQ(set.flatBudget, c.flatBudget);
    EXPECT_LE((int64_t)set.names.size(), c.limits.maxImages);
    EXPECT_LE(set.texels, c.limits.maxTexels);
    for (size_t q = 0; q < c.quads.size(); q++) {
        EXPECT_EQ(set.quadImage[q] >= 0, c.keeps[q]) << "quad " << q;
        if (c.keeps[q]) {
            continue;
        }
        ASSERT_GE(set.quadFlat[q], 0) << "quad " << q << " shows nothing";
        const Quad& quad = c.quads[q];
        const Image& image = model.images[model.looks[quad.look].image];
        // The quads show whole texels: columns u * 4, rows from the top.
        float mean[3];
        meanOf(image, (int)(quad.uv[1][0] * 4), (int)(quad.uv[2][0] * 4),
               (int)((1 - quad.uv[0][1]) * 4), (int)((1 - quad.uv[1][1]) * 4), mean);
        for (int k = 0; k < 3; k++) {
            EXPECT_NEAR(set.flatColours[set.quadFlat[q]].rgb[k], texturedDiffuse[k] * mean[k], 1e-5)
                << "quad " << q << ", channel " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FlatTest, testing::ValuesIn(flatCases()),
                         [](const testing::TestParamInfo<FlatCase>& info) {
                             return testNameOf(info.param.description);
                         });

} // namespace

// How much image a house holds. A bake needs no more texels than the
// programs can show of its face, nor more than the part of the image the
// face shows once; a face whose bake would be a few texels or one colour is
// drawn as that colour; and the whole house keeps within a number of images
// and texels that roomwalk-windowed loads in seconds, the faces that matter
// least on screen (the smallest) giving theirs up first.
#include "bake.h"
#include "bmp.h"
#include "drawing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The closest a walker comes to a surface: an arm's length, in metres (map
// units). roomwalk shows 1024 rows over its field of view (50 degrees); at
// this distance a surface facing the eye spans 1024 / (2 x 0.6 x tan 25
// degrees), about 1830 pixels per metre. More texels than that are never
// seen.
const double armsLength = 0.6;
const double screenRows = 1024.0;

// A bake of this many texels or fewer is drawn as its mean colour.
const int fewTexels = 4;
// Within this many 8-bit steps of the mean in every channel, a bake drawn
// as its mean colour differs from the bake by no more than a step or two of
// what the light makes of it.
const double uniformSlack = 6.0;
// Samples per side for a mean colour: enough to average any image part,
// few enough for faces in their hundreds of thousands.
const int meanSamples = 16;

// Texels along one side of a quad: the source texels between its ends, but
// no more than one period of the image spans in that direction. A clamped
// image does not repeat: all of its texels may be spread out anywhere.
double sideTexels(const Quad& quad, const Image& image, Wrap wrapU, Wrap wrapV, int from, int to) {
    double du = std::fabs((double)quad.uv[to][0] - quad.uv[from][0]);
    double dv = std::fabs((double)quad.uv[to][1] - quad.uv[from][1]);
    double onceU = wrapU == Wrap::Clamp ? du : std::fmin(du, 1.0);
    double onceV = wrapV == Wrap::Clamp ? dv : std::fmin(dv, 1.0);
    return std::hypot(onceU * image.width, onceV * image.height);
}

double sideLength(const Quad& quad, int from, int to) {
    return std::hypot(std::hypot((double)quad.corners[to][0] - quad.corners[from][0],
                                 (double)quad.corners[to][1] - quad.corners[from][1]),
                      (double)quad.corners[to][2] - quad.corners[from][2]);
}

double armsLengthDensity() {
    double halfTan = halfViewTangent(fullScreenSettings);
    return screenRows / (2.0 * armsLength * halfTan);
}

} // namespace

BakeLimits bakeLimits(const ImportOptions& options) {
    BakeLimits limits;
    limits.maxSide = options.maxBakeSide;
    limits.texelsPerUnit = armsLengthDensity();
    limits.maxImages = options.maxImages;
    limits.maxTexels = options.maxTexels;
    return limits;
}

void bakeSize(const Quad& quad, const Image& image, Wrap wrapU, Wrap wrapV,
              const BakeLimits& limits, int* width, int* height) {
    // s runs along the edges 0-3 and 1-2, t along 1-0 and 2-3.
    auto side = [&](int a, int b) {
        double texels = sideTexels(quad, image, wrapU, wrapV, a, b);
        return std::fmin(texels, limits.texelsPerUnit * sideLength(quad, a, b));
    };
    *width = bakeSide(std::fmax(side(0, 3), side(1, 2)), limits.maxSide);
    *height = bakeSide(std::fmax(side(1, 0), side(2, 3)), limits.maxSide);
}

void meanColour(const Quad& quad, const Image& image, Wrap wrapU, Wrap wrapV, float rgb[3]) {
    double sum[3] = {0, 0, 0};
    // Nearest samples at the centres of a grid over the quad's corner
    // coordinates, as a bake of meanSamples on each side would hold them.
    for (int j = 0; j < meanSamples; j++) {
        for (int i = 0; i < meanSamples; i++) {
            uint8_t texel[3];
            sampleQuad(quad, image, wrapU, wrapV, (i + 0.5) / meanSamples, (j + 0.5) / meanSamples,
                       texel);
            for (int k = 0; k < 3; k++) {
                sum[k] += texel[k];
            }
        }
    }
    for (int k = 0; k < 3; k++) {
        rgb[k] = (float)(sum[k] / (meanSamples * meanSamples * 255.0));
    }
}

bool nearlyUniform(const Baked& baked, const float rgb[3]) {
    int64_t rowSize = bmpRowSize(baked.width);
    for (int j = 0; j < baked.height; j++) {
        const uint8_t* row = &baked.rows[j * rowSize];
        for (int i = 0; i < baked.width * 3; i++) {
            if (std::fabs(row[i] - rgb[i % 3] * 255.0) > uniformSlack) {
                return false;
            }
        }
    }
    return true;
}

double quadArea(const Quad& quad) {
    auto half = [&](int a, int b, int c) {
        double u[3], w[3];
        for (int i = 0; i < 3; i++) {
            u[i] = (double)quad.corners[b][i] - quad.corners[a][i];
            w[i] = (double)quad.corners[c][i] - quad.corners[a][i];
        }
        return std::hypot(std::hypot(u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2]),
                          u[0] * w[1] - u[1] * w[0]) /
               2.0;
    };
    return half(0, 1, 2) + half(0, 2, 3);
}

bool fewTexelsIn(int width, int height) {
    return (int64_t)width * height <= fewTexels;
}

std::vector<char> fitBudget(const std::vector<BakeGroup>& groups, const BakeLimits& limits) {
    std::vector<char> keep(groups.size(), 1);
    int64_t images = 0, texels = 0;
    for (const BakeGroup& group : groups) {
        if (!fewTexelsIn(group.width, group.height)) {
            images++;
            texels += (int64_t)group.width * group.height;
        }
    }
    std::vector<size_t> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    // Ties by place, so that the same model always keeps the same faces.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return groups[a].area < groups[b].area; });
    for (size_t i = 0; i < order.size() && (images > limits.maxImages || texels > limits.maxTexels);
         i++) {
        const BakeGroup& group = groups[order[i]];
        keep[order[i]] = 0;
        if (!fewTexelsIn(group.width, group.height)) {
            images--;
            texels -= (int64_t)group.width * group.height;
        }
    }
    return keep;
}

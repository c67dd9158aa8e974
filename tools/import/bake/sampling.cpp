// What a quad shows of its image, texel by texel, as GL draws it: the
// sampling under both the texture budget's sizes and mean colours and the
// bakes themselves.
#include "bake.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A texel index along one side of the source, after its wrap mode.
int64_t wrapTexel(double coordinate, int size, Wrap wrap) {
    // Nearest sampling, as the programs draw: texel i covers [i, i + 1).
    double texel = std::floor(coordinate * size);
    if (wrap == Wrap::Clamp) {
        return texel < 0.0 ? 0 : (texel >= size ? size - 1 : (int64_t)texel);
    }
    double period = wrap == Wrap::Mirror ? 2.0 * size : (double)size;
    texel = std::fmod(texel, period);
    if (texel < 0.0) {
        texel += period;
    }
    int64_t index = (int64_t)texel;
    if (index >= (int64_t)period) { // fmod's rounding on the edge
        index = 0;
    }
    return index < size ? index : (int64_t)(2.0 * size) - 1 - index;
}

} // namespace

int bakeSide(double texels, int maxSide) {
    int side = 1;
    // A side a hair over a power of two is that power, not the next one.
    while (side < maxSide && side + 1e-3 < texels) {
        side *= 2;
    }
    return side;
}

void sampleQuad(const Quad& quad, const Image& image, Wrap wrapU, Wrap wrapV, double s, double t,
                uint8_t rgb[3]) {
    // GL draws the quad as the triangles (0, 1, 2) and (0, 2, 3), each
    // interpolating the corner coordinates (0,1), (0,0), (1,0), (1,1). A
    // point's weights in its triangle give its texture coordinates. A quad
    // of one triangle has an empty second half, which continues the first
    // so that nothing odd shows along the seam.
    bool oneTriangle = memcmp(quad.corners[2], quad.corners[3], sizeof quad.corners[2]) == 0;
    double w[4];
    if (oneTriangle || s + t <= 1.0) {
        w[0] = t;
        w[1] = 1.0 - s - t;
        w[2] = s;
        w[3] = 0.0;
    } else {
        w[3] = s + t - 1.0;
        w[2] = 1.0 - t;
        w[0] = 1.0 - s;
        w[1] = 0.0;
    }
    double u = 0.0, v = 0.0;
    for (int c = 0; c < 4; c++) {
        u += w[c] * quad.uv[c][0];
        v += w[c] * quad.uv[c][1];
    }
    // Texture coordinates count from the bottom of the picture, the image's
    // rows from the top.
    int64_t x = wrapTexel(u, image.width, wrapU);
    int64_t y = wrapTexel(1.0 - v, image.height, wrapV);
    const uint8_t* texel = &image.rgb[(y * image.width + x) * 3];
    for (int k = 0; k < 3; k++) {
        rgb[k] = (uint8_t)std::min(255.0f, std::round(texel[k] * quad.texelGain[k]));
    }
}

// A model made under lights of its own shows here under the walk's fixed
// lights, which shade it otherwise: a home's ceilings, lit from below in
// the designer's view, are near black under lights from above. Each quad
// is answered for the way it faces, so that under the lights a program
// starts with it shows the shade it showed where it was made.
#include "drawing.h"
#include "geometry.h"
#include "house.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace {

// Shades are kept in steps this fine, so that quads facing nearly alike
// share a look and a bake.
const float shadeStep = 1.0f / 256.0f;

float stepped(double value) {
    return (float)(std::round(value / shadeStep) * shadeStep);
}

// What the model's own lights show of a surface facing the unit normal:
// the ambient light on its ambient colour, the rest on its colour.
struct ModelShade {
    float ambient[3], lit[3];
};

ModelShade modelShade(const ModelLights& lights, Vec3 normal) {
    ModelShade shade;
    for (int k = 0; k < 3; k++) {
        double sum = 0.0;
        for (int i = 0; i < lights.count; i++) {
            Vec3 towards = pointAt(lights.towards[i]);
            double lit = dot(normal, towards) / length(towards);
            sum += lit > 0.0 ? lit * lights.rgb[i][k] : 0.0;
        }
        shade.ambient[k] = lights.ambient[k];
        shade.lit[k] = stepped(sum);
    }
    return shade;
}

// A bake can brighten its texels only as far as white: a textured face
// that the model's lights show more than this many times brighter than the
// walk's lights would (a ceiling, lit from below there) is drawn in its
// image's mean colour instead, which emission can brighten.
const float mostTexelGain = 2.0f;

using LookKey = std::tuple<int, float, float, float, float>;

// The look that shows `look` under the walk's lights as the model's own
// lights showed it: what the colour cannot reach under the walk's lights
// (a ceiling, lit here by the ambient light alone) becomes emission.
Look answeredLook(const Look& look, const ModelShade& shade, float rig) {
    Look answered = look;
    const float* ambient = look.ambient[0] >= 0.0f ? look.ambient : look.color;
    for (int k = 0; k < 3; k++) {
        double shown = ambient[k] * shade.ambient[k] + look.color[k] * shade.lit[k];
        answered.color[k] = (float)std::min(1.0, shown / rig);
        // Rounding leaves a trace of emission where the colour reached.
        double beyond = shown - answered.color[k] * rig;
        answered.emission[k] += beyond > shadeStep ? (float)beyond : 0.0f;
    }
    return answered;
}

// The look of the textured look's image drawn in its mean colour.
Look meanColourLook(const Look& look, const Image& image) {
    Look flat = look;
    flat.image = -1;
    double sum[3] = {0, 0, 0};
    int64_t texels = (int64_t)image.width * image.height;
    for (int64_t i = 0; i < texels; i++) {
        for (int k = 0; k < 3; k++) {
            sum[k] += image.rgb[i * 3 + k];
        }
    }
    for (int k = 0; k < 3; k++) {
        flat.color[k] = texels > 0 ? (float)(sum[k] / texels / 255.0) : look.color[k];
    }
    return flat;
}

bool beyondTexels(const float gain[3]) {
    return std::max({gain[0], gain[1], gain[2]}) > mostTexelGain;
}

} // namespace

void answerLights(const ModelLights& lights, std::vector<Quad>* quads, std::vector<Look>* looks,
                  const std::vector<Image>& images) {
    if (lights.count == 0) {
        return;
    }
    std::map<LookKey, int> answered;
    std::map<int, int> meanLook; // textured look -> its mean colour's look
    for (Quad& quad : *quads) {
        Vec3 c0 = pointAt(quad.corners[0]);
        Vec3 normal = cross(pointAt(quad.corners[1]) - c0, pointAt(quad.corners[3]) - c0);
        double size = length(normal);
        if (!(size > 0.0)) {
            continue;
        }
        float facing[3] = {(float)normal.x, (float)normal.y, (float)normal.z};
        ModelShade shade = modelShade(lights, normal * (1.0 / size));
        if ((*looks)[quad.look].image >= 0) {
            // The textured material is fixed: the answer goes into the bake.
            float rig = stepped(rigShade(facing, true));
            for (int k = 0; k < 3; k++) {
                quad.texelGain[k] = (shade.ambient[k] + shade.lit[k]) / rig;
            }
            if (!beyondTexels(quad.texelGain)) {
                continue;
            }
            auto mean = meanLook.find(quad.look);
            if (mean == meanLook.end()) {
                const Look& textured = (*looks)[quad.look];
                looks->push_back(meanColourLook(textured, images[(size_t)textured.image]));
                mean = meanLook.emplace(quad.look, (int)looks->size() - 1).first;
            }
            quad.look = mean->second;
            std::fill(quad.texelGain, quad.texelGain + 3, 1.0f);
        }
        const Look& look = (*looks)[quad.look];
        float rig = stepped(rigShade(facing, false));
        LookKey key{quad.look, shade.lit[0], shade.lit[1], shade.lit[2], rig};
        auto found = answered.find(key);
        if (found == answered.end()) {
            looks->push_back(answeredLook(look, shade, rig));
            found = answered.emplace(key, (int)looks->size() - 1).first;
        }
        quad.look = found->second;
    }
}

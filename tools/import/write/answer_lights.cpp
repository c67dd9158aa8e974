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

} // namespace

void answerLights(const ModelLights& lights, std::vector<Quad>* quads, std::vector<Look>* looks) {
    if (lights.count == 0) {
        return;
    }
    std::map<LookKey, int> answered;
    for (Quad& quad : *quads) {
        Vec3 c0 = pointAt(quad.corners[0]);
        Vec3 normal = cross(pointAt(quad.corners[1]) - c0, pointAt(quad.corners[3]) - c0);
        double size = length(normal);
        if (!(size > 0.0)) {
            continue;
        }
        float facing[3] = {(float)normal.x, (float)normal.y, (float)normal.z};
        ModelShade shade = modelShade(lights, normal * (1.0 / size));
        const Look& look = (*looks)[quad.look];
        float rig = stepped(rigShade(facing, look.image >= 0));
        if (look.image >= 0) {
            // The textured material is fixed: the answer goes into the bake.
            for (int k = 0; k < 3; k++) {
                quad.texelGain[k] = (shade.ambient[k] + shade.lit[k]) / rig;
            }
            continue;
        }
        LookKey key{quad.look, shade.lit[0], shade.lit[1], shade.lit[2], rig};
        auto found = answered.find(key);
        if (found == answered.end()) {
            looks->push_back(answeredLook(look, shade, rig));
            found = answered.emplace(key, (int)looks->size() - 1).first;
        }
        quad.look = found->second;
    }
}

// The designer's 3D view lights every home with the same five lights, the
// home's light colour scaling all but the ambient one. Measured from that
// view of a sixteen-sided room whose walls, floor and ceiling are 808080
// (tests/e2e/sh3d/MeasureLight.java), under light colours D0D0D0 (the
// default), FFFFFF and 808080: the shade of every face fits these to within
// 2 of 255. A floor shows 1.37 times its colour, a ceiling 0.77 times, where
// the walk's own lights would show 1.13 and 0.15 times.
#include "sh3d_internal.h"

namespace {

struct DesignerLight {
    float towards[3]; // the designer's axes are the map's: x, up, the plan's y
    float strength;
};

const DesignerLight designerLight[] = {
    {{-1.5f, 0.8f, 1.0f}, 1.0f},
    {{1.5f, 0.8f, 1.0f}, 1.0f},
    {{0.0f, 0.8f, -1.0f}, 1.0f},
    {{0.0f, -1.0f, 0.0f}, 0.7f}, // from below: what shows ceilings
};
const float designerAmbient = 0.2f;

} // namespace

ModelLights designerLights(const HomeEnvironment& environment) {
    ModelLights lights;
    for (const DesignerLight& light : designerLight) {
        for (int k = 0; k < 3; k++) {
            lights.towards[lights.count][k] = light.towards[k];
            lights.rgb[lights.count][k] = light.strength * environment.light.rgb[k];
        }
        lights.count++;
    }
    for (float& channel : lights.ambient) {
        channel = designerAmbient;
    }
    return lights;
}

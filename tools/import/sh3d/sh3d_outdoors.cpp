// What the designer draws around a home: the ground to the horizon and the
// sky over it. The walk has no horizon, so both are a box around the house
// kept inside the far plane, or the sky would be cut away to the black
// background in the very windows it is for.
#include "drawing.h"
#include "sh3d_internal.h"

#include <algorithm>
#include <cmath>

namespace {

// Under the lowest floor by this much, so that the ground never shows
// through a floor at a distance.
const double groundDrop = 0.02; // metres
// The share of the far distance the farthest corner of the sky may reach.
const double farShare = 0.9;

struct Extent {
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
};

Extent extentOf(const Model& model) {
    Extent extent;
    for (const Triangle& t : model.triangles) {
        for (const float* corner : t.corners) {
            for (int i = 0; i < 3; i++) {
                extent.low[i] = std::min(extent.low[i], (double)corner[i]);
                extent.high[i] = std::max(extent.high[i], (double)corner[i]);
            }
        }
    }
    return extent;
}

// The sky lights itself: black under the fixed lights, its colour as its
// emission, so every face of it shows the one colour the designer shows.
int skyLook(Model* model, const HomeColor& sky) {
    Look look;
    for (int i = 0; i < 3; i++) {
        look.color[i] = 0;
        look.emission[i] = sky.rgb[i];
    }
    model->looks.push_back(look);
    return (int)model->looks.size() - 1;
}

} // namespace

void buildOutdoors(const HomeDesign& design, Model* model) {
    if (!design.environment.set || model->triangles.empty()) {
        return; // nothing to stand around
    }
    Extent house = extentOf(*model);
    double centre[3], reach = 0;
    for (int i = 0; i < 3; i++) {
        centre[i] = (house.low[i] + house.high[i]) / 2;
        reach += (house.high[i] - centre[i]) * (house.high[i] - centre[i]);
    }
    reach = std::sqrt(reach);
    // Every corner of a cube of this half side around the house's middle
    // lies within the far distance of any eye inside the house; a house
    // too large for that still gets its outdoors just beyond its walls.
    double far = farShare * windowedSettings.farDistance / worldScale;
    double half = std::max((far - reach) / std::sqrt(3.0), reach + 1.0);
    double ground = house.low[1] - groundDrop;
    double x0 = centre[0] - half, x1 = centre[0] + half;
    double z0 = centre[2] - half, z1 = centre[2] + half;
    double top = ground + half;

    const double up[3] = {0, 1, 0}, down[3] = {0, -1, 0};
    const HomeEnvironment& outdoors = design.environment;
    int groundLook = homeLook(model, design, outdoors.ground, outdoors.groundTexture);
    addHomePolygon(model, {{x0, ground, z0}, {x1, ground, z0}, {x1, ground, z1}, {x0, ground, z1}},
                   up, groundLook, floorPlane(outdoors.groundTexture));

    int sky = skyLook(model, outdoors.sky);
    addHomePolygon(model, {{x0, top, z0}, {x1, top, z0}, {x1, top, z1}, {x0, top, z1}}, down, sky);
    // The four sides, each facing the middle; they reach from the ground
    // up, as nothing under it shows.
    const double sides[4][5] = {
        {x0, z0, x1, z0, 1}, {x1, z0, x1, z1, -1}, {x1, z1, x0, z1, -1}, {x0, z1, x0, z0, 1}};
    for (int s = 0; s < 4; s++) {
        const double* side = sides[s];
        bool alongX = side[1] == side[3];
        double facing[3] = {alongX ? 0 : side[4], 0, alongX ? side[4] : 0};
        addHomePolygon(model,
                       {{side[0], ground, side[1]},
                        {side[2], ground, side[3]},
                        {side[2], top, side[3]},
                        {side[0], top, side[1]}},
                       facing, sky);
    }
}

// Where the walk of an imported house starts.
#include "drawing.h"
#include "house.h"

#include <cmath>

namespace {

// The distance from which a box of the given half sizes fits the windowed
// program's view, the narrower of the two.
double fittingDistance(double halfWidth, double halfHeight) {
    const WindowSettings& view = windowedSettings;
    double halfTan = std::tan(view.fieldOfView / 2.0 * M_PI / 180.0);
    double aspect = (double)view.width / view.height;
    return std::fmax(halfWidth / (halfTan * aspect), halfHeight / halfTan);
}

} // namespace

StartPose defaultStart(const std::vector<Quad>& quads) {
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const Quad& quad : quads) {
        for (int c = 0; c < 4; c++) {
            for (int i = 0; i < 3; i++) {
                low[i] = std::fmin(low[i], quad.corners[c][i]);
                high[i] = std::fmax(high[i], quad.corners[c][i]);
            }
        }
    }
    StartPose pose = {{0.0f, 1.7f, 0.0f}, 0.0f, 0.0f};
    if (quads.empty()) {
        return pose;
    }
    double distance = fittingDistance((high[0] - low[0]) / 2, (high[1] - low[1]) / 2);
    distance = std::fmax(distance * 1.1, 1.0);
    // Within what the windowed program draws, less a margin: a larger model
    // is better seen in part than not at all.
    double viewDepth = windowedSettings.farDistance / worldScale - 5.0;
    distance = std::fmin(distance, std::fmax(1.0, viewDepth - (high[2] - low[2])));
    double centre[3] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
    pose.eye[0] = (float)centre[0];
    pose.eye[1] = (float)(low[1] + 1.7);
    pose.eye[2] = (float)(high[2] + distance);
    double down = pose.eye[1] - centre[1], ahead = pose.eye[2] - centre[2];
    pose.pitch = (float)(std::atan2(down, ahead) * 180.0 / M_PI);
    return pose;
}

StartPose chooseStart(const ImportOptions& options, const Model& model,
                      const std::vector<Quad>& quads) {
    if (options.hasStart) {
        ImportOptions inModelUnits = options;
        inModelUnits.scale = model.metresPerUnit;
        return startFromOptions(inModelUnits);
    }
    return model.hasCamera ? model.camera : defaultStart(quads);
}

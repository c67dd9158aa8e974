// Where the walk of an imported house starts.
#include "drawing.h"
#include "house.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// The distance from which a box of the given half sizes fits the windowed
// program's view, the narrower of the two.
double fittingDistance(double halfWidth, double halfHeight) {
    const WindowSettings& view = windowedSettings;
    double halfTan = halfViewTangent(view);
    double aspect = (double)view.width / view.height;
    return std::fmax(halfWidth / (halfTan * aspect), halfHeight / halfTan);
}

// An eye's height above the floor it stands on, in metres.
const double eyeHeight = 1.7;
// How steeply a model smaller than a person is looked down on.
const double downOnSmall = 30.0;

// In front of a model smaller than a person and above it, looking down at
// its middle from where all of it fits the view.
// The side a model is seen from: its +z side, looking along -z, unless it
// is flat across x (a wall, a panel in the y-z plane), which shows nothing
// edge on; then its +x side, looking along -x.
struct Side {
    int depth, across; // axes
    float yaw;
};
Side sideOf(const double size[3]) {
    return size[0] < 0.1 * size[2] ? Side{0, 2, -90.0f} : Side{2, 0, 0.0f};
}

// In front of a model smaller than a person and above it, looking down at
// its middle from where all of it fits the view.
StartPose fromAbove(const double centre[3], const double size[3]) {
    double radius = std::sqrt(size[0] * size[0] + size[1] * size[1] + size[2] * size[2]) / 2;
    double distance =
        std::fmax(1.1 * fittingDistance(radius, radius), nearDistance / worldScale + radius);
    double pitch = downOnSmall * M_PI / 180.0;
    Side side = sideOf(size);
    StartPose pose;
    pose.eye[side.across] = (float)centre[side.across];
    pose.eye[1] = (float)(centre[1] + distance * std::sin(pitch));
    pose.eye[side.depth] = (float)(centre[side.depth] + distance * std::cos(pitch));
    pose.pitch = (float)downOnSmall;
    pose.yaw = side.yaw;
    return pose;
}

// The pose moved ahead along its line of sight by distance.
StartPose movedAhead(const StartPose& pose, double distance) {
    double yaw = pose.yaw * M_PI / 180.0, pitch = pose.pitch * M_PI / 180.0;
    const double ahead[3] = {std::sin(yaw) * std::cos(pitch), -std::sin(pitch),
                             -std::cos(yaw) * std::cos(pitch)};
    StartPose moved = pose;
    for (int i = 0; i < 3; i++) {
        moved.eye[i] = (float)(pose.eye[i] + distance * ahead[i]);
    }
    return moved;
}

// A file's camera that shows nothing of the model within the far distance,
// moved ahead so that the corners before it, nearest, middle or farthest,
// stand at half that distance: whichever shows most. False when none shows
// anything, as when the camera looks away from the model.
bool moveToSeeTheModel(const StartPose& camera, const std::vector<Quad>& quads, StartPose* moved,
                       double* distance) {
    double yaw = camera.yaw * M_PI / 180.0, pitch = camera.pitch * M_PI / 180.0;
    const double ahead[3] = {std::sin(yaw) * std::cos(pitch), -std::sin(pitch),
                             -std::cos(yaw) * std::cos(pitch)};
    std::vector<double> depths;
    for (const Quad& quad : quads) {
        for (const auto& corner : quad.corners) {
            double depth = 0.0;
            for (int i = 0; i < 3; i++) {
                depth += (corner[i] - camera.eye[i]) * ahead[i];
            }
            if (depth > 0.0) {
                depths.push_back(depth);
            }
        }
    }
    if (depths.empty()) {
        return false;
    }
    std::sort(depths.begin(), depths.end());
    double half = farDistanceInMap(windowedSettings) / 2;
    double best = 0.0;
    for (double share : {0.0, 0.5, 1.0}) {
        double step = std::fmax(0.0, depths[(size_t)(share * (double)(depths.size() - 1))] - half);
        StartPose candidate = movedAhead(camera, step);
        double shown = viewCoverage(candidate, quads);
        if (shown > best) {
            best = shown;
            *moved = candidate;
            *distance = step;
        }
    }
    return best > 0.0;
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
    StartPose pose = {{0.0f, (float)eyeHeight, 0.0f}, 0.0f, 0.0f};
    if (quads.empty()) {
        return pose;
    }
    double centre[3] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
    double size[3] = {high[0] - low[0], high[1] - low[1], high[2] - low[2]};
    if (std::fmax(size[0], std::fmax(size[1], size[2])) < eyeHeight) {
        return fromAbove(centre, size);
    }
    Side side = sideOf(size);
    double distance = fittingDistance(size[side.across] / 2, size[1] / 2);
    distance = std::fmax(distance * 1.1, 1.0);
    // Within what the windowed program draws, less a margin: a larger model
    // is better seen in part than not at all.
    double viewDepth = farDistanceInMap(windowedSettings) - 5.0;
    distance = std::fmin(distance, std::fmax(1.0, viewDepth - size[side.depth]));
    pose.eye[side.across] = (float)centre[side.across];
    pose.eye[1] = (float)(low[1] + eyeHeight);
    pose.eye[side.depth] = (float)(high[side.depth] + distance);
    pose.yaw = side.yaw;
    double down = pose.eye[1] - centre[1], ahead = pose.eye[side.depth] - centre[side.depth];
    pose.pitch = (float)(std::atan2(down, ahead) * 180.0 / M_PI);
    return pose;
}

StartPose startFromOptions(const double start[5], double metresPerUnit, bool zUp) {
    Matrix toMap = modelToMap(metresPerUnit, zUp);
    StartPose pose;
    for (int i = 0; i < 3; i++) {
        const double* row = toMap.m[i];
        pose.eye[i] = (float)(row[0] * start[0] + row[1] * start[1] + row[2] * start[2] + row[3]);
    }
    pose.pitch = (float)start[3];
    pose.yaw = (float)start[4];
    return pose;
}

StartPose chooseStart(const ImportOptions& options, const GatheredHouse& house, std::string* note) {
    if (options.hasStart) {
        return startFromOptions(options.start, house.metresPerUnit, options.zUp);
    }
    const std::vector<Quad>& quads = house.quads;
    if (!house.hasCamera || viewCoverage(house.camera, quads) > 0.0) {
        return house.hasCamera ? house.camera : defaultStart(quads);
    }
    StartPose moved;
    double distance = 0.0;
    char words[200];
    double farPlane = farDistanceInMap(windowedSettings);
    if (moveToSeeTheModel(house.camera, quads, &moved, &distance)) {
        snprintf(words, sizeof words,
                 "the model's camera shows nothing of it within %.3g m; the walk starts %.4g m "
                 "ahead along its line of sight",
                 farPlane, distance);
        *note = words;
        return moved;
    }
    *note = "the model's camera shows nothing of it; the walk starts in front of the model";
    return defaultStart(quads);
}

#include "drawing.h"

#include <cmath>

const float worldScale = 2.0f;

const WindowSettings fullScreenSettings = {true, 0, 0, 0, 0, 50.0, 300.0};
const WindowSettings windowedSettings = {false, 10, 10, 400, 320, 35.0, 200.0};
const double nearDistance = 0.5;

double farDistanceInMap(const WindowSettings& settings) {
    return settings.farDistance / worldScale;
}

double halfViewTangent(const WindowSettings& settings) {
    const double degrees = 3.14159265358979323846 / 180.0;
    return std::tan(settings.fieldOfView / 2.0 * degrees);
}

const float texturedAmbient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const float texturedDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};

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
const float colouredAmbientShare = 0.25f;

const float rigTowards[rigLightCount][3] = {
    {1.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, -1.0f}, {28.0f, 8.0f, 0.0f}, {28.0f, 8.0f, 53.0f}};
const bool rigOnAtStart[rigLightCount] = {false, true, true, true};
const float rigAmbient = 0.6f;

float rigShade(const float normal[3], bool textured) {
    double n = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    double diffuse = 0.0;
    for (int i = 0; i < rigLightCount; i++) {
        const float* l = rigTowards[i];
        double lit = normal[0] * l[0] + normal[1] * l[1] + normal[2] * l[2];
        double length = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
        if (rigOnAtStart[i] && lit > 0.0) {
            diffuse += lit / (n * length);
        }
    }
    if (textured) {
        return (float)(texturedAmbient[0] * rigAmbient + texturedDiffuse[0] * diffuse);
    }
    return (float)(colouredAmbientShare * rigAmbient + diffuse);
}

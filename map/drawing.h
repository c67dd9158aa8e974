// How the programs show a map: the size of a map unit in the world they
// draw, the fixed material of textured surfaces and the views of the two
// programs. Whatever must show a house as the programs do (the viewer, the
// exporter's camera and material, the importer's start pose, the
// benchmarks) takes these numbers from here.
#pragma once

// World units per map unit: every coordinate of the map is drawn times this.
extern const float worldScale;

// What tells the two programs apart; each program picks one when it is built.
struct WindowSettings {
    bool fullScreen;
    int x, y, width, height; // used only when not full screen
    double fieldOfView;      // vertical, degrees
    double farDistance;      // world units
};

extern const WindowSettings fullScreenSettings;
extern const WindowSettings windowedSettings;

// How far the view reaches, in map units: what the importer and the
// exporter measure a house against, which is in map units, not the
// world's.
double farDistanceInMap(const WindowSettings& settings);
// The tangent of half the vertical field of view: half the picture's height
// at one unit in front of the eye.
double halfViewTangent(const WindowSettings& settings);
// The near plane of both programs, in world units.
extern const double nearDistance;

// A textured surface is lit in this grey whatever its material fields hold:
// the reader leaves them unset.
extern const float texturedAmbient[4];
extern const float texturedDiffuse[4];
// A coloured surface's ambient material is this share of its colour.
extern const float colouredAmbientShare;

// The fixed lights as a program starts: the direction towards each, fixed
// in the world, whether it is on, and the lighting model's ambient light.
const int rigLightCount = 4;
extern const float rigTowards[rigLightCount][3];
extern const bool rigOnAtStart[rigLightCount];
extern const float rigAmbient;
// How bright the start's lights show a surface of colour 1 (or a texel of
// 1) facing `normal` (any length but zero), before GL clamps: what the
// importer answers when a model was lit otherwise where it was made.
float rigShade(const float normal[3], bool textured);

// Building blocks of the bundled house: quads that always face the way they
// are asked to, boxes, tiled panels and room walls with holes cut for
// doorways and windows. Everything collects into one list that
// writeBundledHouse writes as a map file.
#pragma once

#include "geometry.h"

// Float, as the committed files are written from float arithmetic.
using Vec = Vector3<float>;

// How a surface looks: a texture of the map's list, or a material.
struct Look {
    int texture; // -1 for a material
    float color[3];
    float specular[3];
    float emission[3];
    float shininess;
    // A texture is stretched once over each quad, so a large surface is cut
    // into panels of at most this size (picture width, picture height).
    float cellWidth, cellHeight;
};

Look textured(int texture, float cellWidth, float cellHeight);
Look paint(float r, float g, float b);
Look shiny(Look look, float specular, float shininess);
Look glowing(Look look, float r, float g, float b);
Look cells(Look look, float size);

// Comment written above the next surfaces, to find them in the map.
void section(const char* name);

// One quad with corners origin, origin + right, origin + right + up,
// origin + up. The picture's top is towards `up`; `right` is mirrored when
// needed so that the quad's front faces `facing`.
void quad(Vec origin, Vec right, Vec up, Vec facing, const Look& look);
// The same rectangle cut into panels of the look's cell size.
void panel(Vec origin, Vec right, Vec up, Vec facing, const Look& look);
// The faces of an axis-aligned box, facing out (sense 1) or in (-1), all but
// the one whose outward normal is `skip`; the bottom face takes `bottom`.
void boxFaces(Vec low, Vec high, float sense, Vec skip, const Look& sides, const Look& bottom);
// All faces outward; the bottom is left out when it rests on the floor.
void box(Vec low, Vec high, const Look& look);

// A hole through the wall on the line z = line (alongX) or x = line, from
// `from` to `to` along the wall and from `bottom` to `top` in height. Its
// reveals, the faces inside the thickness of the wall, take `reveal`.
void opening(bool alongX, float line, float from, float to, float bottom, float top,
             const Look& reveal);
// Sky and ground outside every window in the outer walls of the outline,
// wrapped in `skin` for whoever walks outside.
void skies(const Look& sky, const Look& ground, const Look& skin, float x0, float z0, float x1,
           float z1);

const float wallThickness = 0.2f;

// The inside of a room whose wall centre lines are x0, x1, z0, z1: the four
// wall faces with the openings on their lines cut out, floor and ceiling.
void room(float x0, float z0, float x1, float z1, float height, const Look& walls,
          const Look& floor, const Look& ceiling);
// The outer faces of the outline, up to `top`, and a flat roof.
void outside(float x0, float z0, float x1, float z1, float top, const Look& walls,
             const Look& roof);
// Every reveal of every opening.
void reveals();

// Writes the map with the eye at `eye` (map units), turned by pitch and yaw.
bool writeBundledHouse(const char* path, const char* textureFolder, Vec eye, float pitch,
                       float yaw);

// Baking: the map stretches one image once over each quad, at fixed corner
// coordinates, so every textured quad gets an image holding exactly what
// its own texture coordinates show of the source.
#pragma once

#include "merge.h"
#include "model.h"

#include <string>
#include <vector>

// A baked image in the layout of a BMP file's rows (bmp.h): red, green,
// blue bytes, bottom row first, each row padded to 4 bytes.
struct Baked {
    int width = 0, height = 0;
    Pixels rows;
};

// What baking may take: the density, what roomwalk shows of a surface at
// arm's length (see texture_budget.cpp), and the whole house's budgets, all
// filled in by bakeLimits from the command's options and their defaults.
struct BakeLimits {
    int maxSide = 0;
    double texelsPerUnit = 0.0; // texels per map unit along a side
    int64_t maxImages = 0;
    int64_t maxTexels = 0;
};
BakeLimits bakeLimits(const ImportOptions& options);

// The side of a bake covering `texels` source texels: the next power of two,
// at least 1 and at most maxSide.
int bakeSide(double texels, int maxSide);
// The colour that a quad shows at the corner coordinates (s, t) of the map,
// under GL's split of the quad, sampled from the source with its wrap modes.
void sampleQuad(const Quad& quad, const Image& image, Wrap wrapU, Wrap wrapV, double s, double t,
                uint8_t rgb[3]);
// The sides of the quad's bake: the source texels along its sides, but no
// more than one period of a repeating or mirrored image holds, nor more
// than the density over its length, each side the next power of two up to
// the largest.
void bakeSize(const Quad& quad, const Image& image, Wrap wrapU, Wrap wrapV,
              const BakeLimits& limits, int* width, int* height);
// The image that, stretched once over the quad, shows what its texture
// coordinates show; false when its buffer cannot be had.
bool bakeQuad(const Quad& quad, const Image& image, Wrap wrapU, Wrap wrapV,
              const BakeLimits& limits, Baked* baked);
// The mean colour, 0 to 1, of what the quad shows of the image.
void meanColour(const Quad& quad, const Image& image, Wrap wrapU, Wrap wrapV, float rgb[3]);
// Whether every texel of the bake lies within a few steps of the mean
// (rgb, 0 to 1): drawn as its colour, it looks the same.
bool nearlyUniform(const Baked& baked, const float rgb[3]);
// Per group of quads sharing one bake (its side lengths and the quads' area
// in all): whether it keeps its image within the house's budgets, the
// smallest areas giving theirs up first.
bool fewTexelsIn(int width, int height);
double quadArea(const Quad& quad);
struct BakeGroup {
    int width, height;
    double area;
};
std::vector<char> fitBudget(const std::vector<BakeGroup>& groups, const BakeLimits& limits);

// A textured quad that lost its image shows its mean colour instead, lit as
// the image was: COLOR = texturedDiffuse (map/drawing.h) x the mean texel.
struct FlatColour {
    float rgb[3];
};
// Every textured quad's bake, identical ones shared. Each new image is
// written into the folder as soon as it is made, so only one is held.
struct BakeSet {
    std::vector<int> quadImage;     // per quad: index into names, -1 for a coloured one
    std::vector<std::string> names; // per image: its file name in the folder
    int64_t bakedFaces = 0;
    std::vector<int> quadFlat; // per quad: index into flatColours, or -1
    std::vector<FlatColour> flatColours;
    int64_t sharedFaces = 0; // textured quads showing an image made for another
    int64_t flatSmall = 0;   // flattened: a few texels or nearly one colour
    int64_t flatBudget = 0;  // flattened: over the house's budget
    int64_t texels = 0;      // in all written images
};
// False with the reason on a failure, or with no reason when progress,
// called now and then, returns false.
bool bakeAll(const std::vector<Quad>& quads, const std::vector<Look>& looks,
             const std::vector<Image>& images, const BakeLimits& limits, const std::string& folder,
             BakeSet* set, bool (*progress)(double fraction), Diagnostic* problem);

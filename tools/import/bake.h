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

// The side of a bake covering `texels` source texels: the next power of two,
// at least 1 and at most maxSide.
int bakeSide(double texels, int maxSide);
// The colour that a quad shows at the corner coordinates (s, t) of the map,
// under GL's split of the quad, sampled from the source with its wrap modes.
void sampleQuad(const Quad& quad, const Image& image, Wrap wrapU, Wrap wrapV, double s, double t,
                uint8_t rgb[3]);
// The image that, stretched once over the quad, shows what its texture
// coordinates show; false when its buffer cannot be had.
bool bakeQuad(const Quad& quad, const Image& image, Wrap wrapU, Wrap wrapV, int maxSide,
              Baked* baked);

// Every textured quad's bake, identical ones shared. Each new image is
// written into the folder as soon as it is made, so only one is held.
struct BakeSet {
    std::vector<int> quadImage;     // per quad: index into names, -1 for a coloured one
    std::vector<std::string> names; // per image: its file name in the folder
    int64_t bakedFaces = 0;
};
// False with the reason on a failure, or with no reason when progress,
// called now and then, returns false.
bool bakeAll(const std::vector<Quad>& quads, const Model& model, int maxSide,
             const std::string& folder, BakeSet* set, bool (*progress)(double fraction),
             Diagnostic* problem);

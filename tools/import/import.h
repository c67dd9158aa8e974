// roomwalk-import: reads a model with Assimp and writes a Roomwalk map of it,
// baking each textured face's part of its image into a BMP of its own.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

struct FreeDeleter {
    void operator()(uint8_t* p) const { free(p); }
};
// Pixel buffers come from malloc (stb_image's too), so a size read from a
// file that cannot be met ends in a null pointer and a message, not a throw.
using Pixels = std::unique_ptr<uint8_t[], FreeDeleter>;

enum class Wrap { Repeat, Clamp, Mirror };

// A decoded source image: rows of red, green, blue bytes, top row first,
// no padding.
struct Image {
    int width = 0, height = 0;
    Pixels rgb;
    std::string name; // the file name as the model gives it, or "*N"
};

// What a face shows: a colour with a material, or an image through its
// texture coordinates.
struct Look {
    float color[3] = {0.8f, 0.8f, 0.8f};
    float specular[3] = {0.0f, 0.0f, 0.0f};
    float emission[3] = {0.0f, 0.0f, 0.0f};
    float shininess = 0.0f;
    int image = -1; // index into Model::images; -1 for a coloured face
    Wrap wrapU = Wrap::Repeat, wrapV = Wrap::Repeat;
};

// One triangle in map units, counter-clockwise seen from its front, with the
// texture coordinates of its corners (0, 0 is the image's bottom left).
struct Triangle {
    float corners[3][3];
    float uv[3][2];
    int look;
};

// The start line of the map: the eye in map units, pitch and yaw in degrees.
struct StartPose {
    float eye[3];
    float pitch, yaw;
};

struct ImportOptions {
    double scale = 1.0;
    bool zUp = false;
    bool hasStart = false;
    double start[5] = {0, 0, 0, 0, 0}; // --start: eye in model units, pitch, yaw
    bool force = false;
    int maxBakeSide = 1024;
    bool strict = false;          // refuse a model for a missing image or material file
    int64_t maxImages = 256;      // baked images in the whole house
    int64_t maxTexels = 16000000; // texels of all baked images together
    int64_t maxSurfaces = 20000;  // surfaces in the house; 0 for no limit
};

// What the map cannot hold, and the faces left out, for the summary.
struct ImportCounts {
    int64_t triangles = 0;  // read from the model, before anything is dropped
    int64_t zeroArea = 0;   // dropped: no area
    int64_t notFinite = 0;  // dropped: a coordinate that is not a finite number
    int64_t backCopies = 0; // added for double-sided materials
    int64_t lines = 0, points = 0;
    int lights = 0, animations = 0, transparent = 0;
    int64_t lostImage = 0; // faces shown in their material's colour: the image was missing
};

struct Model {
    std::vector<Triangle> triangles;
    std::vector<Look> looks;
    std::vector<Image> images;
    bool hasCamera = false;
    StartPose camera = {};
    ImportCounts counts;
};

// Reads the model through Assimp and decodes its images; false after a
// message naming the file.
bool readModel(const char* path, const ImportOptions& options, Model* model);
// The same for a model held in memory, its format named by an extension;
// files it refers to are not found.
bool readModelFromMemory(const uint8_t* bytes, size_t size, const char* formatHint,
                         const ImportOptions& options, Model* model);
// Where --start puts the eye, from model units to the map's.
StartPose startFromOptions(const ImportOptions& options);
// Called with the share of Assimp's read done, from 0 to 1; returning false
// cancels the read.
void setReadProgress(bool (*report)(double fraction));
// Reads an image from a file, or from bytes held in the model when size > 0;
// false with the reason in why.
bool decodeImage(const char* modelPath, const char* name, const uint8_t* bytes, size_t size,
                 Image* image, std::string* why);
// The file of an image the model names: as written, from the model's folder,
// without a drive letter and leading folders, then by its file name in any
// letter case in the model's folder and the folders below it. Empty when
// none is found, with where it was looked for in where.
std::string findImage(const char* modelPath, const std::string& name, std::string* where);
// The model's folder with its closing slash, or empty for the current one.
std::string folderOfModel(const char* modelPath);

// Adds one triangle made of map-unit corners, dropping (and counting) one
// with a corner that is not a finite float or with no area; a double-sided
// face gets its back as a second triangle.
void addTriangle(Model* model, const double corners[3][3], const float uv[3][2], int look,
                 bool doubleSided);

// A surface of the map before it is written: four corners in drawing order.
// GL draws it as the triangles (0, 1, 2) and (0, 2, 3); a quad made of one
// triangle repeats corner 2 as corner 3.
struct Quad {
    float corners[4][3];
    float uv[4][2];
    int look;
};

// Pairs adjacent coplanar triangles of one look whose texture coordinates
// continue across their shared edge into convex quads; the rest become a
// quad each.
std::vector<Quad> mergeTriangles(const std::vector<Triangle>& triangles,
                                 const std::vector<Look>& looks);

// What the surface budget did to a model, for the summary.
struct SimplifyCounts {
    int64_t trianglesBefore = 0, surfacesBefore = 0;
    bool simplified = false;
};
// The model's quads, at most maxSurfaces of them (0: no limit) when the
// simplifier can get there: a model over the budget is simplified where it
// is densest, keeping the borders of its pieces, its texture seams and its
// looks, and merged again. A model within it is merged as it is.
std::vector<Quad> mergeWithinBudget(Model* model, int64_t maxSurfaces, SimplifyCounts* counts);

// A baked image: rows of red, green, blue bytes, bottom row first, each row
// padded to 4 bytes, as a 24-bit BMP stores them.
struct Baked {
    int width = 0, height = 0;
    Pixels rows;
};

// What baking may take. The density is what roomwalk shows of a surface at
// arm's length (see budget.cpp); the budgets are the whole house's.
double armsLengthDensity();
struct BakeLimits {
    int maxSide = 1024;
    double texelsPerUnit = armsLengthDensity();
    int64_t maxImages = 256;
    int64_t maxTexels = 16000000;
};
BakeLimits bakeLimits(const ImportOptions& options);

int64_t bakedRowSize(int width);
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

// Every textured quad's bake, identical ones shared. Each new image is
// written into the folder as soon as it is made, so only one is held.
// Returns false on a failure (with a message) or when progress, called now
// and then, returns false.
// A textured quad that lost its image shows its mean colour instead, lit as
// the image was: COLOR = 0.8 x the mean texel (see budget.cpp).
struct FlatColour {
    float rgb[3];
};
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
bool bakeAll(const std::vector<Quad>& quads, const Model& model, const BakeLimits& limits,
             const std::string& folder, BakeSet* set, bool (*progress)(double fraction));

// Start pose: outside the model's bounds, in front of it (towards +z), the
// eye 1.7 above its lowest point, looking at its middle.
StartPose defaultStart(const std::vector<Quad>& quads);

bool writeBmp(const char* path, const Baked& baked);
bool writeMap(const char* path, const char* modelPath, const StartPose& start,
              const std::vector<Quad>& quads, const std::vector<Look>& looks, const BakeSet& set);

// The whole program: 0 done, 2 on any error, with nothing left behind.
int runImport(int argc, char** argv);

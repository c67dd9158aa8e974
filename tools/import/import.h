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
};

// What the map cannot hold, and the faces left out, for the summary.
struct ImportCounts {
    int64_t triangles = 0;  // read from the model, before anything is dropped
    int64_t zeroArea = 0;   // dropped: no area
    int64_t notFinite = 0;  // dropped: a coordinate that is not a finite number
    int64_t backCopies = 0; // added for double-sided materials
    int64_t lines = 0, points = 0;
    int lights = 0, animations = 0, transparent = 0;
};

struct Model {
    std::vector<Triangle> triangles;
    std::vector<Look> looks;
    std::vector<Image> images;
    bool hasCamera = false;
    StartPose camera = {};
    ImportCounts counts;
};

// The post-processing every read asks of Assimp.
extern const unsigned assimpSteps;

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
// Reads an image from a file, or from bytes held in the model when size > 0.
bool decodeImage(const char* modelPath, const char* name, const uint8_t* bytes, size_t size,
                 Image* image);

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

// A baked image: rows of red, green, blue bytes, bottom row first, each row
// padded to 4 bytes, as a 24-bit BMP stores them.
struct Baked {
    int width = 0, height = 0;
    Pixels rows;
};

int64_t bakedRowSize(int width);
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
// Returns false on a failure (with a message) or when progress, called now
// and then, returns false.
struct BakeSet {
    std::vector<int> quadImage;     // per quad: index into names, -1 for a coloured one
    std::vector<std::string> names; // per image: its file name in the folder
    int64_t bakedFaces = 0;
};
bool bakeAll(const std::vector<Quad>& quads, const Model& model, int maxSide,
             const std::string& folder, BakeSet* set, bool (*progress)(double fraction));

// Start pose: outside the model's bounds, in front of it (towards +z), the
// eye 1.7 above its lowest point, looking at its middle.
StartPose defaultStart(const std::vector<Quad>& quads);

bool writeBmp(const char* path, const Baked& baked);
bool writeMap(const char* path, const char* modelPath, const StartPose& start,
              const std::vector<Quad>& quads, const std::vector<Look>& looks, const BakeSet& set);

// Removes a file or a folder with everything in it.
void removeTree(const std::string& path);
// True when something is at path, a dangling link included.
bool pathExists(const std::string& path);

// The whole program: 0 done, 2 on any error, with nothing left behind.
int runImport(int argc, char** argv);

// roomwalk-import's reading side: a model read through Assimp becomes
// triangles in map units, the looks they show and the decoded images.
#pragma once

#include "report.h"
#include "start_pose.h"

#include <cstdint>
#include <cstdio>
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
    // The colour the material shows in ambient light, where it names one of
    // its own; negative: its colour. Only lights a model was made under use
    // it: the map's materials take a share of the colour. (No flag beside
    // it: looks are told apart by their bytes, and a flag would leave
    // padding in them.)
    float ambient[3] = {-1.0f, -1.0f, -1.0f};
    int image = -1; // index into Model::images; -1 for a coloured face
    Wrap wrapU = Wrap::Repeat, wrapV = Wrap::Repeat;
};

// One triangle in map units, counter-clockwise seen from its front, with the
// texture coordinates of its corners (0, 0 is the image's bottom left).
struct Triangle {
    float corners[3][3];
    float uv[3][2];
    int look;
    // The back of a double-sided face: the same corners, turned. Front and
    // back are kept apart when simplifying, or the two would close a leaf
    // into a solid with no border that collapses to nothing.
    bool back = false;
};

// A unit of length a model may be in.
struct LengthUnit {
    const char* symbol; // as --units takes it
    const char* name;   // as the summary says it
    double metres;
};

struct ImportOptions {
    bool hasScale = false;             // --scale, over any unit
    double scale = 1.0;                // metres per model unit
    const LengthUnit* units = nullptr; // --units, over the file's or the guess
    bool zUp = false;
    bool hasStart = false;
    double start[5] = {0, 0, 0, 0, 0}; // --start: eye in model units, pitch, yaw
    bool force = false;
    bool keepGlass = false; // draw glass opaque instead of leaving it out
    // Refuse a model Assimp reads only in part, or whose images or material
    // file cannot be had.
    bool strict = false;
    int maxBakeSide = 1024;
    int64_t maxImages = 256;      // baked images in the whole house
    int64_t maxTexels = 16000000; // texels of all baked images together
    int64_t maxSurfaces = 20000;  // surfaces in the house; 0 for no limit
    std::string viewpoint;        // a home's named viewpoint to start at
    bool allLevels = false;       // a home's levels the design does not draw too
    // A look of its own for each material, named in Model::lookNames, so
    // that a home can set the look of one material by its name.
    bool nameLooks = false;
    // Meshes whose names begin so are glass unless their material says how
    // clear they are: a home's window panes, which its designer draws half
    // see-through whatever their material.
    std::string paneNames;
};

// Opacity under which a material is glass: mostly see-through, as
// windows are, which the map can only draw opaque.
constexpr float glassOpacity = 0.5f;

// What the map cannot hold, and the faces left out, for the summary.
struct ImportCounts {
    int64_t triangles = 0;  // read from the model, before anything is dropped
    int64_t zeroArea = 0;   // dropped: no area
    int64_t notFinite = 0;  // dropped: a coordinate that is not a finite number
    int64_t backCopies = 0; // added for double-sided materials
    int64_t lines = 0, points = 0;
    int lights = 0, animations = 0, transparent = 0;
    int64_t glass = 0;     // faces of mostly transparent materials, left out
    int64_t lostImage = 0; // faces shown in their material's colour: the image was missing
};

// How the program a model was made in lights it, when that is known: an
// ambient light and lights from fixed directions. The import answers them
// with the walk's own lights, so that the model shows as it was seen.
struct ModelLights {
    static const int most = 8;
    int count = 0; // directional lights; none: the model brings no lighting
    float ambient[3] = {0.0f, 0.0f, 0.0f};
    float towards[most][3]; // the direction towards each light
    float rgb[most][3];
};

struct Model {
    std::vector<Triangle> triangles;
    std::vector<Look> looks;
    std::vector<std::string> lookNames; // with nameLooks: each look's material
    std::vector<Image> images;
    bool hasCamera = false;
    StartPose camera = {};
    ImportCounts counts;
    std::vector<std::string> partial; // Assimp's words on what it read only in part
    // An image or material file that could not be had, and what its faces
    // show instead: a warning each, or a refusal with --strict.
    std::vector<std::string> missing;
    std::vector<std::string> notes; // what the read before Assimp left out
    // The model's size: metres per unit of its file (for --start), whether
    // its file states no unit so that its triangles and camera are still in
    // its own units until decideUnits, and the summary's line on its unit.
    double metresPerUnit = 1.0;
    bool unitless = false;
    std::string unitNote;
    // A home's overview shows its rooms from above: what lies above this
    // height (the lowest level's ceiling) is cut away there.
    bool hasOverviewCut = false;
    double overviewCut = 0;
    ModelLights lights;
};

// Reads the model through Assimp and decodes its images; false with what
// went wrong, naming the model.
bool readModel(const char* path, const ImportOptions& options, Model* model, Diagnostic* problem);
// The same for a model held in memory, its format named by an extension;
// files it refers to are not found.
bool readModelFromMemory(const uint8_t* bytes, size_t size, const char* formatHint,
                         const ImportOptions& options, Model* model, Diagnostic* problem);
// Assimp's read of the bytes alone, with the steps readModel asks of it and
// nothing of ours after: the fuzz target runs it in a child to see whether
// Assimp itself survives an input.
void assimpReadFromMemory(const uint8_t* bytes, size_t size, const char* formatHint);

// Called with the share of Assimp's read done, from 0 to 1; returning false
// cancels the read.
void setReadProgress(bool (*report)(double fraction));

// The pixels of an image in any format stb_image reads, or WebP, as red,
// green, blue rows from malloc; null with the decoder's reason.
uint8_t* decodePixels(const uint8_t* bytes, size_t size, int* width, int* height,
                      const char** reason);
// The file of an image the model names: as written, from the model's folder,
// without a drive letter and leading folders, then by its file name in any
// letter case in the model's folder and the folders below it. Empty when
// none is found, with where it was looked for in where.
std::string findImage(const char* modelPath, const std::string& name, std::string* where);

// Adds one triangle made of map-unit corners, dropping (and counting) one
// with a corner that is not a finite float or with no area; a double-sided
// face gets its back as a second triangle.
void addTriangle(Model* model, const double corners[3][3], const float uv[3][2], int look,
                 bool doubleSided);

// The unit --units names (m, cm, mm, in, ft), or null.
const LengthUnit* unitNamed(const char* text);
// The unit of a model whose file states none, from its size in its own
// units along x, y and z, and the summary's words on why.
struct UnitChoice {
    LengthUnit unit;
    std::string reason;
};
UnitChoice unitFromSize(const double size[3]);
// The model's triangles and camera scaled by factor, as floats.
void scaleModel(Model* model, double factor);
// The models of no stated unit, measured together since they share their
// coordinates, and scaled to metres.
void decideUnits(std::vector<Model>* parts);

struct Matrix {
    double m[4][4];
};
// A model's axes to the map's: Y up (turned about X when the model is Z-up),
// scaled by metres per model unit.
Matrix modelToMap(double scale, bool zUp);

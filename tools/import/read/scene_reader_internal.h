// Private to read/: the reading of one Assimp scene, shared by the files
// that do its parts: read_model.cpp (Assimp's read and the order of the
// steps), scene_nodes.cpp (the node walk and the geometry), materials.cpp
// (the looks), images.cpp and image_decode.cpp (finding and decoding the
// images) and units.cpp (the model's unit). The stages after read/ see
// model.h only.
#pragma once

#include "model.h"

#include <assimp/scene.h>
#include <map>
#include <string>
#include <vector>

// What the reader keeps per material of the scene.
struct MaterialInfo {
    Look look;
    bool doubleSided = false;
    bool transparent = false;
    bool glass = false; // mostly transparent: left out unless --keep-glass
    unsigned uvChannel = 0;
    std::string imageName; // empty when untextured
    bool used = false;
};

MaterialInfo materialInfo(const aiMaterial* material);
// A colour channel within 0 to 1; what is not a number is black.
float clamp01(float v);

struct SceneReader {
    const char* path;
    const aiScene* scene;
    Matrix toMap;
    Model* model;
    bool filesAllowed;     // false for a model read from memory
    bool strict;           // an image that cannot be had refuses the model
    bool keepGlass;        // --keep-glass: glass is drawn opaque, not left out
    bool nameLooks;        // a look per material, named
    std::string paneNames; // ImportOptions::paneNames
    std::vector<MaterialInfo> materials;
    std::vector<int> materialLook; // per material: its look, once its image is known
    std::map<std::string, int> imageIndex;
    std::map<std::string, int> knownLooks;
    Diagnostic problem; // why the read stopped
};

// The index of a look in the model, shared by every face that shows it.
int lookIndex(SceneReader* reader, const Look& look);
// The look of material i, its image decoded on first use; -1 when the
// image cannot be had under --strict (reader->problem says why).
int materialLookIndex(SceneReader* reader, unsigned material);
// The index of the named image in the model, decoded on first use; -1 when
// it cannot be had: its faces show their material's colour after a warning
// in model->missing, or under --strict reader->problem says why.
int imageFor(SceneReader* reader, const std::string& name);

// Every mesh of every node, placed by the node transforms; false when the
// read must stop (reader->problem says why).
bool readNodes(SceneReader* reader);
// The pose of the scene's first camera in map units; false when it has no
// usable place.
bool cameraPose(const aiScene* scene, const Matrix& toMap, StartPose* pose);

uint8_t* decodePixelFile(FILE* file, int* width, int* height, const char** reason);
// Reads an image from a file beside the model, or from bytes held in the
// model when size > 0; false with the reason.
bool decodeImage(const char* modelPath, const char* name, const uint8_t* bytes, size_t size,
                 Image* image, Diagnostic* problem);

// How a model read from path (or bytes, of the format formatHint) comes
// to the map: metres per file unit, and the scale to apply to what Assimp
// made of it, which has applied some units itself; fbxUnitScale is the FBX
// scene's UnitScaleFactor, 0 when it has none.
struct ModelUnit {
    double metresPerUnit = 1.0, scale = 1.0;
    bool undecided = false; // no unit stated or given: decideUnits measures it
    std::string note;       // the summary's line, empty for plain metres
};
ModelUnit modelUnit(const ImportOptions& options, const char* path, const uint8_t* bytes,
                    size_t size, const char* formatHint, double fbxUnitScale);

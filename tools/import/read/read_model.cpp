// The reading side's entry: Assimp reads the file, the scene is checked,
// then its materials, nodes and camera are taken in turn. Everything a file
// says is checked before it is used, since this is the part that sees
// hostile files.
#include "prepare_model.h"
#include "scene_reader_internal.h"

#include <algorithm>
#include <assimp/DefaultLogger.hpp>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/postprocess.h>
#include <cstring>

namespace {

// Assimp reads on past these and hands back what is left: the faces it
// could make, the materials it found. That is still worth walking, so each
// becomes a warning in Assimp's own words; --strict refuses the file.
const char* const partialSigns[] = {
    "dropped",             // glTF: indices out of range, vertex counts cut short
    "Ignoring empty face", // OBJ: an "f" line without corners
};
// Missing parts a viewer shows the model without, with a warning, as it
// does for a missing image; --strict refuses the model for them.
const char* const missingSigns[] = {
    "Unable to locate material file", // OBJ: the .mtl named by mtllib is not there
};

// Enough to say what went wrong; a file can repeat its damage without end.
const size_t maxPartialMessages = 10;

// The reader's words after Assimp's prefix ("Error, T0: "), without the
// line end.
std::string readerWords(const char* message) {
    const char* start = strstr(message, "T0: ");
    std::string text = start ? start + 4 : message;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// Adds the message's words to *found when it bears one of the signs.
template <size_t count>
void keepIfSigned(const char* message, const char* const (&signs)[count],
                  std::vector<std::string>* found) {
    if (!found || found->size() >= maxPartialMessages) {
        return;
    }
    for (const char* sign : signs) {
        if (strstr(message, sign)) {
            std::string text = readerWords(message);
            if (std::find(found->begin(), found->end(), text) == found->end()) {
                found->push_back(text);
            }
            return;
        }
    }
}

// One stream for the process: Assimp's logger is global and owns its streams.
class PartialStream : public Assimp::LogStream {
  public:
    void write(const char* message) override {
        keepIfSigned(message, partialSigns, found);
        keepIfSigned(message, missingSigns, missing);
    }
    std::vector<std::string>* found = nullptr;
    std::vector<std::string>* missing = nullptr;
};

PartialStream* partialStream() {
    static PartialStream* stream = nullptr;
    if (!stream) {
        Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
        stream = new PartialStream;
        Assimp::DefaultLogger::get()->attachStream(stream,
                                                   Assimp::Logger::Warn | Assimp::Logger::Err);
    }
    return stream;
}

bool (*readProgress)(double) = nullptr;

class ReadProgress : public Assimp::ProgressHandler {
  public:
    explicit ReadProgress(bool (*report)(double)) : report(report) {}
    // False cancels the read.
    bool Update(float percentage) override {
        return !report || report(percentage < 0.0f ? 0.0 : percentage);
    }
    bool (*report)(double);
};

// Assimp's OBJ reader flags a mesh by the sizes of its polygons yet keeps
// an "f" line of one or two corners as a point or a line, which Assimp's
// own check then refuses with the whole file. The flags are set again from
// the faces, so that the check judges everything else.
void flagPrimitiveTypes(const aiScene* scene) {
    for (unsigned i = 0; scene->mMeshes && i < scene->mNumMeshes; i++) {
        // Assimp hands out its scene as const, but it is the importer's own
        // memory and its steps change it in place.
        aiMesh* mesh = const_cast<aiMesh*>(scene->mMeshes[i]);
        if (!mesh || !mesh->mFaces) {
            continue;
        }
        unsigned types = 0;
        for (unsigned f = 0; f < mesh->mNumFaces; f++) {
            unsigned corners = mesh->mFaces[f].mNumIndices;
            types |= corners == 1   ? aiPrimitiveType_POINT
                     : corners == 2 ? aiPrimitiveType_LINE
                     : corners == 3 ? aiPrimitiveType_TRIANGLE
                     : corners > 3  ? aiPrimitiveType_POLYGON
                                    : 0;
        }
        mesh->mPrimitiveTypes = types;
    }
}

// The file at path, or the bytes when there are some (the fuzz target's
// way in, with the format named by formatHint, an extension). What
// Assimp's log says of a read in part goes to *partial, of a file it could
// not find to *missing.
const aiScene* importScene(Assimp::Importer* importer, const char* path, const uint8_t* bytes,
                           size_t size, const char* formatHint, std::vector<std::string>* partial,
                           std::vector<std::string>* missing) {
    PartialStream* stream = partialStream();
    stream->found = partial;
    stream->missing = missing;
    importer->SetProgressHandler(new ReadProgress(readProgress));
    const aiScene* scene = bytes ? importer->ReadFileFromMemory(bytes, size, 0, formatHint)
                                 : importer->ReadFile(path, 0);
    if (scene) {
        flagPrimitiveTypes(scene);
        // Checked before any step works on it; lines and points are counted
        // and left out, and Assimp keeps them apart.
        scene = importer->ApplyPostProcessing(aiProcess_ValidateDataStructure);
    }
    if (scene) {
        // An image projected onto a mesh (spherical, cylindrical, box or
        // planar, as LightWave maps them) has no texture coordinates of its
        // own: without them made, every face would show one texel.
        scene = importer->ApplyPostProcessing(aiProcess_Triangulate | aiProcess_SortByPType |
                                              aiProcess_GenUVCoords);
    }
    stream->found = nullptr;
    stream->missing = nullptr;
    return scene;
}

bool noFaces(const char* path, Diagnostic* problem) {
    *problem = errorIn(path, "the model has no faces to walk");
    return false;
}

bool sceneUsable(const char* path, const aiScene* scene, const Assimp::Importer& importer,
                 const std::vector<std::string>& partial, const std::vector<std::string>& missing,
                 bool strict, Diagnostic* problem) {
    // Assimp's check of the scene is what refuses a file of vertices only.
    if (!scene && strstr(importer.GetErrorString(), "mNumMeshes is 0")) {
        return noFaces(path, problem);
    }
    if (!scene) {
        *problem = errorIn(path, "cannot read the model: %s", importer.GetErrorString());
        return false;
    }
    if (strict && !missing.empty()) {
        *problem = errorIn(path, "%s", missing[0].c_str());
        return false;
    }
    if (strict && !partial.empty()) {
        *problem =
            errorIn(path, "refused, the model is damaged or incomplete: %s", partial[0].c_str());
        return false;
    }
    if (!scene->mRootNode || !scene->mMeshes || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        return noFaces(path, problem);
    }
    return true;
}

void readMaterials(SceneReader* reader) {
    const aiScene* scene = reader->scene;
    for (unsigned i = 0; scene->mMaterials && i < scene->mNumMaterials; i++) {
        reader->materials.push_back(scene->mMaterials[i] ? materialInfo(scene->mMaterials[i])
                                                         : MaterialInfo());
    }
    reader->materialLook.assign(reader->materials.size(), -1);
}

// Whether every mesh with faces shows glass.
bool allGlass(const SceneReader& reader) {
    bool any = false;
    for (unsigned i = 0; i < reader.scene->mNumMeshes; i++) {
        const aiMesh* mesh = reader.scene->mMeshes[i];
        if (!mesh || mesh->mNumFaces == 0 || mesh->mMaterialIndex >= reader.materials.size()) {
            continue;
        }
        if (!reader.materials[mesh->mMaterialIndex].glass) {
            return false;
        }
        any = true;
    }
    return any;
}

// Room for every face once, so the list is not copied as it grows.
void reserveFaces(const aiScene* scene, Model* model) {
    size_t faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; i++) {
        faces += scene->mMeshes[i] ? scene->mMeshes[i]->mNumFaces : 0;
    }
    model->triangles.reserve(faces);
}

// What the map cannot hold, counted for the notes; and the camera.
void readTheRest(const SceneReader& reader) {
    const aiScene* scene = reader.scene;
    Model* model = reader.model;
    for (const MaterialInfo& material : reader.materials) {
        model->counts.transparent +=
            material.used && material.transparent && !(material.glass && !reader.keepGlass);
    }
    model->counts.lights = (int)scene->mNumLights;
    model->counts.animations = (int)scene->mNumAnimations;
    if (scene->mNumCameras > 0 && scene->mCameras) {
        model->hasCamera = cameraPose(scene, reader.toMap, &model->camera);
    }
}

// FBX's unit scale (centimetres per unit), which Assimp reports and does
// not apply; 0 when the scene has none.
double fbxUnitScale(const aiScene* scene) {
    double value = 0.0;
    float single = 0.0f;
    if (!scene->mMetaData) {
        return 0.0;
    }
    if (scene->mMetaData->Get("UnitScaleFactor", value)) {
        return value;
    }
    return scene->mMetaData->Get("UnitScaleFactor", single) ? single : 0.0;
}

// The scale from what Assimp made to the map, and the model's unit.
Matrix unitToMap(const ImportOptions& options, const ModelUnit& unit, Model* model) {
    model->metresPerUnit = unit.metresPerUnit;
    model->unitless = unit.undecided;
    model->unitNote = unit.note;
    return modelToMap(unit.scale, options.zUp);
}

bool readWith(const char* path, const uint8_t* bytes, size_t size, const char* formatHint,
              const ImportOptions& options, Model* model, Diagnostic* problem) {
    // Declared before the importer, which reads from it until it is gone.
    PreparedModel prepared;
    if (!bytes && !prepareModel(path, &prepared)) {
        *problem = errorIn(path, "%s", prepared.error.c_str());
        return false;
    }
    model->notes = prepared.notes;
    Assimp::Importer importer;
    importer.SetIOHandler(newOverlayFileSystem(&prepared.files));
    std::vector<std::string> partial, missing;
    const char* readPath = bytes ? path : prepared.readPath.c_str();
    const aiScene* scene =
        importScene(&importer, readPath, bytes, size, formatHint, &partial, &missing);
    if (!sceneUsable(path, scene, importer, partial, missing, options.strict, problem)) {
        return false;
    }
    model->partial = partial;
    for (const std::string& words : missing) {
        model->missing.push_back(words + "; its faces take the default material");
    }
    SceneReader reader;
    reader.path = path;
    reader.scene = scene;
    reader.toMap = unitToMap(
        options, modelUnit(options, path, bytes, size, formatHint, fbxUnitScale(scene)), model);
    reader.model = model;
    reader.filesAllowed = bytes == nullptr;
    reader.strict = options.strict;
    reader.keepGlass = options.keepGlass;
    reader.nameLooks = options.nameLooks;
    reader.paneNames = options.paneNames;
    readMaterials(&reader);
    if (!reader.keepGlass && allGlass(reader)) {
        reader.keepGlass = true;
        model->notes.push_back("every face is glass (mostly transparent): drawn opaque, since "
                               "leaving glass out would leave nothing");
    }
    reserveFaces(scene, model);
    if (!readNodes(&reader)) {
        *problem = reader.problem;
        return false;
    }
    readTheRest(reader);
    if (model->triangles.empty()) {
        return noFaces(path, problem);
    }
    return true;
}

} // namespace

void setReadProgress(bool (*report)(double)) {
    readProgress = report;
}

bool readModel(const char* path, const ImportOptions& options, Model* model, Diagnostic* problem) {
    return readWith(path, nullptr, 0, nullptr, options, model, problem);
}

bool readModelFromMemory(const uint8_t* bytes, size_t size, const char* formatHint,
                         const ImportOptions& options, Model* model, Diagnostic* problem) {
    return readWith("(memory)", bytes, size, formatHint, options, model, problem);
}

void assimpReadFromMemory(const uint8_t* bytes, size_t size, const char* formatHint) {
    Assimp::Importer importer;
    std::vector<std::string> partial, missing;
    importScene(&importer, nullptr, bytes, size, formatHint, &partial, &missing);
}

// The reading side's entry: Assimp reads the file, the scene is checked,
// then its materials, nodes and camera are taken in turn. Everything a file
// says is checked before it is used, since this is the part that sees
// hostile files.
#include "scene_reader.h"

#include <assimp/DefaultLogger.hpp>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/postprocess.h>
#include <cstring>

namespace {

// Assimp reads on past these and hands back what is left. A walk through a
// model with faces missing or its materials gone looks broken for no reason
// the user can see, so such a file is refused with Assimp's own words.
const char* const damageSigns[] = {
    "dropped",                        // glTF: indices out of range, vertex counts cut short
    "Ignoring empty face",            // OBJ: an "f" line without corners
    "Unable to locate material file", // OBJ: the .mtl named by mtllib is not there
};

// One stream for the process: Assimp's logger is global and owns its streams.
class DamageStream : public Assimp::LogStream {
  public:
    void write(const char* message) override {
        if (!found || !found->empty()) {
            return;
        }
        for (const char* sign : damageSigns) {
            if (strstr(message, sign)) {
                // Assimp prefixes "Error, T0: "; the reader's words follow.
                const char* text = strstr(message, "T0: ");
                *found = text ? text + 4 : message;
                while (!found->empty() && (found->back() == '\n' || found->back() == '\r')) {
                    found->pop_back();
                }
                return;
            }
        }
    }
    std::string* found = nullptr;
};

DamageStream* damageStream() {
    static DamageStream* stream = nullptr;
    if (!stream) {
        Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
        stream = new DamageStream;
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

// The file at path, or the bytes when there are some (the fuzz target's
// way in, with the format named by formatHint, an extension). What
// Assimp's log says of damage goes to *damage.
const aiScene* importScene(Assimp::Importer* importer, const char* path, const uint8_t* bytes,
                           size_t size, const char* formatHint, std::string* damage) {
    DamageStream* stream = damageStream();
    stream->found = damage;
    importer->SetProgressHandler(new ReadProgress(readProgress));
    // Lines and points are counted and left out; Assimp keeps them apart.
    const unsigned steps =
        aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure;
    const aiScene* scene = bytes ? importer->ReadFileFromMemory(bytes, size, steps, formatHint)
                                 : importer->ReadFile(path, steps);
    stream->found = nullptr;
    return scene;
}

bool noFaces(const char* path, Diagnostic* problem) {
    *problem = errorIn(path, "the model has no faces to walk");
    return false;
}

bool sceneUsable(const char* path, const aiScene* scene, const Assimp::Importer& importer,
                 const std::string& damage, Diagnostic* problem) {
    // Assimp's check of the scene is what refuses a file of vertices only.
    if (!scene && strstr(importer.GetErrorString(), "mNumMeshes is 0")) {
        return noFaces(path, problem);
    }
    if (!scene) {
        *problem = errorIn(path, "cannot read the model: %s", importer.GetErrorString());
        return false;
    }
    if (!damage.empty()) {
        *problem = errorIn(path, "refused, the model is damaged or incomplete: %s", damage.c_str());
        return false;
    }
    if (!scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        return noFaces(path, problem);
    }
    return true;
}

void readMaterials(SceneReader* reader) {
    const aiScene* scene = reader->scene;
    for (unsigned i = 0; i < scene->mNumMaterials; i++) {
        reader->materials.push_back(scene->mMaterials[i] ? materialInfo(scene->mMaterials[i])
                                                         : MaterialInfo());
    }
    reader->materialLook.assign(reader->materials.size(), -1);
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
        model->counts.transparent += material.used && material.transparent;
    }
    model->counts.lights = (int)scene->mNumLights;
    model->counts.animations = (int)scene->mNumAnimations;
    if (scene->mNumCameras > 0 && scene->mCameras) {
        model->hasCamera = cameraPose(scene, reader.toMap, &model->camera);
    }
}

bool readWith(const char* path, const uint8_t* bytes, size_t size, const char* formatHint,
              const ImportOptions& options, Model* model, Diagnostic* problem) {
    Assimp::Importer importer;
    std::string damage;
    const aiScene* scene = importScene(&importer, path, bytes, size, formatHint, &damage);
    if (!sceneUsable(path, scene, importer, damage, problem)) {
        return false;
    }
    SceneReader reader;
    reader.path = path;
    reader.scene = scene;
    reader.toMap = modelToMap(options);
    reader.model = model;
    reader.filesAllowed = bytes == nullptr;
    readMaterials(&reader);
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

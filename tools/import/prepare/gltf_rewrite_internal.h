// Private to prepare/: what the files of the glTF rewrite (gltf_*.cpp)
// share: the document being edited, the
// buffers it reads from and the plan of the new binary chunk. Every number
// comes from the file, so each one is checked where it is read.
#pragma once

#include "prepare_model.h"

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

// glTF's componentType of 32-bit floats, what Assimp 5.2 reads attributes as.
const int floatType = 5126;

struct Bytes {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
};

// A buffer view's place in the new binary chunk, and where its bytes come
// from: a slice of a buffer, meshopt-compressed data to decode, or nothing
// yet for the views of accessors written anew.
struct ViewPlan {
    uint64_t offset = 0, length = 0, stride = 0; // stride 0: tightly packed
    Bytes source;
    bool meshopt = false;
    uint64_t count = 0, elementSize = 0; // meshopt: elements and their size
    std::string mode, filter;
};

// Where an accessor's elements are in the new binary chunk.
struct AccessorLayout {
    uint64_t count = 0;
    int components = 0, componentType = 0;
    bool normalized = false;
    bool hasData = false; // without a buffer view the elements are zeros
    uint64_t start = 0, stride = 0;
    uint64_t sparseCount = 0;
    int sparseIndexType = 0;
    uint64_t sparseIndices = 0, sparseValues = 0;
    std::string name; // "accessor N", for messages
};

// An accessor written anew as floats from another accessor's elements, with
// a texture transform applied when there is one.
struct FloatAccessorPlan {
    AccessorLayout from;
    uint64_t offset = 0;
    bool transform = false;
    double matrix[2][3] = {{1, 0, 0}, {0, 1, 0}};
};

struct GltfWork {
    const GltfSource* source = nullptr;
    Json doc;
    Bytes binChunk;                          // a .glb file's own binary chunk
    std::vector<std::vector<uint8_t>> owned; // buffers read from files or data URIs
    std::vector<Bytes> buffers;              // per buffer, once read
    std::vector<bool> bufferRead;
    uint64_t inputBytes = 0; // the file and every buffer read for it
    uint64_t budget = 0;     // for the new binary chunk
    std::vector<ViewPlan> views;
    std::vector<FloatAccessorPlan> floats;
    uint64_t binSize = 0;
    uint8_t* bin = nullptr; // the new binary chunk, once allocated
    std::string error;
};

// Checked access to the document. The const forms never throw: a member of
// something that is no object is simply not there.
const Json* member(const Json* object, const char* key);
const Json* element(const Json& doc, const char* array, uint64_t index);
uint64_t arraySize(const Json& doc, const char* array);
const Json* extension(const Json* object, const char* name);
// The whole number object[key] from 0 to max, or fallback when it is absent;
// false with work->error when it is not such a number, or absent while
// fallback is `required`.
const uint64_t required = UINT64_MAX;
bool readIndex(GltfWork* work, const Json& object, const char* key, uint64_t max, uint64_t fallback,
               uint64_t* value, const std::string& what);
bool fail(GltfWork* work, const std::string& why);
// Room for `length` bytes at the end of the new binary chunk, kept within
// the budget; its offset in *offset.
bool placeInBin(GltfWork* work, uint64_t length, uint64_t* offset);

// gltf_buffers.cpp
bool readBuffers(GltfWork* work);
bool planViews(GltfWork* work);
bool fillViews(GltfWork* work);

// gltf_accessors.cpp
bool planAccessors(GltfWork* work);
bool fillAccessors(GltfWork* work);
bool hasMisreadAttributes(const Json& doc);
// Where an accessor's elements lie in the new binary chunk, checked
// against its buffer view.
bool accessorLayout(GltfWork* work, uint64_t index, AccessorLayout* layout);
// A new tightly packed view, for a new float accessor; its offset and index.
bool addView(GltfWork* work, uint64_t length, uint64_t* offset, uint64_t* index);

// gltf_transform.cpp, after planAccessors: a texture transform bakes into
// the coordinates the accessors' plans convert, through accessorLayout and
// addView, which never call back.
bool planTransforms(GltfWork* work);

// Every primitive of every mesh that is an object.
template <typename Doc, typename Visit> void eachPrimitive(Doc& doc, Visit visit) {
    auto meshes = doc.find("meshes");
    if (meshes == doc.end() || !meshes->is_array()) {
        return;
    }
    for (auto& mesh : *meshes) {
        auto primitives = mesh.find("primitives"); // end() when mesh is no object
        if (primitives == mesh.end() || !primitives->is_array()) {
            continue;
        }
        for (auto& primitive : *primitives) {
            if (primitive.is_object()) {
                visit(primitive);
            }
        }
    }
}

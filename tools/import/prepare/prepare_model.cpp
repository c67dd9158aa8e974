// Decides what Assimp reads for a model: the file as it is, or what is
// unpacked or rewritten from it in memory.
#include "prepare_model.h"
#include "files.h"

#include <new>
#include <strings.h>

namespace {

// The largest glTF file looked into; a larger one goes to Assimp as it is.
const uint64_t largestGltf = 2ull << 30;

bool hasExtension(const std::string& path, const char* extension) {
    size_t dot = path.find_last_of("./");
    return dot != std::string::npos && path[dot] == '.' &&
           strcasecmp(path.c_str() + dot + 1, extension) == 0;
}

bool readWhole(const std::string& path, std::vector<uint8_t>* bytes) {
    int64_t size = plainFileSize(path);
    return size >= 0 && (uint64_t)size <= largestGltf && readFileStart(path, (uint64_t)size, bytes);
}

// The made file sits beside the model, so that what it names relative to
// the model's folder is still found.
void serve(const std::string& path, std::vector<uint8_t>* bytes, PreparedModel* prepared) {
    prepared->files.push_back({path, {}});
    prepared->files.back().bytes.swap(*bytes);
    prepared->readPath = path;
}

bool prepareIfcZip(const std::string& path, PreparedModel* prepared) {
    std::vector<uint8_t> ifc;
    switch (unpackIfcZip(path.c_str(), ifcMemberLimit, &ifc, &prepared->notes, &prepared->error)) {
    case IfcZipResult::NotIfcZip:
        return true;
    case IfcZipResult::Unpacked:
        serve(path + ".ifc", &ifc, prepared);
        return true;
    default:
        return false;
    }
}

// Checked after any unpacking, on what the reader would read.
bool prepareIfc(const std::string& path, PreparedModel* prepared) {
    if (!prepared->files.empty() && hasExtension(prepared->readPath, "ifc")) {
        return ifcReadable(prepared->readPath.c_str(), &prepared->files.back().bytes,
                           &prepared->error);
    }
    return !hasExtension(path, "ifc") || ifcReadable(path.c_str(), nullptr, &prepared->error);
}

bool prepareGltf(const std::string& path, PreparedModel* prepared) {
    std::vector<uint8_t> bytes, glb;
    if ((!hasExtension(path, "gltf") && !hasExtension(path, "glb")) || !readWhole(path, &bytes)) {
        return true;
    }
    GltfSource source;
    source.bytes = bytes.data();
    source.size = bytes.size();
    source.folder = folderPrefixOf(path);
    switch (rewriteGltf(source, &glb, &prepared->error)) {
    case GltfResult::Unchanged:
        return true;
    case GltfResult::Rewritten:
        serve(path + ".plain.glb", &glb, prepared);
        return true;
    default:
        return false;
    }
}

} // namespace

bool prepareModel(const char* path, PreparedModel* prepared) {
    prepared->readPath = path;
    try {
        return prepareIfcZip(path, prepared) && prepareIfc(path, prepared) &&
               prepareGltf(path, prepared);
    } catch (const std::bad_alloc&) {
        prepared->error = "there is not enough memory to unpack or decode it";
        return false;
    }
}

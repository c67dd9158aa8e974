// Before Assimp reads a model: an .ifczip's IFC file is unpacked, and a
// glTF that Assimp 5.2 would misread (quantized or meshopt-compressed
// geometry, texture transforms, WebP textures) becomes plain glTF 2.0. What
// is made lives in memory under a path in the model's own folder, so that
// the files it names are still found beside the model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Assimp {
class IOSystem;
}
struct zip;

struct MemoryFile {
    std::string path;
    std::vector<uint8_t> bytes;
};

struct PreparedModel {
    std::string readPath;           // what Assimp is to read
    std::vector<MemoryFile> files;  // served at their paths, in front of the disk
    std::vector<std::string> notes; // what was left out, one line each
    std::string error;              // why the model is refused
};

// The model's path as it is for most files; false with prepared->error when
// the model is refused before Assimp sees it.
bool prepareModel(const char* path, PreparedModel* prepared);

// Assimp's own file system with the prepared files in front of it. The
// importer that is given it owns it; the files must outlive that importer.
Assimp::IOSystem* newOverlayFileSystem(const std::vector<MemoryFile>* files);

// The glTF step on its own. Files that a glTF names (buffers) are read from
// folder only when filesAllowed; images are left where they are.
struct GltfSource {
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    std::string folder; // ends with '/', or empty for the working folder
    bool filesAllowed = true;
};
enum class GltfResult { Unchanged, Rewritten, Refused };
GltfResult rewriteGltf(const GltfSource& source, std::vector<uint8_t>* glb, std::string* error);

// What decoding a glTF may add up to, from what the file and its buffers
// hold; see gltf_buffers.cpp for the reasons.
uint64_t gltfDecodeBudget(uint64_t inputBytes);

// False with the reason when the IFC file (at path, or the bytes when given)
// holds what the IFC reader cannot read and would crash on.
bool ifcReadable(const char* path, const std::vector<uint8_t>* bytes, std::string* error);

// The largest IFC file unpacked from an archive.
const uint64_t ifcMemberLimit = 512ull << 20;

// The .ifczip step on its own: NotIfcZip when the file is no zip archive
// holding an IFC file and its name does not say .ifczip.
enum class IfcZipResult { NotIfcZip, Unpacked, Refused };
IfcZipResult unpackIfcZip(const char* path, uint64_t limit, std::vector<uint8_t>* ifc,
                          std::vector<std::string>* notes, std::string* error);

// How a reader of zips speaks of an entry, so that its refusals read as
// the rest of its messages: "Home.xml holds more or less than the zip
// says; the file is damaged".
struct ZipEntryWords {
    std::string entry;   // "its IFC file", "Home.xml"
    const char* zip;     // what says the entry's size: "the archive"
    const char* damaged; // what a wrong size shows damaged: "the file"
};
// Exactly `size` bytes (the entry's size in the zip's directory) of entry
// `index` into bytes, so what is unpacked never passes that size: false,
// with the message in the reader's words, when libzip cannot unpack it
// or it unpacks to more or less.
bool unpackZipEntry(struct zip* zip, uint64_t index, uint8_t* bytes, uint64_t size,
                    const ZipEntryWords& words, std::string* error);
// libzip's words for the code zip_open gave back.
std::string zipOpenError(int code);

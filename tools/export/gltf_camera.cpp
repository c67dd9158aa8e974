#include "export_house.h"

#include "files.h"

#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

// Assimp 5.2 writes the camera's node but not the camera itself, so the
// camera is added to the JSON: a "cameras" list, and a reference in the
// node named after it, the one node of that name. The JSON keeps the order
// of Assimp's members, so that the file reads as Assimp wrote it.

namespace {

using Json = nlohmann::ordered_json;

bool addCamera(Json* doc) {
    if (!doc->is_object()) {
        return false;
    }
    if (doc->contains("cameras")) {
        return true; // a newer Assimp wrote it
    }
    auto nodes = doc->find("nodes");
    Json* named = nullptr;
    for (size_t i = 0; nodes != doc->end() && nodes->is_array() && i < nodes->size(); i++) {
        Json& node = (*nodes)[i];
        if (node.is_object() && node.value("name", "") == cameraName) {
            if (named) {
                return false;
            }
            named = &node;
        }
    }
    if (!named) {
        return false;
    }
    (*named)["camera"] = 0;
    // First, where a reader of the text finds it at once.
    Json withCamera = {{"cameras",
                        {{{"name", cameraName},
                          {"type", "perspective"},
                          {"perspective",
                           {{"yfov", cameraYFov},
                            {"aspectRatio", cameraAspect},
                            {"znear", cameraNear},
                            {"zfar", cameraFar}}}}}}};
    for (auto& member : doc->items()) {
        withCamera[member.key()] = std::move(member.value());
    }
    doc->swap(withCamera);
    return true;
}

bool patchJson(std::string* text, int indent) {
    Json doc = Json::parse(*text, nullptr, false);
    if (!addCamera(&doc)) {
        return false;
    }
    *text = doc.dump(indent);
    return true;
}

uint32_t le32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; i--) {
        value = value << 8 | (uint8_t)bytes[at + i];
    }
    return value;
}

void putLe32(std::string* bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        (*bytes)[at + i] = (char)(value >> (8 * i) & 0xFF);
    }
}

// A .glb file: a 12-byte header (magic, version, length), then the JSON
// chunk (length, type, text padded with blanks to 4 bytes), then the rest.
bool patchGlb(std::string* file) {
    if (file->size() < 20 || file->compare(0, 4, "glTF") != 0 || le32(*file, 8) != file->size() ||
        le32(*file, 16) != 0x4E4F534A) {
        return false;
    }
    uint32_t jsonLength = le32(*file, 12);
    if (jsonLength > file->size() - 20) {
        return false;
    }
    std::string json = file->substr(20, jsonLength);
    if (!patchJson(&json, -1)) {
        return false;
    }
    json.append((4 - json.size() % 4) % 4, ' ');
    std::string rest = file->substr(20 + jsonLength);
    std::string out = file->substr(0, 20) + json + rest;
    putLe32(&out, 8, (uint32_t)out.size());
    putLe32(&out, 12, (uint32_t)json.size());
    file->swap(out);
    return true;
}

} // namespace

bool addGltfCamera(const char* path, bool binary) {
    int64_t size = plainFileSize(path);
    std::vector<uint8_t> read;
    if (size < 0 || !readFileStart(path, (uint64_t)size, &read)) {
        return false;
    }
    std::string bytes(read.begin(), read.end());
    read = std::vector<uint8_t>();
    Diagnostic unsaid; // the caller says the camera was not added
    try {
        // Assimp's own glTF text is indented by four.
        bool patched = binary ? patchGlb(&bytes) : patchJson(&bytes, 4);
        return patched && writeWholeFile(path, bytes.data(), bytes.size(), &unsaid);
    } catch (const Json::exception&) {
        return false; // a member of the wrong kind; Assimp wrote no such file
    }
}

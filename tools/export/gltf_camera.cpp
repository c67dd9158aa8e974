#include "export_house.h"

#include <cstdio>
#include <cstring>
#include <string>

// Assimp 5.2 writes the camera's node but not the camera itself, so the
// camera is added to the JSON text: a "cameras" list at the top and a
// reference in the node named after it, the one place that name appears.

namespace {

bool readFile(const char* path, std::string* out) {
    FILE* file = fopen(path, "rb");
    if (!file) {
        return false;
    }
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        out->append(chunk, got);
    }
    bool ok = !ferror(file);
    fclose(file);
    return ok;
}

bool writeFile(const char* path, const std::string& bytes) {
    FILE* file = fopen(path, "wb");
    if (!file) {
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && ok;
}

bool patchJson(std::string* json) {
    if (json->find("\"cameras\"") != std::string::npos) {
        return true; // a newer Assimp wrote it
    }
    std::string quotedName = std::string("\"") + cameraName + "\"";
    size_t name = json->find(quotedName);
    size_t open = json->find('{');
    if (name == std::string::npos || json->find(quotedName, name + 1) != std::string::npos ||
        open == std::string::npos || open > name) {
        return false;
    }
    json->insert(name + quotedName.size(), ", \"camera\": 0");
    char camera[320];
    snprintf(camera, sizeof camera,
             "\n    \"cameras\": [{\"name\": %s, \"type\": \"perspective\", \"perspective\": "
             "{\"yfov\": %.9g, \"aspectRatio\": %.9g, \"znear\": %.9g, \"zfar\": %.9g}}],",
             quotedName.c_str(), cameraYFov, cameraAspect, cameraNear, cameraFar);
    json->insert(open + 1, camera);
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
    if (!patchJson(&json)) {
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
    std::string bytes;
    if (!readFile(path, &bytes)) {
        return false;
    }
    bool patched = binary ? patchGlb(&bytes) : patchJson(&bytes);
    return patched && writeFile(path, bytes);
}

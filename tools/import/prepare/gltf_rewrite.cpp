// glTF that Assimp 5.2 misreads, made plain: the file is parsed with
// nlohmann-json, its buffers decoded into one new binary chunk, and a .glb
// of plain glTF 2.0 is written in memory for Assimp to read. A file that
// needs none of this is left as it is, so that Assimp reads it as before.
#include "gltf_rewrite_internal.h"

#include <cstring>
#include <new>

namespace {

// Turned into plain glTF here.
const char* const rewrittenExtensions[] = {"KHR_mesh_quantization", "EXT_meshopt_compression",
                                           "KHR_texture_transform", "EXT_texture_webp"};
// Read by Assimp 5.2 itself (Debian's is built with Draco), or shading that
// the walk replaces by its own lights and materials.
const char* const otherReadExtensions[] = {
    "KHR_draco_mesh_compression", "KHR_materials_pbrSpecularGlossiness",
    "KHR_materials_unlit",        "KHR_materials_sheen",
    "KHR_materials_clearcoat",    "KHR_materials_transmission",
    "KHR_materials_volume",       "KHR_materials_ior",
    "KHR_lights_punctual",        "KHR_technique_webgl",
};

// nlohmann's writer recurses once per level: a file nested deeper than any
// glTF needs is refused before it is parsed.
const int deepestNesting = 256;

uint32_t le32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

void putLe32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; i++) {
        p[i] = (uint8_t)(value >> (8 * i));
    }
}

bool listed(const char* const* list, size_t count, const std::string& name) {
    for (size_t i = 0; i < count; i++) {
        if (name == list[i]) {
            return true;
        }
    }
    return false;
}

bool isRewritten(const std::string& name) {
    return listed(rewrittenExtensions, sizeof rewrittenExtensions / sizeof *rewrittenExtensions,
                  name);
}

// A .glb: a 12-byte header, the JSON chunk, then the binary chunk if any.
// Anything else is no .glb, and Assimp is left to say what is wrong.
bool splitGlb(const GltfSource& source, Bytes* json, Bytes* bin) {
    const uint8_t* p = source.bytes;
    if (source.size < 20 || memcmp(p, "glTF", 4) != 0 || le32(p + 4) != 2) {
        return false;
    }
    uint64_t length = le32(p + 8), jsonLength = le32(p + 12);
    if (length > source.size || length < 20 || le32(p + 16) != 0x4E4F534A ||
        jsonLength > length - 20) {
        return false;
    }
    *json = {p + 20, jsonLength};
    uint64_t at = 20 + jsonLength;
    if (length - at >= 8 && le32(p + at + 4) == 0x004E4942 && le32(p + at) <= length - at - 8) {
        *bin = {p + at + 8, le32(p + at)};
    }
    return true;
}

int nesting(const Bytes& text) {
    int depth = 0, deepest = 0;
    bool quoted = false;
    for (uint64_t i = 0; i < text.size; i++) {
        char c = (char)text.data[i];
        if (quoted) {
            i += c == '\\';
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '{' || c == '[') {
            deepest = ++depth > deepest ? depth : deepest;
        } else if (c == '}' || c == ']') {
            depth--;
        }
    }
    return deepest;
}

// The JSON text of a .gltf or a .glb; false for bytes that are neither,
// which Assimp then reads as they are and says why it cannot.
bool jsonText(GltfWork* work, Bytes* json) {
    const GltfSource& source = *work->source;
    *json = {source.bytes, source.size};
    return source.size < 4 || memcmp(source.bytes, "glTF", 4) != 0 ||
           splitGlb(source, json, &work->binChunk);
}

// The first extension the file requires that nothing here reads.
std::string unreadableExtension(const Json& doc) {
    const Json* required = member(&doc, "extensionsRequired");
    if (!required || !required->is_array()) {
        return "";
    }
    for (const Json& name : *required) {
        if (!name.is_string()) {
            return "an extension without a name";
        }
        std::string text = name.get<std::string>();
        if (!isRewritten(text) &&
            !listed(otherReadExtensions, sizeof otherReadExtensions / sizeof *otherReadExtensions,
                    text)) {
            return text;
        }
    }
    return "";
}

bool usesRewrittenExtension(const Json& doc) {
    for (const char* list : {"extensionsUsed", "extensionsRequired"}) {
        const Json* names = member(&doc, list);
        for (size_t i = 0; names && names->is_array() && i < names->size(); i++) {
            if ((*names)[i].is_string() && isRewritten((*names)[i].get<std::string>())) {
                return true;
            }
        }
    }
    return false;
}

// Each WebP texture shows its WebP image, whatever its fallback.
bool pointAtWebp(GltfWork* work) {
    uint64_t textures = arraySize(work->doc, "textures");
    uint64_t images = arraySize(work->doc, "images");
    for (uint64_t i = 0; i < textures; i++) {
        Json& texture = work->doc["textures"][i];
        const Json* webp = extension(&texture, "EXT_texture_webp");
        uint64_t image;
        std::string what = "texture " + std::to_string(i) + "'s EXT_texture_webp";
        if (!webp) {
            continue;
        }
        if (images == 0 || !readIndex(work, *webp, "source", images - 1, required, &image, what)) {
            return fail(work, what + " names no image of the file");
        }
        texture["source"] = image;
        texture["extensions"].erase("EXT_texture_webp");
    }
    return true;
}

void dropRewrittenExtensions(Json* doc) {
    for (const char* list : {"extensionsUsed", "extensionsRequired"}) {
        auto names = doc->find(list);
        if (names == doc->end() || !names->is_array()) {
            continue;
        }
        Json kept = Json::array();
        for (const Json& name : *names) {
            if (!name.is_string() || !isRewritten(name.get<std::string>())) {
                kept.push_back(name);
            }
        }
        if (kept.empty()) {
            doc->erase(list);
        } else {
            *names = kept;
        }
    }
}

// The new .glb: header, JSON chunk padded with blanks, binary chunk padded
// with zeros; work->bin points at the binary chunk's data, to be filled.
bool allocateGlb(GltfWork* work, std::vector<uint8_t>* glb) {
    if (work->binSize > 0) {
        work->doc["buffers"] = Json::array({{{"byteLength", work->binSize}}});
    } else {
        work->doc.erase("buffers");
    }
    std::string json = work->doc.dump(-1, ' ', false, Json::error_handler_t::replace);
    json.append((4 - json.size() % 4) % 4, ' ');
    uint64_t binPadded = (work->binSize + 3) / 4 * 4;
    uint64_t total = 20 + json.size() + (binPadded > 0 ? 8 + binPadded : 0);
    if (total > UINT32_MAX) {
        return fail(work, "the decoded model is larger than a .glb file can hold");
    }
    glb->assign(total, 0);
    uint8_t* p = glb->data();
    memcpy(p, "glTF", 4);
    putLe32(p + 4, 2);
    putLe32(p + 8, (uint32_t)total);
    putLe32(p + 12, (uint32_t)json.size());
    putLe32(p + 16, 0x4E4F534A);
    memcpy(p + 20, json.data(), json.size());
    if (binPadded > 0) {
        putLe32(p + 20 + json.size(), (uint32_t)binPadded);
        putLe32(p + 24 + json.size(), 0x004E4942);
        work->bin = p + 28 + json.size();
    }
    return true;
}

GltfResult rewrite(GltfWork* work, std::vector<uint8_t>* glb) {
    Bytes json;
    if (!jsonText(work, &json)) {
        return GltfResult::Unchanged;
    }
    // Assimp's JSON reader recurses once per level too, and a file nested
    // a hundred thousand levels deep overflows its stack.
    if (nesting(json) > deepestNesting) {
        fail(work, "its JSON is nested more than " + std::to_string(deepestNesting) +
                       " levels deep, deeper than any glTF needs");
        return GltfResult::Refused;
    }
    work->doc = Json::parse(json.data, json.data + json.size, nullptr, false);
    if (!work->doc.is_object()) {
        return GltfResult::Unchanged;
    }
    std::string unreadable = unreadableExtension(work->doc);
    if (!unreadable.empty()) {
        fail(work, "uses " + unreadable + ", which roomwalk-import cannot read");
        return GltfResult::Refused;
    }
    if (!usesRewrittenExtension(work->doc) && !hasMisreadAttributes(work->doc)) {
        return GltfResult::Unchanged;
    }
    work->inputBytes = work->source->size;
    bool planned = pointAtWebp(work) && readBuffers(work) && planViews(work) &&
                   planAccessors(work) && planTransforms(work);
    if (!planned) {
        return GltfResult::Refused;
    }
    dropRewrittenExtensions(&work->doc);
    bool filled = allocateGlb(work, glb) && fillViews(work) && fillAccessors(work);
    return filled ? GltfResult::Rewritten : GltfResult::Refused;
}

// nlohmann's words without its prefix: "[json.exception.type_error.302] ".
std::string jsonReason(const char* what) {
    const char* end = strstr(what, "] ");
    return end ? end + 2 : what;
}

} // namespace

const Json* member(const Json* object, const char* key) {
    if (!object || !object->is_object()) {
        return nullptr;
    }
    auto found = object->find(key);
    return found == object->end() ? nullptr : &*found;
}

const Json* element(const Json& doc, const char* array, uint64_t index) {
    const Json* list = member(&doc, array);
    return list && list->is_array() && index < list->size() ? &(*list)[index] : nullptr;
}

uint64_t arraySize(const Json& doc, const char* array) {
    const Json* list = member(&doc, array);
    return list && list->is_array() ? list->size() : 0;
}

const Json* extension(const Json* object, const char* name) {
    return member(member(object, "extensions"), name);
}

bool readIndex(GltfWork* work, const Json& object, const char* key, uint64_t max, uint64_t fallback,
               uint64_t* value, const std::string& what) {
    const Json* number = member(&object, key);
    if (!number) {
        *value = fallback;
        return fallback != required || fail(work, what + " has no " + key);
    }
    if (!number->is_number_unsigned() && !(number->is_number_integer() && *number >= 0)) {
        return fail(work, what + "'s " + key + " is not a whole number from 0");
    }
    *value = number->get<uint64_t>();
    if (*value > max) {
        return fail(work, what + "'s " + key + " is " + std::to_string(*value) +
                              ", beyond the largest allowed, " + std::to_string(max));
    }
    return true;
}

bool fail(GltfWork* work, const std::string& why) {
    if (work->error.empty()) {
        work->error = why;
    }
    return false;
}

bool placeInBin(GltfWork* work, uint64_t length, uint64_t* offset) {
    uint64_t start = (work->binSize + 3) / 4 * 4;
    if (start > work->budget || length > work->budget - start) {
        return fail(work, "decoded, it would take more than " + std::to_string(work->budget >> 20) +
                              " MB, more than a file of its size can hold; it is damaged or made "
                              "to exhaust memory");
    }
    *offset = start;
    work->binSize = start + length;
    return true;
}

GltfResult rewriteGltf(const GltfSource& source, std::vector<uint8_t>* glb, std::string* error) {
    GltfWork work;
    work.source = &source;
    GltfResult result = GltfResult::Refused;
    try {
        result = rewrite(&work, glb);
    } catch (const Json::exception& e) {
        fail(&work,
             std::string("a member of the glTF is not of the right kind: ") + jsonReason(e.what()));
    } catch (const std::bad_alloc&) {
        fail(&work, "there is not enough memory to decode it");
    }
    if (result != GltfResult::Rewritten) {
        glb->clear();
        glb->shrink_to_fit();
    }
    if (result == GltfResult::Refused) {
        *error = work.error;
    }
    return result;
}

// KHR_texture_transform of a base colour texture, baked into new texture
// coordinates: Assimp 5.2 keeps the transform apart from the coordinates,
// where the bake never sees it.
#include "gltf_rewrite_internal.h"

#include <cmath>
#include <cstring>
#include <map>

namespace {

// object[key], or its element `at` when at is not -1; value stays when
// the member is absent.
bool readNumber(GltfWork* work, const Json* object, const char* key, int at, double* value,
                const std::string& what) {
    const Json* number = member(object, key);
    if (!number) {
        return true;
    }
    if (at >= 0) {
        number = number->is_array() && number->size() == 2 ? &(*number)[at] : nullptr;
    }
    if (!number || !number->is_number() || !std::isfinite(number->get<double>())) {
        return fail(work, what + "'s " + key +
                              (at >= 0 ? " is not two finite numbers" : " is not a finite number"));
    }
    *value = number->get<double>();
    return true;
}

// offset, rotation and scale, as the extension applies them: scaled first,
// then turned about the origin, then moved.
bool transformMatrix(GltfWork* work, const Json* transform, double m[2][3],
                     const std::string& what) {
    double offset[2] = {0, 0}, scale[2] = {1, 1}, rotation = 0;
    for (int i = 0; i < 2; i++) {
        if (!readNumber(work, transform, "offset", i, &offset[i], what) ||
            !readNumber(work, transform, "scale", i, &scale[i], what)) {
            return false;
        }
    }
    if (!readNumber(work, transform, "rotation", -1, &rotation, what)) {
        return false;
    }
    double c = std::cos(rotation), s = std::sin(rotation);
    const double matrix[2][3] = {{c * scale[0], s * scale[1], offset[0]},
                                 {-s * scale[0], c * scale[1], offset[1]}};
    memcpy(m, matrix, sizeof matrix);
    return true;
}

// The base colour texture is the one the bake shows: its transform goes
// into new texture coordinates for the primitive.
bool planTransform(GltfWork* work, Json* primitive, std::map<uint64_t, uint64_t>* baked) {
    uint64_t materials = arraySize(work->doc, "materials"), material, set, base, source;
    const Json* materialIndex = member(primitive, "material");
    if (!materialIndex || !materialIndex->is_number_unsigned() ||
        (material = materialIndex->get<uint64_t>()) >= materials) {
        return true;
    }
    std::string what = "material " + std::to_string(material) + "'s KHR_texture_transform";
    const Json* info =
        member(member(element(work->doc, "materials", material), "pbrMetallicRoughness"),
               "baseColorTexture");
    const Json* transform = extension(info, "KHR_texture_transform");
    auto attributes = primitive->find("attributes");
    if (transform && !transform->is_object()) {
        return fail(work, what + " is not an object");
    }
    if (!transform || !readIndex(work, *info, "texCoord", 255, 0, &base, what) ||
        !readIndex(work, *transform, "texCoord", 255, base, &set, what)) {
        return work->error.empty();
    }
    std::string name = "TEXCOORD_" + std::to_string(set);
    (*baked)[material] = set;
    if (attributes == primitive->end() || !attributes->contains(name)) {
        return true;
    }
    FloatAccessorPlan plan;
    uint64_t view, accessors = arraySize(work->doc, "accessors");
    if (!readIndex(work, *attributes, name.c_str(), accessors ? accessors - 1 : 0, required,
                   &source, what) ||
        !accessorLayout(work, source, &plan.from) ||
        !transformMatrix(work, transform, plan.matrix, what)) {
        return false;
    }
    if (plan.from.components != 2) {
        return fail(work, plan.from.name + " holds texture coordinates that are not VEC2");
    }
    if (!addView(work, plan.from.count * 8, &plan.offset, &view)) {
        return false;
    }
    plan.transform = true;
    (*attributes)[name] = accessors;
    work->doc["accessors"].push_back({{"bufferView", view},
                                      {"componentType", floatType},
                                      {"count", plan.from.count},
                                      {"type", "VEC2"}});
    work->floats.push_back(plan);
    return true;
}

} // namespace

bool planTransforms(GltfWork* work) {
    std::map<uint64_t, uint64_t> baked; // material: the set its texture reads
    bool ok = true;
    eachPrimitive(work->doc,
                  [&](Json& primitive) { ok = ok && planTransform(work, &primitive, &baked); });
    for (const auto& material : baked) {
        Json& info =
            work->doc["materials"][material.first]["pbrMetallicRoughness"]["baseColorTexture"];
        info["texCoord"] = material.second;
        info["extensions"].erase("KHR_texture_transform");
    }
    return ok;
}

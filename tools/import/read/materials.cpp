// Materials become looks: colours, specular colour, shininess and emission
// in the ranges the map takes, the wrap modes and texture channel of a
// textured material, and what the map leaves out (transparency).
#include "scene_reader_internal.h"

#include <assimp/GltfMaterial.h>
#include <cmath>
#include <cstring>

float clamp01(float v) {
    return std::isfinite(v) ? (v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v)) : 0.0f;
}

namespace {

void clampedColour(const aiColor4D& colour, float scale, float out[3]) {
    out[0] = clamp01(colour.r * scale);
    out[1] = clamp01(colour.g * scale);
    out[2] = clamp01(colour.b * scale);
}

Wrap wrapOf(int mode) {
    switch (mode) {
    case aiTextureMapMode_Clamp:
    case aiTextureMapMode_Decal:
        return Wrap::Clamp;
    case aiTextureMapMode_Mirror:
        return Wrap::Mirror;
    default:
        return Wrap::Repeat;
    }
}

void readColours(const aiMaterial* material, Look* look) {
    aiColor4D colour;
    if (aiGetMaterialColor(material, AI_MATKEY_COLOR_DIFFUSE, &colour) == AI_SUCCESS) {
        clampedColour(colour, 1.0f, look->color);
    }
    float strength = 1.0f;
    aiGetMaterialFloat(material, AI_MATKEY_SHININESS_STRENGTH, &strength);
    if (!std::isfinite(strength) || strength < 0.0f) {
        strength = 1.0f;
    }
    if (aiGetMaterialColor(material, AI_MATKEY_COLOR_SPECULAR, &colour) == AI_SUCCESS) {
        clampedColour(colour, strength, look->specular);
    }
    if (aiGetMaterialColor(material, AI_MATKEY_COLOR_AMBIENT, &colour) == AI_SUCCESS) {
        clampedColour(colour, 1.0f, look->ambient);
    }
    if (aiGetMaterialColor(material, AI_MATKEY_COLOR_EMISSIVE, &colour) == AI_SUCCESS) {
        clampedColour(colour, 1.0f, look->emission);
    }
    float shininess = 0.0f;
    if (aiGetMaterialFloat(material, AI_MATKEY_SHININESS, &shininess) == AI_SUCCESS &&
        std::isfinite(shininess)) {
        look->shininess = shininess < 0.0f ? 0.0f : (shininess > 128.0f ? 128.0f : shininess);
    }
}

void readSides(const aiMaterial* material, MaterialInfo* info) {
    int twoSided = 0;
    if (aiGetMaterialInteger(material, AI_MATKEY_TWOSIDED, &twoSided) == AI_SUCCESS) {
        info->doubleSided = twoSided != 0;
    }
    // glTF's alpha counts only when blended: a masked material (leaves on a
    // transparent background) is cut, not see-through, and an opaque one
    // ignores it. Assimp hands it on as the opacity either way.
    aiString alphaMode;
    bool gltf = aiGetMaterialString(material, AI_MATKEY_GLTF_ALPHAMODE, &alphaMode) == AI_SUCCESS;
    bool blended = gltf && strcmp(alphaMode.C_Str(), "BLEND") == 0;
    float opacity = 1.0f;
    if (aiGetMaterialFloat(material, AI_MATKEY_OPACITY, &opacity) == AI_SUCCESS && opacity < 1.0f) {
        info->transparent = !gltf || strcmp(alphaMode.C_Str(), "OPAQUE") != 0;
        // Wholly clear is rather an exporter's slip than glass: Collada's
        // transparency is often written the wrong way round.
        info->glass = opacity > 0.0f && opacity < glassOpacity && (blended || !gltf);
    }
    if (blended) {
        info->transparent = true;
        aiColor4D colour;
        if (aiGetMaterialColor(material, AI_MATKEY_BASE_COLOR, &colour) == AI_SUCCESS &&
            colour.a < glassOpacity) {
            info->glass = true;
        }
    }
}

// The first diffuse or base colour image, with its wrap modes and the
// texture coordinates it takes.
void readTexture(const aiMaterial* material, MaterialInfo* info) {
    for (aiTextureType type : {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR}) {
        aiString path;
        if (material->GetTextureCount(type) == 0 ||
            material->GetTexture(type, 0, &path) != AI_SUCCESS || path.length == 0) {
            continue;
        }
        info->imageName = path.C_Str();
        int mode = aiTextureMapMode_Wrap;
        if (aiGetMaterialInteger(material, AI_MATKEY_MAPPINGMODE_U(type, 0), &mode) == AI_SUCCESS) {
            info->look.wrapU = wrapOf(mode);
        }
        mode = aiTextureMapMode_Wrap;
        if (aiGetMaterialInteger(material, AI_MATKEY_MAPPINGMODE_V(type, 0), &mode) == AI_SUCCESS) {
            info->look.wrapV = wrapOf(mode);
        }
        int channel = 0;
        if (aiGetMaterialInteger(material, AI_MATKEY_UVWSRC(type, 0), &channel) == AI_SUCCESS &&
            channel >= 0 && channel < AI_MAX_NUMBER_OF_TEXTURECOORDS) {
            info->uvChannel = (unsigned)channel;
        }
        return;
    }
}

} // namespace

MaterialInfo materialInfo(const aiMaterial* material) {
    MaterialInfo info;
    readColours(material, &info.look);
    readSides(material, &info);
    readTexture(material, &info);
    return info;
}

// Looks are shared between faces that show the same thing; vertex colours
// make a look per colour.
int lookIndex(SceneReader* reader, const Look& look) {
    std::string key((const char*)&look, sizeof look);
    auto found = reader->knownLooks.find(key);
    if (found != reader->knownLooks.end()) {
        return found->second;
    }
    int index = (int)reader->model->looks.size();
    reader->model->looks.push_back(look);
    reader->knownLooks[key] = index;
    return index;
}

int materialLookIndex(SceneReader* reader, unsigned material) {
    MaterialInfo& info = reader->materials[material];
    info.used = true;
    int& look = reader->materialLook[material];
    if (look < 0) {
        Look materialLook = info.look;
        if (!info.imageName.empty()) {
            materialLook.image = imageFor(reader, info.imageName);
            if (materialLook.image < 0 && reader->strict) {
                return -1;
            }
        }
        if (reader->nameLooks) {
            Model* model = reader->model;
            look = (int)model->looks.size();
            model->looks.push_back(materialLook);
            model->lookNames.resize(model->looks.size());
            model->lookNames.back() = reader->scene->mMaterials[material]->GetName().C_Str();
        } else {
            look = lookIndex(reader, materialLook);
        }
    }
    return look;
}

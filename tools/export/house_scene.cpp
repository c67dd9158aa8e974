#include "export_house.h"

#include <algorithm>
#include <assimp/scene.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Texture coordinates of the four corners as the programs draw them: t is
// 0 at the first row of the BMP, the bottom of the picture, which is also
// Assimp's convention (its glTF writer turns it into glTF's top-down v).
const float cornerUv[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};

// Mesa draws a GL quad as these two triangles (the diagonal from corner 0
// to corner 2); a quad whose corner 2 is off the plane bends along it, and
// texture coordinates are interpolated across each triangle separately.
const unsigned quadTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};

// The fixed material of textured surfaces.
const aiColor4D texturedDiffuse(0.8f, 0.8f, 0.8f, 1.0f);
const aiColor4D texturedAmbient(0.2f, 0.2f, 0.2f, 1.0f);
const aiColor4D black(0.0f, 0.0f, 0.0f, 1.0f);

bool allFinite(const float* values, int count) {
    for (int i = 0; i < count; i++) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

// Finite numbers only: glTF has no NaN or infinity, and a viewer could do
// nothing sensible with them.
bool checkFinite(const char* mapPath, const Map* map) {
    const float start[5] = {map->startX, map->startY, map->startZ, map->startPitch, map->startYaw};
    if (!allFinite(start, 5)) {
        fprintf(stderr, "%s: the start line holds a number that is not finite\n", mapPath);
        return false;
    }
    for (int i = 0; i < map->numSurfaces; i++) {
        const Surface& s = map->surfaces[i];
        bool finite = allFinite(&s.vertices[0][0], 12);
        if (s.textureIndex < 0) {
            finite = finite && allFinite(s.color, 3) && allFinite(s.specular, 3) &&
                     allFinite(s.emission, 3) && std::isfinite(s.shininess);
        }
        if (!finite) {
            fprintf(stderr, "%s: surface %d holds a number that is not finite\n", mapPath, i);
            return false;
        }
    }
    return true;
}

// The ten numbers of a coloured surface's material, in one order for
// sorting.
void materialValues(const Surface& s, float out[10]) {
    for (int i = 0; i < 3; i++) {
        out[i] = s.color[i];
        out[3 + i] = s.specular[i];
        out[6 + i] = s.emission[i];
    }
    out[9] = s.shininess;
}

bool sameMaterialBefore(const Surface& a, const Surface& b) {
    float x[10], y[10];
    materialValues(a, x);
    materialValues(b, y);
    return std::lexicographical_compare(x, x + 10, y, y + 10);
}

bool sameMaterial(const Surface& a, const Surface& b) {
    return !sameMaterialBefore(a, b) && !sameMaterialBefore(b, a);
}

// Material numbers: texture i is material i, the fixed material without an
// image (an index past the list) is numTextures, and each distinct coloured
// material follows in the order it first appears. Returns how many.
int assignMaterials(const Map* map, int* materialOf) {
    int textures = map->numTextures;
    int surfaces = map->numSurfaces;
    int* order = new (std::nothrow) int[surfaces > 0 ? surfaces : 1];
    if (!order) {
        return -1;
    }
    int coloured = 0;
    for (int i = 0; i < surfaces; i++) {
        if (map->surfaces[i].textureIndex < 0) {
            order[coloured++] = i;
        }
    }
    // Equal materials sort together, the earliest surface first; each
    // surface remembers that first one (in materialOf, for now).
    const Surface* s = map->surfaces;
    std::sort(order, order + coloured, [s](int a, int b) {
        if (sameMaterialBefore(s[a], s[b])) {
            return true;
        }
        return !sameMaterialBefore(s[b], s[a]) && a < b;
    });
    for (int k = 0; k < coloured; k++) {
        bool startsGroup = k == 0 || !sameMaterial(s[order[k - 1]], s[order[k]]);
        materialOf[order[k]] = startsGroup ? order[k] : materialOf[order[k - 1]];
    }
    delete[] order;
    int count = textures + 1;
    for (int i = 0; i < surfaces; i++) {
        int index = s[i].textureIndex;
        if (index >= 0) {
            materialOf[i] = index < textures ? index : textures;
        } else if (materialOf[i] == i) {
            materialOf[i] = count++;
        } else {
            // The first surface of the group came earlier and has its number.
            materialOf[i] = materialOf[materialOf[i]];
        }
    }
    return count;
}

aiVector3D cornerOf(const Surface& s, int corner) {
    return aiVector3D(s.vertices[corner][0], s.vertices[corner][1], s.vertices[corner][2]);
}

// The drawing's normal (corners 0, 1 and 3), of unit length as glTF asks.
// A surface without area there takes the other triangle's, or faces up.
aiVector3D unitNormal(const Surface& s) {
    aiVector3D v0 = cornerOf(s, 0), v1 = cornerOf(s, 1), v2 = cornerOf(s, 2), v3 = cornerOf(s, 3);
    aiVector3D n = (v1 - v0) ^ (v3 - v0);
    if (!(n.Length() > 0.0f)) {
        n = (v2 - v1) ^ (v3 - v1);
    }
    if (!(n.Length() > 0.0f)) {
        return aiVector3D(0.0f, 1.0f, 0.0f);
    }
    return n.Normalize();
}

aiMesh* buildMesh(const Map* map, const int* materialOf, int material, int count) {
    // Assimp counts vertices in 32 bits, and glTF indexes them so.
    if ((uint64_t)count * 4 > UINT32_MAX) {
        return nullptr;
    }
    aiMesh* mesh = new (std::nothrow) aiMesh;
    if (!mesh) {
        return nullptr;
    }
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mMaterialIndex = (unsigned)material;
    unsigned vertices = 4u * (unsigned)count;
    mesh->mVertices = new (std::nothrow) aiVector3D[vertices];
    mesh->mNormals = new (std::nothrow) aiVector3D[vertices];
    mesh->mTextureCoords[0] = new (std::nothrow) aiVector3D[vertices];
    mesh->mFaces = new (std::nothrow) aiFace[2u * (unsigned)count];
    if (!mesh->mVertices || !mesh->mNormals || !mesh->mTextureCoords[0] || !mesh->mFaces) {
        delete mesh;
        return nullptr;
    }
    mesh->mNumVertices = vertices;
    mesh->mNumUVComponents[0] = 2;
    mesh->mNumFaces = 2u * (unsigned)count;
    unsigned v = 0, f = 0;
    for (int i = 0; i < map->numSurfaces; i++) {
        if (materialOf[i] != material) {
            continue;
        }
        const Surface& s = map->surfaces[i];
        aiVector3D normal = unitNormal(s);
        for (int corner = 0; corner < 4; corner++) {
            mesh->mVertices[v + corner] = cornerOf(s, corner);
            mesh->mNormals[v + corner] = normal;
            mesh->mTextureCoords[0][v + corner] =
                aiVector3D(cornerUv[corner][0], cornerUv[corner][1], 0.0f);
        }
        for (const unsigned* triangle : quadTriangles) {
            aiFace& face = mesh->mFaces[f++];
            face.mIndices = new (std::nothrow) unsigned[3];
            if (!face.mIndices) {
                delete mesh;
                return nullptr;
            }
            face.mNumIndices = 3;
            for (int k = 0; k < 3; k++) {
                face.mIndices[k] = v + triangle[k];
            }
        }
        v += 4;
    }
    return mesh;
}

aiMaterial* texturedMaterial(const char* name, const char* texturePath) {
    aiMaterial* material = new (std::nothrow) aiMaterial;
    if (!material) {
        return nullptr;
    }
    aiString materialName(name);
    material->AddProperty(&materialName, AI_MATKEY_NAME);
    material->AddProperty(&texturedDiffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    material->AddProperty(&texturedAmbient, 1, AI_MATKEY_COLOR_AMBIENT);
    material->AddProperty(&black, 1, AI_MATKEY_COLOR_SPECULAR);
    material->AddProperty(&black, 1, AI_MATKEY_COLOR_EMISSIVE);
    float shininess = 0.0f;
    material->AddProperty(&shininess, 1, AI_MATKEY_SHININESS);
    if (texturePath) {
        aiString path(texturePath);
        material->AddProperty(&path, AI_MATKEY_TEXTURE_DIFFUSE(0));
    }
    return material;
}

aiMaterial* colouredMaterial(const char* name, const Surface& s) {
    aiMaterial* material = new (std::nothrow) aiMaterial;
    if (!material) {
        return nullptr;
    }
    aiString materialName(name);
    material->AddProperty(&materialName, AI_MATKEY_NAME);
    aiColor4D diffuse(s.color[0], s.color[1], s.color[2], 1.0f);
    aiColor4D ambient(s.color[0] / 4.0f, s.color[1] / 4.0f, s.color[2] / 4.0f, 1.0f);
    aiColor4D specular(s.specular[0], s.specular[1], s.specular[2], 1.0f);
    aiColor4D emission(s.emission[0], s.emission[1], s.emission[2], 1.0f);
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    material->AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
    material->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    material->AddProperty(&emission, 1, AI_MATKEY_COLOR_EMISSIVE);
    material->AddProperty(&s.shininess, 1, AI_MATKEY_SHININESS);
    return material;
}

bool addCamera(aiScene* scene, const Map* map) {
    scene->mCameras = new (std::nothrow) aiCamera*[1];
    if (!scene->mCameras) {
        return false;
    }
    aiCamera* camera = new (std::nothrow) aiCamera;
    aiNode* node = new (std::nothrow) aiNode(cameraName);
    if (!camera || !node) {
        delete camera;
        delete node;
        return false;
    }
    scene->mCameras[0] = camera;
    scene->mNumCameras = 1;
    camera->mName = cameraName;
    camera->mPosition = aiVector3D(0.0f, 0.0f, 0.0f);
    camera->mLookAt = aiVector3D(0.0f, 0.0f, -1.0f);
    camera->mUp = aiVector3D(0.0f, 1.0f, 0.0f);
    camera->mAspect = (float)cameraAspect;
    camera->mHorizontalFOV = (float)(2.0 * std::atan(std::tan(cameraYFov / 2.0) * cameraAspect));
    camera->mClipPlaneNear = (float)cameraNear;
    camera->mClipPlaneFar = (float)cameraFar;
    StartPose pose = startPose(map);
    aiQuaternion rotation(pose.rotation[3], pose.rotation[0], pose.rotation[1], pose.rotation[2]);
    node->mTransformation = aiMatrix4x4(aiVector3D(1.0f, 1.0f, 1.0f), rotation,
                                        aiVector3D(pose.eye[0], pose.eye[1], pose.eye[2]));
    scene->mRootNode->addChildren(1, &node);
    return true;
}

} // namespace

StartPose startPose(const Map* map) {
    StartPose pose;
    pose.eye[0] = -map->startX;
    pose.eye[1] = -map->startY;
    pose.eye[2] = -map->startZ;
    const double degree = 3.14159265358979323846 / 180.0;
    // The yaw turn after the pitch turn: q = qy(-yaw) qx(-pitch).
    double p = -map->startPitch * degree / 2.0, y = -map->startYaw * degree / 2.0;
    pose.rotation[0] = (float)(std::cos(y) * std::sin(p));
    pose.rotation[1] = (float)(std::sin(y) * std::cos(p));
    pose.rotation[2] = (float)(-std::sin(y) * std::sin(p));
    pose.rotation[3] = (float)(std::cos(y) * std::cos(p));
    return pose;
}

namespace {

// Embedded images are the PNG files' bytes, as glTF keeps them.
bool embedTexture(aiScene* scene, const PngImage& png, const char* name) {
    aiTexture* texture = new (std::nothrow) aiTexture;
    size_t texels = (png.size + sizeof(aiTexel) - 1) / sizeof(aiTexel);
    aiTexel* data = texture ? new (std::nothrow) aiTexel[texels] : nullptr;
    if (!data) {
        delete texture;
        return false;
    }
    memcpy(data, png.bytes, png.size);
    texture->pcData = data;
    texture->mWidth = (unsigned)png.size;
    texture->mHeight = 0;
    strcpy(texture->achFormatHint, "png");
    texture->mFilename = aiString(name);
    scene->mTextures[scene->mNumTextures++] = texture;
    return true;
}

bool addMaterialsAndMeshes(aiScene* scene, const Map* map, const int* materialOf, int materials,
                           const char* const* texturePaths) {
    int* counts = new (std::nothrow) int[materials]();
    scene->mMaterials = new (std::nothrow) aiMaterial*[materials];
    scene->mMeshes = new (std::nothrow) aiMesh*[materials];
    bool ok = counts && scene->mMaterials && scene->mMeshes;
    for (int i = 0; ok && i < map->numSurfaces; i++) {
        counts[materialOf[i]]++;
    }
    // Only what surfaces use becomes a material and a mesh: an empty mesh
    // is not valid glTF.
    for (int m = 0; ok && m < materials; m++) {
        if (counts[m] == 0) {
            continue;
        }
        // Names without blanks, which MTL files cannot hold.
        char name[32];
        aiMaterial* material = nullptr;
        if (m < map->numTextures) {
            snprintf(name, sizeof name, "texture-%d", m);
            material = texturedMaterial(name, texturePaths[m]);
        } else if (m == map->numTextures) {
            snprintf(name, sizeof name, "texture-missing");
            material = texturedMaterial(name, nullptr);
        } else {
            int first = 0;
            while (materialOf[first] != m) {
                first++;
            }
            snprintf(name, sizeof name, "colour-%d", m - map->numTextures - 1);
            material = colouredMaterial(name, map->surfaces[first]);
        }
        aiMesh* mesh = material ? buildMesh(map, materialOf, m, counts[m]) : nullptr;
        ok = mesh != nullptr;
        if (!ok) {
            delete material;
            break;
        }
        mesh->mMaterialIndex = scene->mNumMaterials;
        mesh->mName = aiString(name);
        scene->mMaterials[scene->mNumMaterials++] = material;
        scene->mMeshes[scene->mNumMeshes++] = mesh;
    }
    delete[] counts;
    return ok;
}

} // namespace

aiScene* buildHouseScene(const char* mapPath, const Map* map, const PngImage* textures,
                         const char* const* texturePaths, bool embed) {
    if (!checkFinite(mapPath, map)) {
        return nullptr;
    }
    int surfaces = map->numSurfaces;
    int* materialOf = new (std::nothrow) int[surfaces > 0 ? surfaces : 1];
    int materials = materialOf ? assignMaterials(map, materialOf) : -1;
    aiScene* scene = materials > 0 ? new (std::nothrow) aiScene : nullptr;
    bool ok = scene != nullptr;
    // Embedded images are named "*k" by their place in the scene's list.
    char(*embeddedPaths)[16] = nullptr;
    const char** paths = nullptr;
    if (ok && map->numTextures > 0) {
        paths = new (std::nothrow) const char*[map->numTextures];
        ok = paths != nullptr;
        for (int i = 0; ok && i < map->numTextures; i++) {
            paths[i] = embed ? nullptr : texturePaths[i];
        }
    }
    if (ok && embed && map->numTextures > 0) {
        scene->mTextures = new (std::nothrow) aiTexture*[map->numTextures];
        embeddedPaths = new (std::nothrow) char[map->numTextures][16];
        ok = scene->mTextures && embeddedPaths;
        for (int i = 0; ok && i < map->numTextures; i++) {
            if (textures[i].bytes) {
                snprintf(embeddedPaths[i], sizeof embeddedPaths[i], "*%u", scene->mNumTextures);
                paths[i] = embeddedPaths[i];
                // Named by number: a name from the map could be any text,
                // even the camera's, which must appear once in the file.
                char name[32];
                snprintf(name, sizeof name, "texture-%d.png", i);
                ok = embedTexture(scene, textures[i], name);
            }
        }
    }
    if (ok) {
        scene->mRootNode = new (std::nothrow) aiNode("house");
        ok = scene->mRootNode && addMaterialsAndMeshes(scene, map, materialOf, materials, paths);
    }
    if (ok && scene->mNumMeshes > 0) {
        aiNode* root = scene->mRootNode;
        root->mMeshes = new (std::nothrow) unsigned[scene->mNumMeshes];
        ok = root->mMeshes != nullptr;
        for (unsigned i = 0; ok && i < scene->mNumMeshes; i++) {
            root->mMeshes[root->mNumMeshes++] = i;
        }
    }
    ok = ok && addCamera(scene, map);
    delete[] embeddedPaths;
    delete[] paths;
    delete[] materialOf;
    if (!ok) {
        delete scene;
        fprintf(stderr, "%s: not enough memory for the scene of %d surfaces\n", mapPath, surfaces);
        return nullptr;
    }
    return scene;
}

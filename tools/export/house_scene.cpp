// The house as an Assimp scene: meshes by material, the materials and
// images, and the start camera. Assimp's scene owns plain arrays, which it
// deletes itself; everything goes into them only once it is whole.
#include "drawing.h"
#include "export_house.h"
#include "geometry.h"
#include "map_file.h"

#include <algorithm>
#include <assimp/scene.h>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Texture coordinates of the four corners as the programs draw them: t is
// 0 at the first row of the BMP, the bottom of the picture, which is also
// Assimp's convention (its glTF writer turns it into glTF's top-down v).
const float cornerUv[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};

// Mesa draws a GL quad as these two triangles (the diagonal from corner 0
// to corner 2); a quad whose corner 2 is off the plane bends along it, and
// texture coordinates are interpolated across each triangle separately.
const unsigned quadTriangles[2][3] = {{0, 1, 2}, {0, 2, 3}};

const aiColor4D black(0.0f, 0.0f, 0.0f, 1.0f);

aiColor4D colourOf(const float* rgb) {
    return aiColor4D(rgb[0], rgb[1], rgb[2], 1.0f);
}

// Finite numbers only: glTF has no NaN or infinity, and a viewer could do
// nothing sensible with them.
bool checkFinite(const char* mapPath, const Map& map, const MapLines& lines, Diagnostic* problem) {
    std::vector<Diagnostic> found;
    if (!checkStartFinite(mapPath, map, lines, Severity::Error, &found)) {
        *problem = found[0];
        return false;
    }
    for (int i = 0; i < map.numSurfaces; i++) {
        const Surface& s = map.surfaces[i];
        bool finite = allFinite(&s.vertices[0][0], 12);
        if (s.textureIndex < 0) {
            finite = finite && allFinite(s.color, 3) && allFinite(s.specular, 3) &&
                     allFinite(s.emission, 3) && std::isfinite(s.shininess);
        }
        if (!finite) {
            *problem = diagnosticAt(Severity::Error, mapPath, lines.blocks[i].line,
                                    "surface %d holds a number that is not finite", i);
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

bool materialBefore(const Surface& a, const Surface& b) {
    float x[10], y[10];
    materialValues(a, x);
    materialValues(b, y);
    return std::lexicographical_compare(x, x + 10, y, y + 10);
}

bool sameMaterial(const Surface& a, const Surface& b) {
    return !materialBefore(a, b) && !materialBefore(b, a);
}

// Each coloured surface's first surface of the same material, by sorting
// equal materials together, the earliest surface first.
std::vector<int> firstOfMaterial(const Map& map) {
    std::vector<int> order, first(map.numSurfaces, -1);
    for (int i = 0; i < map.numSurfaces; i++) {
        if (map.surfaces[i].textureIndex < 0) {
            order.push_back(i);
        }
    }
    const Surface* s = map.surfaces;
    std::sort(order.begin(), order.end(), [s](int a, int b) {
        return materialBefore(s[a], s[b]) || (!materialBefore(s[b], s[a]) && a < b);
    });
    for (size_t k = 0; k < order.size(); k++) {
        bool startsGroup = k == 0 || !sameMaterial(s[order[k - 1]], s[order[k]]);
        first[order[k]] = startsGroup ? order[k] : first[order[k - 1]];
    }
    return first;
}

// Material numbers: texture i is material i, the fixed material without an
// image (an index past the list) is numTextures, and each distinct coloured
// material follows in the order it first appears. *count is how many.
std::vector<int> assignMaterials(const Map& map, int* count) {
    std::vector<int> first = firstOfMaterial(map), materialOf(map.numSurfaces);
    *count = map.numTextures + 1;
    for (int i = 0; i < map.numSurfaces; i++) {
        int index = map.surfaces[i].textureIndex;
        if (index >= 0) {
            materialOf[i] = index < map.numTextures ? index : map.numTextures;
        } else if (first[i] == i) {
            materialOf[i] = (*count)++;
        } else {
            // The first surface of the group came earlier and has its number.
            materialOf[i] = materialOf[first[i]];
        }
    }
    return materialOf;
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

// One surface's four corners at vertex v and its two triangles at face f.
void addQuad(aiMesh* mesh, const Surface& s, unsigned v, unsigned f) {
    aiVector3D normal = unitNormal(s);
    for (int corner = 0; corner < 4; corner++) {
        mesh->mVertices[v + corner] = cornerOf(s, corner);
        mesh->mNormals[v + corner] = normal;
        mesh->mTextureCoords[0][v + corner] =
            aiVector3D(cornerUv[corner][0], cornerUv[corner][1], 0.0f);
    }
    for (const unsigned* triangle : quadTriangles) {
        aiFace& face = mesh->mFaces[f++];
        face.mIndices = new unsigned[3];
        face.mNumIndices = 3;
        for (int k = 0; k < 3; k++) {
            face.mIndices[k] = v + triangle[k];
        }
    }
}

std::unique_ptr<aiMesh> buildMesh(const Map& map, const std::vector<int>& materialOf, int material,
                                  int count) {
    std::unique_ptr<aiMesh> mesh(new aiMesh);
    unsigned vertices = 4u * (unsigned)count;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mVertices = new aiVector3D[vertices];
    mesh->mNormals = new aiVector3D[vertices];
    mesh->mTextureCoords[0] = new aiVector3D[vertices];
    mesh->mNumUVComponents[0] = 2;
    mesh->mFaces = new aiFace[2u * (unsigned)count];
    mesh->mNumVertices = vertices;
    mesh->mNumFaces = 2u * (unsigned)count;
    unsigned v = 0;
    for (int i = 0; i < map.numSurfaces; i++) {
        if (materialOf[i] == material) {
            addQuad(mesh.get(), map.surfaces[i], v, v / 2);
            v += 4;
        }
    }
    return mesh;
}

// The programs' fixed material of textured surfaces (drawing.h), with the
// image when there is one.
std::unique_ptr<aiMaterial> texturedMaterial(const char* name, const char* texturePath) {
    std::unique_ptr<aiMaterial> material(new aiMaterial);
    aiString materialName(name);
    material->AddProperty(&materialName, AI_MATKEY_NAME);
    aiColor4D diffuse = colourOf(texturedDiffuse), ambient = colourOf(texturedAmbient);
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    material->AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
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

std::unique_ptr<aiMaterial> colouredMaterial(const char* name, const Surface& s) {
    std::unique_ptr<aiMaterial> material(new aiMaterial);
    aiString materialName(name);
    material->AddProperty(&materialName, AI_MATKEY_NAME);
    const float ambientRgb[3] = {s.color[0] * colouredAmbientShare,
                                 s.color[1] * colouredAmbientShare,
                                 s.color[2] * colouredAmbientShare};
    aiColor4D diffuse = colourOf(s.color), ambient = colourOf(ambientRgb);
    aiColor4D specular = colourOf(s.specular), emission = colourOf(s.emission);
    material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
    material->AddProperty(&ambient, 1, AI_MATKEY_COLOR_AMBIENT);
    material->AddProperty(&specular, 1, AI_MATKEY_COLOR_SPECULAR);
    material->AddProperty(&emission, 1, AI_MATKEY_COLOR_EMISSIVE);
    material->AddProperty(&s.shininess, 1, AI_MATKEY_SHININESS);
    return material;
}

// Material m: a texture's, the fixed one without an image, or a colour's,
// named without blanks, which MTL files cannot hold.
std::unique_ptr<aiMaterial> materialFor(const Map& map, const std::vector<int>& materialOf, int m,
                                        const std::vector<std::string>& paths, std::string* name) {
    char text[32];
    if (m < map.numTextures) {
        snprintf(text, sizeof text, "texture-%d", m);
        *name = text;
        return texturedMaterial(text, paths[m].empty() ? nullptr : paths[m].c_str());
    }
    if (m == map.numTextures) {
        *name = "texture-missing";
        return texturedMaterial(name->c_str(), nullptr);
    }
    int first = (int)(std::find(materialOf.begin(), materialOf.end(), m) - materialOf.begin());
    snprintf(text, sizeof text, "colour-%d", m - map.numTextures - 1);
    *name = text;
    return colouredMaterial(text, map.surfaces[first]);
}

// Plain arrays that the scene deletes, filled from what was built whole.
template <typename T> T** sceneArray(std::vector<std::unique_ptr<T>>* items) {
    T** array = new T*[items->size()];
    for (size_t i = 0; i < items->size(); i++) {
        array[i] = (*items)[i].release();
    }
    return array;
}

// Only what surfaces use becomes a material and a mesh: an empty mesh is
// not valid glTF.
bool addMaterialsAndMeshes(aiScene* scene, const Map& map, const std::vector<int>& materialOf,
                           int materials, const std::vector<std::string>& paths,
                           Diagnostic* problem) {
    std::vector<int> counts(materials, 0);
    for (int material : materialOf) {
        counts[material]++;
    }
    std::vector<std::unique_ptr<aiMaterial>> built;
    std::vector<std::unique_ptr<aiMesh>> meshes;
    for (int m = 0; m < materials; m++) {
        // Assimp counts vertices in 32 bits, and glTF indexes them so.
        if ((uint64_t)counts[m] * 4 > UINT32_MAX) {
            *problem =
                errorIn("", "%d surfaces of one material are more than a mesh can hold", counts[m]);
            return false;
        }
        if (counts[m] > 0) {
            std::string name;
            built.push_back(materialFor(map, materialOf, m, paths, &name));
            meshes.push_back(buildMesh(map, materialOf, m, counts[m]));
            meshes.back()->mMaterialIndex = (unsigned)built.size() - 1;
            meshes.back()->mName = aiString(name);
        }
    }
    scene->mNumMaterials = (unsigned)built.size();
    scene->mMaterials = sceneArray(&built);
    scene->mNumMeshes = (unsigned)meshes.size();
    scene->mMeshes = sceneArray(&meshes);
    aiNode* root = scene->mRootNode;
    if (scene->mNumMeshes > 0) {
        root->mMeshes = new unsigned[scene->mNumMeshes];
        for (; root->mNumMeshes < scene->mNumMeshes; root->mNumMeshes++) {
            root->mMeshes[root->mNumMeshes] = root->mNumMeshes;
        }
    }
    return true;
}

// Embedded images are the PNG files' bytes, as glTF keeps them, named "*k"
// by their place in the scene's list; paths[i] becomes texture i's name.
void embedTextures(aiScene* scene, const std::vector<PngImage>& textures,
                   std::vector<std::string>* paths) {
    std::vector<std::unique_ptr<aiTexture>> embedded;
    for (size_t i = 0; i < textures.size(); i++) {
        (*paths)[i].clear();
        if (textures[i].empty()) {
            continue;
        }
        std::unique_ptr<aiTexture> texture(new aiTexture);
        size_t texels = (textures[i].size() + sizeof(aiTexel) - 1) / sizeof(aiTexel);
        texture->pcData = new aiTexel[texels];
        memcpy(texture->pcData, textures[i].data(), textures[i].size());
        texture->mWidth = (unsigned)textures[i].size();
        texture->mHeight = 0;
        strcpy(texture->achFormatHint, "png");
        // Named by number: a name from the map could be any text, even the
        // camera's, which must appear once in the file.
        texture->mFilename = aiString("texture-" + std::to_string(i) + ".png");
        (*paths)[i] = "*" + std::to_string(embedded.size());
        embedded.push_back(std::move(texture));
    }
    scene->mNumTextures = (unsigned)embedded.size();
    scene->mTextures = sceneArray(&embedded);
}

void addCamera(aiScene* scene, const Map& map) {
    std::unique_ptr<aiCamera> camera(new aiCamera);
    camera->mName = cameraName;
    camera->mPosition = aiVector3D(0.0f, 0.0f, 0.0f);
    camera->mLookAt = aiVector3D(0.0f, 0.0f, -1.0f);
    camera->mUp = aiVector3D(0.0f, 1.0f, 0.0f);
    camera->mAspect = (float)cameraAspect;
    camera->mHorizontalFOV = (float)(2.0 * std::atan(std::tan(cameraYFov / 2.0) * cameraAspect));
    camera->mClipPlaneNear = (float)cameraNear;
    camera->mClipPlaneFar = (float)cameraFar;
    StartPose pose = startPoseOf(map);
    float q[4];
    cameraRotation(pose, q);
    aiNode* node = new aiNode(cameraName);
    node->mTransformation =
        aiMatrix4x4(aiVector3D(1.0f, 1.0f, 1.0f), aiQuaternion(q[3], q[0], q[1], q[2]),
                    aiVector3D(pose.eye[0], pose.eye[1], pose.eye[2]));
    scene->mRootNode->addChildren(1, &node);
    scene->mCameras = new aiCamera* [1] { camera.release() };
    scene->mNumCameras = 1;
}

} // namespace

std::unique_ptr<aiScene> buildHouseScene(const char* mapPath, const Map& map, const MapLines& lines,
                                         const std::vector<PngImage>& textures,
                                         const std::vector<std::string>& texturePaths, bool embed,
                                         Diagnostic* problem) {
    if (!checkFinite(mapPath, map, lines, problem)) {
        return nullptr;
    }
    int materials = 0;
    std::vector<int> materialOf = assignMaterials(map, &materials);
    std::unique_ptr<aiScene> scene(new aiScene);
    scene->mRootNode = new aiNode("house");
    std::vector<std::string> paths = texturePaths;
    if (embed && map.numTextures > 0) {
        embedTextures(scene.get(), textures, &paths);
    }
    if (!addMaterialsAndMeshes(scene.get(), map, materialOf, materials, paths, problem)) {
        return nullptr;
    }
    addCamera(scene.get(), map);
    return scene;
}

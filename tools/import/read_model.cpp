// The reading side: Assimp's scene becomes triangles in map units, looks and
// decoded images. Everything a file says is checked before it is used, since
// this is the part that sees hostile files.
#include "tools/import/import.h"

#include <assimp/DefaultLogger.hpp>
#include <assimp/GltfMaterial.h>
#include <assimp/Importer.hpp>
#include <assimp/LogStream.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <stb_image.h>
#include <sys/stat.h>

namespace {

// Assimp reads on past these and hands back what is left. A walk through a
// model with faces missing or its materials gone looks broken for no reason
// the user can see, so such a file is refused with Assimp's own words.
const char* const damageSigns[] = {
    "dropped",                        // glTF: indices out of range, vertex counts cut short
    "Ignoring empty face",            // OBJ: an "f" line without corners
    "Unable to locate material file", // OBJ: the .mtl named by mtllib is not there
};

// One stream for the process: Assimp's logger is global and owns its streams.
class DamageStream : public Assimp::LogStream {
  public:
    void write(const char* message) override {
        if (!found || !found->empty()) {
            return;
        }
        for (const char* sign : damageSigns) {
            if (strstr(message, sign)) {
                // Assimp prefixes "Error, T0: "; the reader's words follow.
                const char* text = strstr(message, "T0: ");
                *found = text ? text + 4 : message;
                while (!found->empty() && (found->back() == '\n' || found->back() == '\r')) {
                    found->pop_back();
                }
                return;
            }
        }
    }
    std::string* found = nullptr;
};

DamageStream* damageStream() {
    static DamageStream* stream = nullptr;
    if (!stream) {
        Assimp::DefaultLogger::create("", Assimp::Logger::NORMAL, 0);
        stream = new DamageStream;
        Assimp::DefaultLogger::get()->attachStream(stream,
                                                   Assimp::Logger::Warn | Assimp::Logger::Err);
    }
    return stream;
}

class ReadProgress : public Assimp::ProgressHandler {
  public:
    explicit ReadProgress(bool (*report)(double)) : report(report) {}
    // False cancels the read.
    bool Update(float percentage) override {
        return !report || report(percentage < 0.0f ? 0.0 : percentage);
    }
    bool (*report)(double);
};

struct Matrix {
    double m[4][4];
};

Matrix fromAssimp(const aiMatrix4x4& a) {
    const double rows[4][4] = {{a.a1, a.a2, a.a3, a.a4},
                               {a.b1, a.b2, a.b3, a.b4},
                               {a.c1, a.c2, a.c3, a.c4},
                               {a.d1, a.d2, a.d3, a.d4}};
    Matrix r;
    memcpy(r.m, rows, sizeof rows);
    return r;
}

Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
        }
    }
    return r;
}

// The model's axes to the map's: Y up, scaled to map units. Z-up files turn
// about X so that +z becomes up and +y points away from the viewer.
Matrix modelToMap(const ImportOptions& options) {
    double s = options.scale;
    Matrix r = {{{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}, {0, 0, 0, 1}}};
    if (options.zUp) {
        r = {{{s, 0, 0, 0}, {0, 0, s, 0}, {0, -s, 0, 0}, {0, 0, 0, 1}}};
    }
    return r;
}

void transformPoint(const Matrix& m, const aiVector3D& v, double out[3]) {
    for (int i = 0; i < 3; i++) {
        out[i] = m.m[i][0] * v.x + m.m[i][1] * v.y + m.m[i][2] * v.z + m.m[i][3];
    }
}

void transformDirection(const Matrix& m, const aiVector3D& v, double out[3]) {
    for (int i = 0; i < 3; i++) {
        out[i] = m.m[i][0] * v.x + m.m[i][1] * v.y + m.m[i][2] * v.z;
    }
}

double determinant3(const Matrix& m) {
    return m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
           m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
           m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
}

// The map's pitch (positive looks down) and yaw (positive turns right, 0
// looks along -z) of a direction.
void directionAngles(const double d[3], float* pitch, float* yaw) {
    double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(length > 0.0) || !std::isfinite(length)) {
        *pitch = 0.0f;
        *yaw = 0.0f;
        return;
    }
    double y = d[1] / length;
    y = y > 1.0 ? 1.0 : (y < -1.0 ? -1.0 : y);
    const double degrees = 180.0 / M_PI;
    *pitch = (float)(-std::asin(y) * degrees);
    *yaw = (float)(std::atan2(d[0], -d[2]) * degrees);
}

// The node's transform from the scene's root, walking up its parents.
Matrix globalTransform(const aiNode* node) {
    Matrix r = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    for (int depth = 0; node && depth < 10000; depth++, node = node->mParent) {
        r = multiply(fromAssimp(node->mTransformation), r);
    }
    return r;
}

bool cameraPose(const aiScene* scene, const Matrix& toMap, StartPose* pose) {
    const aiCamera* camera = scene->mCameras[0];
    if (!camera || !scene->mRootNode) {
        return false;
    }
    const aiNode* node = scene->mRootNode->FindNode(camera->mName);
    Matrix world = multiply(toMap, node ? globalTransform(node) : globalTransform(nullptr));
    double eye[3], look[3];
    transformPoint(world, camera->mPosition, eye);
    transformDirection(world, camera->mLookAt, look);
    for (int i = 0; i < 3; i++) {
        pose->eye[i] = (float)eye[i];
        if (!std::isfinite(pose->eye[i])) {
            return false;
        }
    }
    directionAngles(look, &pose->pitch, &pose->yaw);
    return true;
}

float clamp01(float v) {
    return std::isfinite(v) ? (v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v)) : 0.0f;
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

std::string folderOf(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? std::string(path, slash + 1) : std::string();
}

// What the reader keeps per material of the scene.
struct MaterialInfo {
    Look look;
    bool doubleSided = false;
    bool transparent = false;
    unsigned uvChannel = 0;
    std::string imageName; // empty when untextured
    bool used = false;
};

MaterialInfo materialInfo(const aiMaterial* material) {
    MaterialInfo info;
    Look& look = info.look;
    aiColor4D colour;
    if (aiGetMaterialColor(material, AI_MATKEY_COLOR_DIFFUSE, &colour) == AI_SUCCESS) {
        look.color[0] = clamp01(colour.r);
        look.color[1] = clamp01(colour.g);
        look.color[2] = clamp01(colour.b);
    }
    float strength = 1.0f;
    aiGetMaterialFloat(material, AI_MATKEY_SHININESS_STRENGTH, &strength);
    if (!std::isfinite(strength) || strength < 0.0f) {
        strength = 1.0f;
    }
    if (aiGetMaterialColor(material, AI_MATKEY_COLOR_SPECULAR, &colour) == AI_SUCCESS) {
        look.specular[0] = clamp01(colour.r * strength);
        look.specular[1] = clamp01(colour.g * strength);
        look.specular[2] = clamp01(colour.b * strength);
    }
    if (aiGetMaterialColor(material, AI_MATKEY_COLOR_EMISSIVE, &colour) == AI_SUCCESS) {
        look.emission[0] = clamp01(colour.r);
        look.emission[1] = clamp01(colour.g);
        look.emission[2] = clamp01(colour.b);
    }
    float shininess = 0.0f;
    if (aiGetMaterialFloat(material, AI_MATKEY_SHININESS, &shininess) == AI_SUCCESS &&
        std::isfinite(shininess)) {
        look.shininess = shininess < 0.0f ? 0.0f : (shininess > 128.0f ? 128.0f : shininess);
    }
    int twoSided = 0;
    if (aiGetMaterialInteger(material, AI_MATKEY_TWOSIDED, &twoSided) == AI_SUCCESS) {
        info.doubleSided = twoSided != 0;
    }
    float opacity = 1.0f;
    if (aiGetMaterialFloat(material, AI_MATKEY_OPACITY, &opacity) == AI_SUCCESS && opacity < 1.0f) {
        info.transparent = true;
    }
    aiString alphaMode;
    if (aiGetMaterialString(material, AI_MATKEY_GLTF_ALPHAMODE, &alphaMode) == AI_SUCCESS &&
        strcmp(alphaMode.C_Str(), "BLEND") == 0) {
        info.transparent = true;
    }
    for (aiTextureType type : {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR}) {
        aiString path;
        if (material->GetTextureCount(type) == 0 ||
            material->GetTexture(type, 0, &path) != AI_SUCCESS || path.length == 0) {
            continue;
        }
        info.imageName = path.C_Str();
        int mode = aiTextureMapMode_Wrap;
        if (aiGetMaterialInteger(material, AI_MATKEY_MAPPINGMODE_U(type, 0), &mode) == AI_SUCCESS) {
            look.wrapU = wrapOf(mode);
        }
        mode = aiTextureMapMode_Wrap;
        if (aiGetMaterialInteger(material, AI_MATKEY_MAPPINGMODE_V(type, 0), &mode) == AI_SUCCESS) {
            look.wrapV = wrapOf(mode);
        }
        int channel = 0;
        if (aiGetMaterialInteger(material, AI_MATKEY_UVWSRC(type, 0), &channel) == AI_SUCCESS &&
            channel >= 0 && channel < AI_MAX_NUMBER_OF_TEXTURECOORDS) {
            info.uvChannel = (unsigned)channel;
        }
        break;
    }
    return info;
}

// Looks are shared between faces that show the same thing; vertex colours
// make a look per colour.
int lookIndex(Model* model, std::map<std::string, int>* known, const Look& look) {
    std::string key((const char*)&look, sizeof look);
    auto found = known->find(key);
    if (found != known->end()) {
        return found->second;
    }
    int index = (int)model->looks.size();
    model->looks.push_back(look);
    (*known)[key] = index;
    return index;
}

struct Reader {
    const char* path;
    const aiScene* scene;
    Matrix toMap;
    Model* model;
    std::vector<MaterialInfo> materials;
    std::vector<int> materialLook; // per material: its look, once its image is known
    std::map<std::string, int> imageIndex;
    std::map<std::string, int> knownLooks;
    bool filesAllowed; // false for a model read from memory
};

int imageFor(Reader* reader, const std::string& name, bool* ok) {
    auto found = reader->imageIndex.find(name);
    if (found != reader->imageIndex.end()) {
        return found->second;
    }
    Image image;
    const aiTexture* embedded = reader->scene->GetEmbeddedTexture(name.c_str());
    if (embedded && embedded->mHeight == 0) {
        *ok = decodeImage(reader->path, name.c_str(), (const uint8_t*)embedded->pcData,
                          embedded->mWidth, &image);
    } else if (embedded) {
        // Raw texels, blue, green, red and alpha, top row first.
        int64_t count = (int64_t)embedded->mWidth * (int64_t)embedded->mHeight;
        *ok = embedded->pcData && embedded->mWidth <= (1u << 16) &&
              embedded->mHeight <= (1u << 16) && count > 0;
        if (*ok) {
            image.rgb.reset((uint8_t*)malloc((size_t)count * 3));
            *ok = image.rgb != nullptr;
        }
        if (*ok) {
            image.width = (int)embedded->mWidth;
            image.height = (int)embedded->mHeight;
            for (int64_t i = 0; i < count; i++) {
                image.rgb[i * 3] = embedded->pcData[i].r;
                image.rgb[i * 3 + 1] = embedded->pcData[i].g;
                image.rgb[i * 3 + 2] = embedded->pcData[i].b;
            }
        } else {
            fprintf(stderr, "%s: the embedded image %s cannot be used\n", reader->path,
                    name.c_str());
        }
    } else if (name[0] == '*') {
        fprintf(stderr, "%s: the model names an embedded image %s that it does not hold\n",
                reader->path, name.c_str());
        *ok = false;
    } else if (!reader->filesAllowed) {
        fprintf(stderr, "%s: the image %s lies outside the model\n", reader->path, name.c_str());
        *ok = false;
    } else {
        *ok = decodeImage(reader->path, name.c_str(), nullptr, 0, &image);
    }
    if (!*ok) {
        return -1;
    }
    image.name = name;
    int index = (int)reader->model->images.size();
    reader->model->images.push_back(std::move(image));
    reader->imageIndex[name] = index;
    return index;
}

bool readMesh(Reader* reader, const aiMesh* mesh, const Matrix& world) {
    Model* model = reader->model;
    if (!mesh || mesh->mMaterialIndex >= reader->materials.size() || !mesh->mVertices) {
        return true;
    }
    MaterialInfo& material = reader->materials[mesh->mMaterialIndex];
    material.used = true;
    int& look = reader->materialLook[mesh->mMaterialIndex];
    if (look < 0) {
        Look materialLook = material.look;
        if (!material.imageName.empty()) {
            bool ok = true;
            materialLook.image = imageFor(reader, material.imageName, &ok);
            if (!ok) {
                return false;
            }
        }
        look = lookIndex(model, &reader->knownLooks, materialLook);
    }
    // A copy: vertex colours add looks, which may move the vector.
    const Look base = model->looks[look];
    bool textured = base.image >= 0;
    const aiVector3D* uvs = textured ? mesh->mTextureCoords[material.uvChannel] : nullptr;
    const aiColor4D* colours = textured ? nullptr : mesh->mColors[0];
    // A mirroring transform turns the corners' order round; swapping two of
    // them keeps the front face the front.
    bool mirrored = determinant3(world) < 0.0;
    for (unsigned f = 0; f < mesh->mNumFaces; f++) {
        const aiFace& face = mesh->mFaces[f];
        if (!face.mIndices || face.mNumIndices == 0) {
            continue;
        }
        if (face.mNumIndices == 1) {
            model->counts.points++;
            continue;
        }
        if (face.mNumIndices == 2) {
            model->counts.lines++;
            continue;
        }
        if (face.mNumIndices != 3) {
            continue; // triangulation leaves none
        }
        model->counts.triangles++;
        double corners[3][3];
        float uv[3][2] = {{0, 0}, {0, 0}, {0, 0}};
        bool inRange = true;
        float colourSum[3] = {0, 0, 0};
        for (int c = 0; c < 3; c++) {
            unsigned index = face.mIndices[mirrored ? 2 - c : c];
            if (index >= mesh->mNumVertices) {
                inRange = false;
                break;
            }
            transformPoint(world, mesh->mVertices[index], corners[c]);
            if (uvs) {
                uv[c][0] = uvs[index].x;
                uv[c][1] = uvs[index].y;
            }
            if (colours) {
                colourSum[0] += colours[index].r;
                colourSum[1] += colours[index].g;
                colourSum[2] += colours[index].b;
            }
        }
        if (!inRange) {
            fprintf(stderr, "%s: a face of mesh \"%s\" uses a vertex the mesh does not have\n",
                    reader->path, mesh->mName.C_Str());
            return false;
        }
        int faceLook = look;
        if (colours) {
            Look coloured = base;
            for (int i = 0; i < 3; i++) {
                coloured.color[i] = clamp01(colourSum[i] / 3.0f);
            }
            faceLook = lookIndex(model, &reader->knownLooks, coloured);
        }
        addTriangle(model, corners, uv, faceLook, material.doubleSided);
    }
    return true;
}

bool readNodes(Reader* reader) {
    struct Pending {
        const aiNode* node;
        Matrix world;
    };
    std::vector<Pending> stack;
    stack.push_back(
        {reader->scene->mRootNode,
         multiply(reader->toMap, fromAssimp(reader->scene->mRootNode->mTransformation))});
    // Assimp refuses a node that is its own ancestor; the cap guards the
    // rest.
    int64_t visited = 0;
    while (!stack.empty()) {
        Pending pending = stack.back();
        stack.pop_back();
        if (++visited > 10000000) {
            fprintf(stderr, "%s: the model's node tree does not end\n", reader->path);
            return false;
        }
        const aiNode* node = pending.node;
        for (unsigned i = 0; i < node->mNumMeshes; i++) {
            if (!node->mMeshes || node->mMeshes[i] >= reader->scene->mNumMeshes) {
                continue;
            }
            if (!readMesh(reader, reader->scene->mMeshes[node->mMeshes[i]], pending.world)) {
                return false;
            }
        }
        for (unsigned i = node->mNumChildren; i-- > 0;) {
            if (node->mChildren && node->mChildren[i]) {
                stack.push_back(
                    {node->mChildren[i],
                     multiply(pending.world, fromAssimp(node->mChildren[i]->mTransformation))});
            }
        }
    }
    return true;
}

bool (*readProgress)(double) = nullptr;

// Only plain files: a model that names a pipe or a device would hang the
// import or read without end.
FILE* openImage(const char* path) {
    struct stat info;
    if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    return fopen(path, "rb");
}

bool noFaces(const char* path) {
    fprintf(stderr, "%s: the model has no faces to walk\n", path);
    return false;
}

} // namespace

void setReadProgress(bool (*report)(double)) {
    readProgress = report;
}

bool decodeImage(const char* modelPath, const char* name, const uint8_t* bytes, size_t size,
                 Image* image) {
    int width = 0, height = 0, channels = 0;
    uint8_t* pixels = nullptr;
    std::string file;
    if (size > 0) {
        if (size > (size_t)INT32_MAX) {
            fprintf(stderr, "%s: the embedded image %s is too large\n", modelPath, name);
            return false;
        }
        pixels = stbi_load_from_memory(bytes, (int)size, &width, &height, &channels, 3);
        if (!pixels) {
            fprintf(stderr, "%s: the embedded image %s cannot be decoded: %s\n", modelPath, name,
                    stbi_failure_reason());
            return false;
        }
    } else {
        // Modellers on other systems write backslashes, and often a full path
        // from the machine the model was made on: try the name beside the
        // model as well.
        std::string relative = name;
        for (char& c : relative) {
            if (c == '\\') {
                c = '/';
            }
        }
        std::string folder = folderOf(modelPath);
        file = relative[0] == '/' ? relative : folder + relative;
        FILE* probe = openImage(file.c_str());
        if (!probe) {
            size_t slash = relative.rfind('/');
            if (slash != std::string::npos) {
                std::string beside = folder + relative.substr(slash + 1);
                probe = openImage(beside.c_str());
                if (probe) {
                    file = beside;
                }
            }
        }
        if (!probe) {
            fprintf(stderr, "%s: cannot open the image %s\n", modelPath, file.c_str());
            return false;
        }
        pixels = stbi_load_from_file(probe, &width, &height, &channels, 3);
        fclose(probe);
        if (!pixels) {
            fprintf(stderr, "%s: the image %s cannot be decoded: %s\n", modelPath, file.c_str(),
                    stbi_failure_reason());
            return false;
        }
    }
    image->width = width;
    image->height = height;
    image->rgb.reset(pixels);
    return true;
}

void addTriangle(Model* model, const double corners[3][3], const float uv[3][2], int look,
                 bool doubleSided) {
    Triangle triangle;
    triangle.look = look;
    for (int c = 0; c < 3; c++) {
        for (int i = 0; i < 3; i++) {
            // -0 and 0 are the same point to the merge, which compares bits.
            triangle.corners[c][i] = (float)corners[c][i] + 0.0f;
            if (!std::isfinite(triangle.corners[c][i])) {
                model->counts.notFinite++;
                return;
            }
        }
        triangle.uv[c][0] = uv[c][0];
        triangle.uv[c][1] = uv[c][1];
        if (!std::isfinite(uv[c][0]) || !std::isfinite(uv[c][1])) {
            model->counts.notFinite++;
            return;
        }
    }
    // On the float corners as the map will hold them, with a margin over the
    // map checker's own test of a zero normal.
    const float(*p)[3] = triangle.corners;
    double u[3], w[3];
    for (int i = 0; i < 3; i++) {
        u[i] = (double)p[1][i] - p[0][i];
        w[i] = (double)p[2][i] - p[0][i];
    }
    double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    double lengths = std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) *
                               (w[0] * w[0] + w[1] * w[1] + w[2] * w[2]));
    if (!(area > 1e-5 * lengths) || !std::isfinite(area)) {
        model->counts.zeroArea++;
        return;
    }
    model->triangles.push_back(triangle);
    if (doubleSided) {
        Triangle back = triangle;
        for (int i = 0; i < 3; i++) {
            back.corners[1][i] = triangle.corners[2][i];
            back.corners[2][i] = triangle.corners[1][i];
        }
        for (int i = 0; i < 2; i++) {
            back.uv[1][i] = triangle.uv[2][i];
            back.uv[2][i] = triangle.uv[1][i];
        }
        model->triangles.push_back(back);
        model->counts.backCopies++;
    }
}

// Lines and points are counted and left out; Assimp keeps them apart.
const unsigned assimpSteps =
    aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure;

// The file at path, or the bytes when there are some (the fuzz target's
// way in, with the format named by formatHint, an extension).
static bool readWith(const char* path, const uint8_t* bytes, size_t size, const char* formatHint,
                     const ImportOptions& options, Model* model) {
    std::string damage;
    DamageStream* stream = damageStream();
    stream->found = &damage;
    Assimp::Importer importer;
    importer.SetProgressHandler(new ReadProgress(readProgress));
    const aiScene* scene = bytes ? importer.ReadFileFromMemory(bytes, size, assimpSteps, formatHint)
                                 : importer.ReadFile(path, assimpSteps);
    stream->found = nullptr;
    // Assimp's check of the scene is what refuses a file of vertices only.
    if (!scene && strstr(importer.GetErrorString(), "mNumMeshes is 0")) {
        return noFaces(path);
    }
    if (!scene) {
        fprintf(stderr, "%s: cannot read the model: %s\n", path, importer.GetErrorString());
        return false;
    }
    if (!damage.empty()) {
        fprintf(stderr, "%s: refused, the model is damaged or incomplete: %s\n", path,
                damage.c_str());
        return false;
    }
    if (!scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
        return noFaces(path);
    }
    Reader reader = {path, scene, modelToMap(options), model, {}, {}, {}, {}, bytes == nullptr};
    for (unsigned i = 0; i < scene->mNumMaterials; i++) {
        reader.materials.push_back(scene->mMaterials[i] ? materialInfo(scene->mMaterials[i])
                                                        : MaterialInfo());
    }
    reader.materialLook.assign(reader.materials.size(), -1);
    // Room for every face once, so the list is not copied as it grows.
    size_t faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; i++) {
        faces += scene->mMeshes[i] ? scene->mMeshes[i]->mNumFaces : 0;
    }
    model->triangles.reserve(faces);
    if (!readNodes(&reader)) {
        return false;
    }
    for (const MaterialInfo& material : reader.materials) {
        model->counts.transparent += material.used && material.transparent;
    }
    model->counts.lights = (int)scene->mNumLights;
    model->counts.animations = (int)scene->mNumAnimations;
    if (scene->mNumCameras > 0 && scene->mCameras) {
        model->hasCamera = cameraPose(scene, reader.toMap, &model->camera);
    }
    if (model->triangles.empty()) {
        return noFaces(path);
    }
    return true;
}

bool readModel(const char* path, const ImportOptions& options, Model* model) {
    return readWith(path, nullptr, 0, nullptr, options, model);
}

bool readModelFromMemory(const uint8_t* bytes, size_t size, const char* formatHint,
                         const ImportOptions& options, Model* model) {
    return readWith("(memory)", bytes, size, formatHint, options, model);
}

StartPose startFromOptions(const ImportOptions& options) {
    Matrix toMap = modelToMap(options);
    StartPose pose;
    for (int i = 0; i < 3; i++) {
        const double* row = toMap.m[i];
        pose.eye[i] = (float)(row[0] * options.start[0] + row[1] * options.start[1] +
                              row[2] * options.start[2] + row[3]);
    }
    pose.pitch = (float)options.start[3];
    pose.yaw = (float)options.start[4];
    return pose;
}

// The node walk and the geometry: every mesh of every node, placed by the
// node transforms in map units, becomes triangles; the camera becomes the
// start pose.
#include "geometry.h"
#include "scene_reader_internal.h"

#include <cmath>
#include <cstring>

namespace {

// A node tree no model needs: deeper than this many parents, or with more
// than this many nodes to visit, it is made up (Assimp refuses a node that
// is its own ancestor; these caps guard the rest).
const int deepestNode = 10000;
const int64_t mostNodes = 10000000;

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
    double size = length(Vec3{d[0], d[1], d[2]});
    if (!(size > 0.0) || !std::isfinite(size)) {
        *pitch = 0.0f;
        *yaw = 0.0f;
        return;
    }
    double y = d[1] / size;
    y = y > 1.0 ? 1.0 : (y < -1.0 ? -1.0 : y);
    const double degrees = 180.0 / M_PI;
    *pitch = (float)(-std::asin(y) * degrees);
    *yaw = (float)(std::atan2(d[0], -d[2]) * degrees);
}

// The node's transform from the scene's root, walking up its parents.
Matrix globalTransform(const aiNode* node) {
    Matrix r = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    for (int depth = 0; node && depth < deepestNode; depth++, node = node->mParent) {
        r = multiply(fromAssimp(node->mTransformation), r);
    }
    return r;
}

// One mesh as its node places it, with what its faces take from the mesh.
struct MeshFaces {
    const aiMesh* mesh;
    Matrix world;
    // A mirroring transform turns the corners' order round; swapping two
    // of them keeps the front face the front.
    bool mirrored;
    const aiVector3D* uvs;    // for a textured look
    const aiColor4D* colours; // vertex colours of a coloured one
};

// Lines and points are counted and left out; true for a triangle.
bool isTriangle(Model* model, const aiFace& face) {
    if (!face.mIndices || face.mNumIndices == 0) {
        return false;
    }
    if (face.mNumIndices == 1) {
        model->counts.points++;
    } else if (face.mNumIndices == 2) {
        model->counts.lines++;
    }
    return face.mNumIndices == 3; // triangulation leaves no more
}

// The corners and texture coordinates of a face and the sum of its vertex
// colours; false when it names a vertex the mesh does not have.
bool faceCorners(const MeshFaces& faces, const aiFace& face, double corners[3][3], float uv[3][2],
                 float colourSum[3]) {
    for (int c = 0; c < 3; c++) {
        unsigned index = face.mIndices[faces.mirrored ? 2 - c : c];
        if (index >= faces.mesh->mNumVertices) {
            return false;
        }
        transformPoint(faces.world, faces.mesh->mVertices[index], corners[c]);
        uv[c][0] = faces.uvs ? faces.uvs[index].x : 0.0f;
        uv[c][1] = faces.uvs ? faces.uvs[index].y : 0.0f;
        if (faces.colours) {
            colourSum[0] += faces.colours[index].r;
            colourSum[1] += faces.colours[index].g;
            colourSum[2] += faces.colours[index].b;
        }
    }
    return true;
}

// Vertex colours give a face the average of its corners.
int colouredLook(SceneReader* reader, const Look& base, const float colourSum[3]) {
    Look coloured = base;
    for (int i = 0; i < 3; i++) {
        coloured.color[i] = clamp01(colourSum[i] / 3.0f);
    }
    return lookIndex(reader, coloured);
}

bool readMesh(SceneReader* reader, const aiMesh* mesh, const Matrix& world) {
    if (!mesh || mesh->mMaterialIndex >= reader->materials.size() || !mesh->mVertices ||
        !mesh->mFaces) {
        return true;
    }
    const MaterialInfo& material = reader->materials[mesh->mMaterialIndex];
    const std::string& pane = reader->paneNames;
    bool paneGlass = !pane.empty() && !material.transparent &&
                     strncmp(mesh->mName.C_Str(), pane.c_str(), pane.size()) == 0;
    if ((material.glass || paneGlass) && !reader->keepGlass) {
        reader->materials[mesh->mMaterialIndex].used = true;
        reader->model->counts.glass += mesh->mNumFaces;
        reader->model->counts.triangles += mesh->mNumFaces;
        return true;
    }
    int look = materialLookIndex(reader, mesh->mMaterialIndex);
    if (look < 0) {
        return false;
    }
    // A copy: vertex colours add looks, which may move the vector.
    const Look base = reader->model->looks[look];
    bool textured = base.image >= 0;
    bool lostImage = !material.imageName.empty() && !textured;
    const MeshFaces faces = {mesh, world, determinant3(world) < 0.0,
                             textured ? mesh->mTextureCoords[material.uvChannel] : nullptr,
                             textured ? nullptr : mesh->mColors[0]};
    Model* model = reader->model;
    for (unsigned f = 0; f < mesh->mNumFaces; f++) {
        if (!isTriangle(model, mesh->mFaces[f])) {
            continue;
        }
        model->counts.triangles++;
        model->counts.lostImage += lostImage;
        double corners[3][3];
        float uv[3][2], colourSum[3] = {0, 0, 0};
        if (!faceCorners(faces, mesh->mFaces[f], corners, uv, colourSum)) {
            reader->problem =
                errorIn(reader->path, "a face of mesh \"%s\" uses a vertex the mesh does not have",
                        mesh->mName.C_Str());
            return false;
        }
        int faceLook = faces.colours ? colouredLook(reader, base, colourSum) : look;
        addTriangle(model, corners, uv, faceLook, material.doubleSided);
    }
    return true;
}

// A double-sided face's back: the same corners the other way round.
Triangle backOf(const Triangle& triangle) {
    Triangle back = triangle;
    back.back = true;
    for (int i = 0; i < 3; i++) {
        back.corners[1][i] = triangle.corners[2][i];
        back.corners[2][i] = triangle.corners[1][i];
    }
    for (int i = 0; i < 2; i++) {
        back.uv[1][i] = triangle.uv[2][i];
        back.uv[2][i] = triangle.uv[1][i];
    }
    return back;
}

// On the float corners as the map will hold them, with a margin over the
// map checker's own test of a zero normal.
bool hasArea(const Triangle& triangle) {
    const float(*p)[3] = triangle.corners;
    Vec3 u = sub(pointAt(p[1]), pointAt(p[0])), w = sub(pointAt(p[2]), pointAt(p[0]));
    double area = length(cross(u, w));
    double lengths = std::sqrt(dot(u, u) * dot(w, w));
    return area > 1e-5 * lengths && std::isfinite(area);
}

} // namespace

Matrix modelToMap(double scale, bool zUp) {
    // Z-up files turn about X so that +z becomes up and +y points away from
    // the viewer.
    double s = scale;
    Matrix r = {{{s, 0, 0, 0}, {0, s, 0, 0}, {0, 0, s, 0}, {0, 0, 0, 1}}};
    if (zUp) {
        r = {{{s, 0, 0, 0}, {0, 0, s, 0}, {0, -s, 0, 0}, {0, 0, 0, 1}}};
    }
    return r;
}

// Assimp 5.2's glTF reader copies a camera node's translation into the
// camera's own position too, so the node's transform would move the camera
// twice as far. glTF cameras sit at their node's origin.
bool positionRepeatsNode(const aiScene* scene, const aiNode* node, const aiCamera* camera) {
    aiString format;
    if (!node || !scene->mMetaData || !scene->mMetaData->Get("SourceAsset_Format", format) ||
        strncmp(format.C_Str(), "glTF", 4) != 0) {
        return false;
    }
    const aiMatrix4x4& m = node->mTransformation;
    const aiVector3D& p = camera->mPosition;
    return p.x == m.a4 && p.y == m.b4 && p.z == m.c4;
}

bool cameraPose(const aiScene* scene, const Matrix& toMap, StartPose* pose) {
    const aiCamera* camera = scene->mCameras[0];
    if (!camera || !scene->mRootNode) {
        return false;
    }
    const aiNode* node = scene->mRootNode->FindNode(camera->mName);
    Matrix world = multiply(toMap, node ? globalTransform(node) : globalTransform(nullptr));
    double eye[3], look[3];
    aiVector3D position =
        positionRepeatsNode(scene, node, camera) ? aiVector3D() : camera->mPosition;
    transformPoint(world, position, eye);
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

bool readNodes(SceneReader* reader) {
    struct Pending {
        const aiNode* node;
        Matrix world;
    };
    const aiScene* scene = reader->scene;
    std::vector<Pending> stack = {
        {scene->mRootNode, multiply(reader->toMap, fromAssimp(scene->mRootNode->mTransformation))}};
    for (int64_t visited = 1; !stack.empty(); visited++) {
        Pending pending = stack.back();
        stack.pop_back();
        if (visited > mostNodes) {
            reader->problem = errorIn(reader->path, "the model's node tree does not end");
            return false;
        }
        const aiNode* node = pending.node;
        for (unsigned i = 0; i < node->mNumMeshes; i++) {
            if (node->mMeshes && node->mMeshes[i] < scene->mNumMeshes &&
                !readMesh(reader, scene->mMeshes[node->mMeshes[i]], pending.world)) {
                return false;
            }
        }
        for (unsigned i = node->mNumChildren; i-- > 0;) {
            const aiNode* child = node->mChildren ? node->mChildren[i] : nullptr;
            if (child) {
                stack.push_back(
                    {child, multiply(pending.world, fromAssimp(child->mTransformation))});
            }
        }
    }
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
        }
        triangle.uv[c][0] = uv[c][0];
        triangle.uv[c][1] = uv[c][1];
    }
    if (!allFinite(&triangle.corners[0][0], 9) || !allFinite(&triangle.uv[0][0], 6)) {
        model->counts.notFinite++;
        return;
    }
    if (!hasArea(triangle)) {
        model->counts.zeroArea++;
        return;
    }
    model->triangles.push_back(triangle);
    if (doubleSided) {
        model->triangles.push_back(backOf(triangle));
        model->counts.backCopies++;
    }
}

#include "bitmap.h"
#include "export_house.h"
#include "test_support.h"

#include <algorithm>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <stb_image.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs the program's whole code in folder, as a user would from there.
ToolRun runExportIn(const std::string& folder, std::vector<std::string> args) {
    args.insert(args.begin(), "roomwalk-export");
    char saved[4096];
    EXPECT_NE(getcwd(saved, sizeof saved), nullptr);
    EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
    ToolRun run = runTool(runExport, args);
    EXPECT_EQ(chdir(saved), 0);
    return run;
}

// A fresh empty folder for one case's output.
std::string outputFolder(const std::string& name) {
    std::string folder = tempDir() + "/export-" + name;
    mkdir(folder.c_str(), 0755);
    return folder;
}

std::set<std::string> filesIn(const std::string& folder) {
    std::set<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dir) {
        struct dirent* entry = readdir(dir);
        if (!entry) {
            break;
        }
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            names.insert(entry->d_name);
        }
    }
    if (dir) {
        closedir(dir);
    }
    return names;
}

const std::string houseDir = ROOMWALK_HOUSE_DIR;

// One triangle as a viewer sees it: corners, texture coordinates and what
// colours it, all as floats, so that the exported and the expected lists
// compare exactly whatever order the writer and reader put them in.
struct Triangle {
    std::vector<float> corners; // x y z u v, three times
    std::string material;       // texture file, or the colours
    bool operator<(const Triangle& other) const {
        return std::tie(corners, material) < std::tie(other.corners, other.material);
    }
    bool operator==(const Triangle& other) const {
        return corners == other.corners && material == other.material;
    }
};

std::string colours(const float* diffuse, const float* emissive, const float* specular) {
    char text[200];
    snprintf(text, sizeof text,
             "diffuse %.6g %.6g %.6g emissive %.6g %.6g %.6g specular %.6g %.6g %.6g", diffuse[0],
             diffuse[1], diffuse[2], emissive[0], emissive[1], emissive[2], specular[0],
             specular[1], specular[2]);
    return text;
}

// What the programs draw, from the map: the quad split along corners 0-2,
// the corner table's texture coordinates (t = 1 at the top of the picture,
// corners 0 and 3).
std::vector<Triangle> expectedTriangles(const Map* map) {
    const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    const float grey[3] = {0.8f, 0.8f, 0.8f}, black[3] = {0, 0, 0};
    std::vector<Triangle> out;
    for (int i = 0; i < map->numSurfaces; i++) {
        const Surface& s = map->surfaces[i];
        // Textured surfaces have the programs' fixed material.
        std::string material = s.textureIndex >= 0
                                   ? colours(grey, black, black) + " shininess " +
                                         std::to_string(0.0f) + " texture " +
                                         textureName(map, s.textureIndex)
                                   : colours(s.color, s.emission, s.specular) + " shininess " +
                                         std::to_string(s.shininess);
        for (const int* corners : {(const int[]){0, 1, 2}, (const int[]){0, 2, 3}}) {
            Triangle t;
            for (int k = 0; k < 3; k++) {
                const float* v = s.vertices[corners[k]];
                t.corners.insert(t.corners.end(),
                                 {v[0], v[1], v[2], uv[corners[k]][0], uv[corners[k]][1]});
            }
            t.material = material;
            out.push_back(t);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The pixels of a texture as the BMP reader gives them: rows from the
// bottom of the picture, padded, red green blue.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // top row first, unpadded
};

Pixels bmpPixels(const std::string& path) {
    Pixels p;
    Bitmap bitmap(path.c_str());
    if (!bitmap.getData()) {
        return p;
    }
    p.width = bitmap.getWidth();
    p.height = bitmap.getHeight();
    for (int row = p.height - 1; row >= 0; row--) {
        const uint8_t* start = bitmap.getData() + (size_t)row * bitmap.rowSize();
        p.rgb.insert(p.rgb.end(), start, start + 3 * p.width);
    }
    return p;
}

Pixels pngPixels(const uint8_t* bytes, size_t size) {
    Pixels p;
    int channels = 0;
    stbi_uc* data = stbi_load_from_memory(bytes, (int)size, &p.width, &p.height, &channels, 3);
    if (data) {
        p.rgb.assign(data, data + (size_t)p.width * p.height * 3);
        stbi_image_free(data);
    }
    return p;
}

Pixels pngFile(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    std::vector<uint8_t> bytes;
    if (file) {
        uint8_t chunk[65536];
        size_t got;
        while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        fclose(file);
    }
    return pngPixels(bytes.data(), bytes.size());
}

// The imported triangles, with each textured material's image checked
// against the BMP it came from (textureOf maps image file names back).
std::vector<Triangle> importedTriangles(const aiScene* scene, const std::string& folder,
                                        const Map* map) {
    std::vector<std::string> materials;
    for (unsigned m = 0; m < scene->mNumMaterials; m++) {
        const aiMaterial* material = scene->mMaterials[m];
        aiColor4D diffuse(0, 0, 0, 0), emissive(0, 0, 0, 0);
        material->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
        material->Get(AI_MATKEY_COLOR_EMISSIVE, emissive);
        aiColor4D specular(0, 0, 0, 0);
        material->Get(AI_MATKEY_COLOR_SPECULAR, specular);
        const float sp[3] = {specular.r, specular.g, specular.b};
        const float d[3] = {diffuse.r, diffuse.g, diffuse.b},
                    e[3] = {emissive.r, emissive.g, emissive.b};
        std::string text = colours(d, e, sp);
        float shininess = -1;
        if (material->Get(AI_MATKEY_SHININESS, shininess) == aiReturn_SUCCESS) {
            text += " shininess " + std::to_string(shininess);
        }
        aiString path;
        if (material->GetTexture(aiTextureType_DIFFUSE, 0, &path) == aiReturn_SUCCESS ||
            material->GetTexture(aiTextureType_BASE_COLOR, 0, &path) == aiReturn_SUCCESS) {
            Pixels image;
            const aiTexture* embedded = scene->GetEmbeddedTexture(path.C_Str());
            if (embedded) {
                EXPECT_EQ(embedded->mHeight, 0u) << "compressed, as the PNG file";
                image =
                    pngPixels(reinterpret_cast<const uint8_t*>(embedded->pcData), embedded->mWidth);
            } else {
                image = pngFile(folder + "/" + path.C_Str());
            }
            // Which texture: the one whose pixels these are.
            std::string source;
            for (int i = 0; i < map->numTextures && source.empty(); i++) {
                Pixels bmp = bmpPixels(houseDir + "/" + textureName(map, i));
                if (bmp.width == image.width && bmp.height == image.height &&
                    bmp.rgb == image.rgb) {
                    source = textureName(map, i);
                }
            }
            EXPECT_FALSE(source.empty())
                << "the image of " << path.C_Str() << " equals no texture of the map";
            text += " texture " + source;
        }
        materials.push_back(text);
    }
    std::vector<Triangle> out;
    for (unsigned m = 0; m < scene->mNumMeshes; m++) {
        const aiMesh* mesh = scene->mMeshes[m];
        EXPECT_TRUE(mesh->HasTextureCoords(0));
        for (unsigned f = 0; f < mesh->mNumFaces; f++) {
            const aiFace& face = mesh->mFaces[f];
            EXPECT_EQ(face.mNumIndices, 3u);
            Triangle t;
            for (unsigned k = 0; k < face.mNumIndices; k++) {
                const aiVector3D& v = mesh->mVertices[face.mIndices[k]];
                const aiVector3D& uv = mesh->mTextureCoords[0][face.mIndices[k]];
                t.corners.insert(t.corners.end(), {v.x, v.y, v.z, uv.x, uv.y});
            }
            t.material = materials.at(mesh->mMaterialIndex);
            out.push_back(t);
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A triangle's corners in a canonical rotation, so that a reader that
// starts a triangle at another corner still matches; the winding stays.
void rotateToSmallest(Triangle& t) {
    std::vector<float> best = t.corners;
    for (int r = 1; r < 3; r++) {
        std::vector<float> turned(t.corners.begin() + 5 * r, t.corners.end());
        turned.insert(turned.end(), t.corners.begin(), t.corners.begin() + 5 * r);
        best = std::min(best, turned);
    }
    t.corners = best;
}

std::vector<Triangle> canonical(std::vector<Triangle> list) {
    for (Triangle& t : list) {
        rotateToSmallest(t);
    }
    std::sort(list.begin(), list.end());
    return list;
}

aiMatrix4x4 globalTransform(const aiNode* node) {
    aiMatrix4x4 m = node->mTransformation;
    for (const aiNode* p = node->mParent; p; p = p->mParent) {
        m = p->mTransformation * m;
    }
    return m;
}

// Where a viewer standing at the start pose looks, from the map's own
// words: positive pitch looks down, positive yaw turns right, and at 0 the
// view runs along -z.
aiVector3D expectedForward(float pitchDegrees, float yawDegrees) {
    double p = pitchDegrees * M_PI / 180.0, y = yawDegrees * M_PI / 180.0;
    return aiVector3D((float)(std::sin(y) * std::cos(p)), (float)-std::sin(p),
                      (float)(-std::cos(y) * std::cos(p)));
}

aiVector3D expectedUp(float pitchDegrees, float yawDegrees) {
    double p = pitchDegrees * M_PI / 180.0, y = yawDegrees * M_PI / 180.0;
    return aiVector3D((float)(std::sin(p) * std::sin(y)), (float)std::cos(p),
                      (float)(-std::sin(p) * std::cos(y)));
}

void expectNear(const aiVector3D& a, const aiVector3D& b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

// The camera as a reader places it in the world.
void expectStartCamera(const aiScene* scene, const float start[5]) {
    ASSERT_EQ(scene->mNumCameras, 1u);
    const aiCamera* camera = scene->mCameras[0];
    const aiNode* node = scene->mRootNode->FindNode(camera->mName);
    ASSERT_NE(node, nullptr);
    aiMatrix4x4 world = globalTransform(node);
    aiMatrix3x3 turn(world);
    aiVector3D eye = world * camera->mPosition;
    aiVector3D forward = (turn * camera->mLookAt).Normalize();
    aiVector3D up = (turn * camera->mUp).Normalize();
    expectNear(eye, aiVector3D(-start[0], -start[1], -start[2]), "eye");
    expectNear(forward, expectedForward(start[3], start[4]), "forward");
    expectNear(up, expectedUp(start[3], start[4]), "up");
    EXPECT_NEAR(camera->mAspect, 1.25, 1e-6);
}

// roomwalk-windowed's view, 35 degrees high in a 400 x 320 window, as the
// file holds it: Assimp 5.2 reads glTF's yfov into mHorizontalFOV as yfov
// times the aspect, which is no angle of the view.
void expectWindowedFieldOfView(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::string bytes(1 << 16, '\0');
    bytes.resize(fread(&bytes[0], 1, bytes.size(), file));
    fclose(file);
    size_t at = bytes.find("\"yfov\":");
    ASSERT_NE(at, std::string::npos);
    double yFov = strtod(bytes.c_str() + at + 7, nullptr);
    EXPECT_NEAR(yFov * 180.0 / M_PI, 35.0, 1e-6);
}

} // namespace

TEST(Export, TheBundledHouseReadsBackAsTheProgramsDrawIt) {
    for (const char* name : {"house.glb", "house.gltf", "house.obj"}) {
        SCOPED_TRACE(name);
        std::string folder = outputFolder(testNameOf(name));
        std::string out = folder + "/" + name;
        ToolRun run = runExportIn(houseDir, {out});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "");

        Map* map = readMap((houseDir + "/map_info/house.txt").c_str());
        ASSERT_NE(map, nullptr);
        std::vector<Triangle> expected = canonical(expectedTriangles(map));
        const float start[5] = {map->startX, map->startY, map->startZ, map->startPitch,
                                map->startYaw};

        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(out, 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        std::vector<Triangle> imported = canonical(importedTriangles(scene, folder, map));
        ASSERT_EQ(imported.size(), 2u * map->numSurfaces);
        size_t differing = 0;
        for (size_t i = 0; i < imported.size(); i++) {
            if (!(imported[i] == expected[i]) && differing++ < 3) {
                ADD_FAILURE() << "triangle " << i << ": " << imported[i].material << " vs "
                              << expected[i].material;
            }
        }
        EXPECT_EQ(differing, 0u);
        if (std::string(name) != "house.obj") {
            expectStartCamera(scene, start);
            expectWindowedFieldOfView(out);
        }
        // Nothing but the output and its companions is left.
        std::set<std::string> files = filesIn(folder);
        std::set<std::string> wanted = {name};
        if (std::string(name) == "house.gltf") {
            wanted = {name, "house.bin", "house-textures"};
        } else if (std::string(name) == "house.obj") {
            wanted = {name, "house.mtl", "house-textures"};
        }
        EXPECT_EQ(files, wanted);
    }
}

TEST(Export, TheStartPoseBecomesTheCamera) {
    // Eye at minus the first three numbers; pitch and yaw in degrees.
    const float starts[][5] = {
        {0, 0, 0, 0, 0},      {-2, -1.7f, -8, 10, 0},         {0, -3, 0, 30, 90},
        {1, 2, 3, -45, -135}, {-4.6f, -1.7f, -26.6f, 0, -12}, {0.5f, -1, 7, 89, 200},
    };
    for (const float* start : starts) {
        char line[128];
        snprintf(line, sizeof line, "%g %g %g %g %g", start[0], start[1], start[2], start[3],
                 start[4]);
        SCOPED_TRACE(line);
        std::string folder = outputFolder("pose");
        writeTempFile("export-pose/map_info/house.txt",
                      std::string(line) + "\nNUM TEXTURES = 0\nNUM SURFACES = 1\nCOLOR = 1 0 0\n"
                                          "SHININESS = 0\n0 1 0\n0 0 0\n1 0 0\n1 1 0\n");
        ToolRun run = runExportIn(folder, {"--force", "pose.glb"});
        ASSERT_EQ(run.status, 0) << run.err;
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(folder + "/pose.glb", 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        expectStartCamera(scene, start);
    }
}

// What a broken map or texture prints, with PATH for the map and @TEX@ for
// the texture file, and that nothing is written.
TEST(Export, AMapOrTextureThatFailsToReadWritesNothing) {
    struct Case {
        const char* name;
        std::string map;
        const char* err;
    };
    const std::string square = "0 1 0\n0 0 0\n1 0 0\n1 1 0\n";
    const Case cases[] = {
        {"start line short", "0 0 0 0\nNUM TEXTURES = 0\nNUM SURFACES = 0\n",
         "roomwalk-export: PATH:1: error: Expected five numbers: x y z azimuth angle\n"},
        {"corner line short",
         "0 0 0 0 0\nNUM TEXTURES = 0\nNUM SURFACES = 1\n# a wall\n"
         "COLOR = 1 0 0\nSHININESS = 1\n0 1 0\n0 0\n",
         "roomwalk-export: PATH:8: error: Expected three numbers: x y z\n"},
        {"one texture name too many",
         "0 0 0 0 0\nNUM TEXTURES = 0\nmap_info/a.bmp\nNUM SURFACES = 0\n",
         "roomwalk-export: PATH:3: error: Expected: NUM SURFACES = #\n"
         "roomwalk-export: PATH:3: note: Check your value for NUM TEXTURES\n"},
        {"texture missing",
         "0 0 0 0 0\nNUM TEXTURES = 1\n@TEX@\nNUM SURFACES = 1\nTEXTURE = 0\n" + square,
         "roomwalk-export: @TEX@: error: cannot open: No such file or directory\n"
         "roomwalk-export: PATH: error: 1 textures cannot be read; nothing written\n"},
        {"corner not a number",
         "0 0 0 0 0\nNUM TEXTURES = 0\nNUM SURFACES = 2\nCOLOR = 1 0 0\nSHININESS = 1\n" + square +
             "COLOR = 1 0 0\nSHININESS = 1\n0 1 0\n0 0 0\nnan 0 0\n1 1 0\n",
         "roomwalk-export: PATH:10: error: surface 1 holds a number that is not finite\n"},
        {"start beyond a float", "1e39 0 0 0 0\nNUM TEXTURES = 0\nNUM SURFACES = 0\n",
         "roomwalk-export: PATH:1: error: the start line holds a number that is not finite\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = outputFolder("broken");
        std::string texture = folder + "/missing.bmp";
        std::string map = c.map;
        size_t at = map.find("@TEX@");
        if (at != std::string::npos) {
            map.replace(at, 5, texture);
        }
        std::string path = writeTempFile("export-broken/broken.txt", map);
        for (const char* out : {"out.glb", "out.gltf", "out.obj"}) {
            ToolRun run = runExportIn(folder, {path, out});
            EXPECT_EQ(run.status, 2) << out;
            std::string expected = c.err;
            for (size_t p = expected.find("PATH"); p != std::string::npos;
                 p = expected.find("PATH")) {
                expected.replace(p, 4, path);
            }
            size_t p = expected.find("@TEX@");
            if (p != std::string::npos) {
                expected.replace(p, 5, texture);
            }
            EXPECT_EQ(run.err, expected) << out;
            EXPECT_EQ(filesIn(folder), std::set<std::string>{"broken.txt"}) << out;
        }
    }

    std::string folder = outputFolder("no-map");
    ToolRun run = runExportIn(folder, {"house.glb"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(
        run.err,
        "roomwalk-export: map_info/house.txt: error: cannot open: No such file or directory\n");
    EXPECT_TRUE(filesIn(folder).empty());
}

TEST(Export, AnExistingOutputIsReplacedOnlyWithForce) {
    const std::string map = "map_info/house.txt";
    struct Case {
        const char* out;
        const char* existing; // one of the files the export would write
    };
    const Case cases[] = {
        {"old.glb", "old.glb"}, {"old.gltf", "old.gltf"},    {"old.gltf", "old.bin"},
        {"old.obj", "old.mtl"}, {"old.obj", "old-textures"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing);
        std::string folder = outputFolder(std::string("existing-") + testNameOf(c.existing));
        std::string existing = writeTempFile(
            std::string("export-existing-") + testNameOf(c.existing) + "/" + c.existing, "keep me");
        std::set<std::string> before = filesIn(folder);
        ToolRun run = runExportIn(houseDir, {map, folder + "/" + c.out});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err,
                  "roomwalk-export: " + existing + ": error: exists; add --force to replace it\n");
        EXPECT_EQ(filesIn(folder), before);
        FILE* file = fopen(existing.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        char text[16] = {};
        EXPECT_EQ(fread(text, 1, sizeof text, file), 7u);
        fclose(file);
        EXPECT_STREQ(text, "keep me");
        if (std::string(c.existing) == "old-textures") {
            continue; // a file where the export wants a folder stays an error
        }
        run = runExportIn(houseDir, {"--force", map, folder + "/" + c.out});
        EXPECT_EQ(run.status, 0) << run.err;
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(folder + "/" + c.out, 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        EXPECT_GT(scene->mNumMeshes, 0u);
    }
}

TEST(Export, HelpAndBadArguments) {
    ToolRun run = runExportIn(houseDir, {"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("usage: roomwalk-export [--force] [MAP] OUT\n"), 0u);
    EXPECT_LE(std::count(run.out.begin(), run.out.end(), '\n'), 24);
    EXPECT_EQ(run.err, "");

    struct Case {
        std::vector<std::string> args;
        const char* err;
    };
    const Case cases[] = {
        {{}, "roomwalk-export: error: no output file (try --help)\n"},
        {{"--bogus", "out.glb"},
         "roomwalk-export: error: unexpected argument --bogus (try --help)\n"},
        {{"a.txt", "b.glb", "c.glb"},
         "roomwalk-export: error: unexpected argument c.glb (try --help)\n"},
        {{"house.fbx"},
         "roomwalk-export: house.fbx: error: the name must end in .glb, .gltf or .obj\n"},
        {{"glb"}, "roomwalk-export: glb: error: the name must end in .glb, .gltf or .obj\n"},
        {{"out/.glb"},
         "roomwalk-export: out/.glb: error: the name must end in .glb, .gltf or .obj\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        run = runExportIn(houseDir, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_EQ(formatOf("House.GLB"), ExportFormat::Glb);
    EXPECT_EQ(formatOf("a.b/house.Gltf"), ExportFormat::Gltf);
    EXPECT_EQ(formatOf("x.obj"), ExportFormat::Obj);
}

// A TEXTURE index past the list is drawn untextured in the fixed grey;
// the export keeps that look, and names no image for it.
TEST(Export, AnIndexPastTheTextureListIsThePlainGrey) {
    std::string folder = outputFolder("past-the-list");
    writeTempFile("export-past-the-list/map_info/house.txt",
                  "0 -1.7 0 0 0\nNUM TEXTURES = 0\nNUM SURFACES = 1\nTEXTURE = 3\n"
                  "0 1 0\n0 0 0\n1 0 0\n1 1 0\n");
    for (const char* name : {"past.glb", "past.obj"}) {
        SCOPED_TRACE(name);
        ToolRun run = runExportIn(folder, {name});
        ASSERT_EQ(run.status, 0) << run.err;
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(folder + "/" + name, 0);
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 1u);
        EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 2u);
        const aiMaterial* material = scene->mMaterials[scene->mMeshes[0]->mMaterialIndex];
        aiColor4D diffuse;
        ASSERT_EQ(material->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse), aiReturn_SUCCESS);
        EXPECT_FLOAT_EQ(diffuse.r, 0.8f);
        EXPECT_FLOAT_EQ(diffuse.b, 0.8f);
        EXPECT_EQ(material->GetTextureCount(aiTextureType_DIFFUSE), 0u);
        EXPECT_EQ(material->GetTextureCount(aiTextureType_BASE_COLOR), 0u);
    }
    EXPECT_EQ(filesIn(folder),
              (std::set<std::string>{"map_info", "past.glb", "past.obj", "past.mtl"}));
}

namespace {

std::string glbOf(const std::string& json, const std::string& bin) {
    auto le32 = [](uint32_t v) { return std::string((const char*)&v, 4); };
    std::string padded = json + std::string((4 - json.size() % 4) % 4, ' ');
    return "glTF" + le32(2) + le32((uint32_t)(28 + padded.size() + bin.size())) +
           le32((uint32_t)padded.size()) + "JSON" + padded + le32((uint32_t)bin.size()) +
           std::string("BIN\0", 4) + bin;
}

uint32_t le32At(const std::string& bytes, size_t at) {
    uint32_t value;
    memcpy(&value, bytes.data() + at, 4);
    return value;
}

} // namespace

// The camera joins the JSON of what Assimp wrote, text or binary: the
// .glb's lengths and padding stay right and its binary chunk untouched.
// Without exactly one node to carry it, the file is left alone.
TEST(Export, TheCameraJoinsTheJsonOfEitherForm) {
    const std::string bin = std::string("\1\2\3\4\0\0\0\0", 8);
    const std::string one = "{\"asset\":{\"version\":\"2.0\"},\"nodes\":[{\"name\":\"a\"},"
                            "{\"name\":\"roomwalk-start\"}]}";
    const std::string two = "{\"nodes\":[{\"name\":\"roomwalk-start\"},"
                            "{\"name\":\"roomwalk-start\"}]}";
    const std::string none = "{\"nodes\":[{\"name\":\"a\"}]}";
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "glb" : "gltf");
        for (const std::string& json : {two, none, std::string("{\"nodes\":")}) {
            std::string path = writeTempFile("camera/refused", binary ? glbOf(json, bin) : json);
            EXPECT_FALSE(addGltfCamera(path.c_str(), binary));
            EXPECT_EQ(readWholeFile(path), binary ? glbOf(json, bin) : json);
        }
        std::string path = writeTempFile("camera/one", binary ? glbOf(one, bin) : one);
        ASSERT_TRUE(addGltfCamera(path.c_str(), binary));
        std::string bytes = readWholeFile(path), json = bytes;
        if (binary) {
            ASSERT_EQ(le32At(bytes, 8), bytes.size());
            uint32_t length = le32At(bytes, 12);
            ASSERT_EQ(length % 4, 0u);
            json = bytes.substr(20, length);
            EXPECT_EQ(bytes.substr(20 + length), std::string("\10\0\0\0BIN\0", 8) + bin);
        }
        auto doc = nlohmann::ordered_json::parse(json);
        EXPECT_EQ(doc.begin().key(), "cameras");
        EXPECT_EQ(doc["nodes"][1]["camera"], 0);
        EXPECT_FALSE(doc["nodes"][0].contains("camera"));
        EXPECT_EQ(doc["asset"]["version"], "2.0");
        const auto& perspective = doc["cameras"][0]["perspective"];
        EXPECT_DOUBLE_EQ(perspective["yfov"].get<double>(), cameraYFov);
        EXPECT_DOUBLE_EQ(perspective["aspectRatio"].get<double>(), cameraAspect);
        EXPECT_DOUBLE_EQ(perspective["znear"].get<double>(), cameraNear);
        EXPECT_DOUBLE_EQ(perspective["zfar"].get<double>(), cameraFar);
    }
}

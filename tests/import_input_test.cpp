// roomwalk-import as a user runs it, on inputs that go wrong: each ends with
// a message naming the file, exit status 2 and nothing left behind, or, for
// what can be left out, an import that says what it dropped.
#include "map/map.h"
#include "test_support.h"
#include "tools/import/import.h"

#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

ToolRun runImporter(std::vector<std::string> args) {
    args.insert(args.begin(), "roomwalk-import");
    return runTool(runImport, args);
}

bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The names in a folder, but . and ..
std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    while (dir) {
        dirent* entry = readdir(dir);
        if (!entry) {
            break;
        }
        std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    if (dir) {
        closedir(dir);
    }
    return names;
}

const char* const triangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";

std::string randomBytes(unsigned seed, size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        bytes += (char)(seed >> 16);
    }
    return bytes;
}

// A tiny glTF whose buffer holds the given positions, one triangle each.
std::string gltfOf(const std::vector<float>& positions) {
    std::string bytes((const char*)positions.data(), positions.size() * sizeof(float));
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t n = (uint8_t)bytes[i] << 16 | (uint8_t)bytes[i + 1] << 8 | (uint8_t)bytes[i + 2];
        for (int k = 18; k >= 0; k -= 6) {
            encoded += digits[(n >> k) & 63];
        }
    }
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
           "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":"
           "{\"POSITION\":0}}]}],\"accessors\":[{\"bufferView\":0,\"componentType\":5126,"
           "\"count\":" +
           std::to_string(positions.size() / 3) +
           ",\"type\":\"VEC3\"}],\"bufferViews\":[{\"buffer\":0,\"byteLength\":" +
           std::to_string(bytes.size()) +
           "}],\"buffers\":[{\"byteLength\":" + std::to_string(bytes.size()) +
           ",\"uri\":\"data:application/octet-stream;base64," + encoded + "\"}]}";
}

struct BadCase {
    const char* description;
    // Files written under the case's folder: name, then contents.
    std::vector<std::pair<std::string, std::string>> files;
    const char* model;
    const char* message; // on the standard error stream, after the model's path
    bool strict = false; // run with --strict
};

std::vector<BadCase> badCases() {
    const float nan = std::nanf("");
    std::string good = gltfOf({0, 0, 0, 1, 0, 0, 0, 1, 0});
    std::string withMaterial = good;
    withMaterial.replace(withMaterial.find("{\"POSITION\":0}"), 14,
                         "{\"POSITION\":0},\"material\":0");
    return {
        {"no such file", {}, "missing.obj", ": cannot read the model: "},
        {"an empty file", {{"empty.obj", ""}}, "empty.obj", ": cannot read the model: "},
        {"glTF cut short",
         {{"cut.gltf", good.substr(0, good.size() / 2)}},
         "cut.gltf",
         ": cannot read the model: "},
        {"random bytes as glTF",
         {{"random.gltf", randomBytes(1, 3000)}},
         "random.gltf",
         ": cannot read the model: "},
        {"random bytes as binary glTF",
         {{"random.glb", "glTF" + randomBytes(2, 3000)}},
         "random.glb",
         ": cannot read the model: "},
        {"random bytes as Collada",
         {{"random.dae", randomBytes(3, 3000)}},
         "random.dae",
         ": cannot read the model: "},
        {"random bytes as OBJ",
         {{"random.obj", randomBytes(4, 3000)}},
         "random.obj",
         ": the model has no faces to walk"},
        {"--strict: the OBJ's material file is missing",
         {{"lost.obj",
           std::string("mtllib lost.mtl\nusemtl wood\n") + triangleObj + "f 1/1 2/2 3/3\n"}},
         "lost.obj",
         ": error: OBJ: Unable to locate material file lost.mtl",
         true},
        {"--strict: the material's image is missing",
         {{"wood.obj",
           std::string("mtllib wood.mtl\nusemtl wood\n") + triangleObj + "f 1/1 2/2 3/3\n"},
          {"wood.mtl", "newmtl wood\nKd 1 1 1\nmap_Kd planks.png\n"}},
         "wood.obj",
         ": error: cannot find the image planks.png",
         true},
        {"--strict: the image is not an image",
         {{"wood.obj",
           std::string("mtllib wood.mtl\nusemtl wood\n") + triangleObj + "f 1/1 2/2 3/3\n"},
          {"wood.mtl", "newmtl wood\nKd 1 1 1\nmap_Kd planks.png\n"},
          {"planks.png", "\x89PNG\r\n\x1a\n" + randomBytes(5, 200)}},
         "wood.obj",
         ": error: the image planks.png",
         true},
        {"--strict: a glTF image that is not there",
         {{"box.gltf",
           withMaterial.substr(0, withMaterial.size() - 1) +
               ",\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}],"
               "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"gone.png\"}]}"}},
         "box.gltf",
         ": error: cannot find the image gone.png",
         true},
        {"every corner not a number",
         {{"nan.gltf", gltfOf({nan, nan, nan, nan, nan, nan, nan, nan, nan})}},
         "nan.gltf",
         ": the model has no faces to walk"},
        {"lines and points only",
         {{"lines.obj", std::string(triangleObj) + "l 1 2\np 3\n"}},
         "lines.obj",
         ": the model has no faces to walk"},
    };
}

class BadInputTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadInputTest, RefusedByNameWithNothingLeftBehind) {
    const BadCase& c = GetParam();
    std::string folder = tempDir() + "/bad-" + testNameOf(c.description);
    mkdir(folder.c_str(), 0755);
    for (const auto& file : c.files) {
        writeTempFile("bad-" + testNameOf(c.description) + "/" + file.first, file.second);
    }
    std::string model = folder + "/" + c.model;
    std::vector<std::string> before = entries(folder);
    std::vector<std::string> args = {model, folder + "/house"};
    if (c.strict) {
        args.insert(args.begin(), "--strict");
    }
    ToolRun run = runImporter(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(model + c.message), std::string::npos) << run.err;
    EXPECT_EQ(entries(folder), before) << "something was left behind";
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, testing::ValuesIn(badCases()),
                         [](const testing::TestParamInfo<BadCase>& info) {
                             return testNameOf(info.param.description);
                         });

TEST(ImportRunTest, DropsFacesThatAreNotNumbersAndImportsTheRest) {
    const float nan = std::nanf("");
    std::string model = writeTempFile(
        "partly-nan/model.gltf", gltfOf({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, nan, 0, 0, 0, 1, 0}));
    std::string out = tempDir() + "/partly-nan/house";
    ToolRun run = runImporter({model, out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("2 triangles read, 1 surfaces written"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 with coordinates that are not numbers"), std::string::npos)
        << run.out;
    Map* map = readMap((out + "/map_info/house.txt").c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->numSurfaces, 1);
}

TEST(ImportRunTest, ReplacesAnExistingFolderOnlyWhenForced) {
    std::string model = writeTempFile("force/model.gltf", gltfOf({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    std::string out = tempDir() + "/force/house";
    writeTempFile("force/house/old.txt", "the user's own file");
    ToolRun refused = runImporter({model, out});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "roomwalk-import: " + out + " exists; add --force to replace it\n");
    EXPECT_TRUE(exists(out + "/old.txt"));

    ToolRun forced = runImporter({"--force", model, out});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_FALSE(exists(out + "/old.txt"));
    EXPECT_TRUE(exists(out + "/map_info/house.txt"));
    EXPECT_EQ(entries(tempDir() + "/force"), std::vector<std::string>({"house", "model.gltf"}));
}

TEST(ImportRunTest, StartPoseFromTheOptionInModelUnits) {
    // --up z turns the model's z into the map's y; --scale takes model units
    // to metres, the eye too.
    std::string model = writeTempFile("start/model.gltf", gltfOf({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    std::string out = tempDir() + "/start/house";
    ToolRun run =
        runImporter({"--up", "z", "--scale", "0.5", "--start", "2 -4 3 10 -30", model, out});
    ASSERT_EQ(run.status, 0) << run.err;
    Map* map = readMap((out + "/map_info/house.txt").c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_FLOAT_EQ(map->startX, -1.0f);
    EXPECT_FLOAT_EQ(map->startY, -1.5f);
    EXPECT_FLOAT_EQ(map->startZ, -2.0f);
    EXPECT_FLOAT_EQ(map->startPitch, 10.0f);
    EXPECT_FLOAT_EQ(map->startYaw, -30.0f);
    // The triangle stood in the model's x-y plane: now it lies flat.
    for (int c = 0; c < 4; c++) {
        EXPECT_FLOAT_EQ(map->surfaces[0].vertices[c][1], 0.0f);
    }
}

TEST(ImportRunTest, CommandLineMistakes) {
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{}, "usage: roomwalk-import [OPTIONS] MODEL OUTDIR (try --help)\n"},
        {{"a.obj"}, "usage: roomwalk-import [OPTIONS] MODEL OUTDIR (try --help)\n"},
        {{"--up", "x", "a.obj", "out"}, "roomwalk-import: --up takes y or z, not x\n"},
        {{"--scale", "0", "a.obj", "out"},
         "roomwalk-import: --scale needs a number above 0, not 0\n"},
        {{"--start", "1 2 3", "a.obj", "out"},
         "roomwalk-import: --start needs five numbers \"X Y Z PITCH YAW\", not 1 2 3\n"},
        {{"--max-side", "100.5", "a.obj", "out"},
         "roomwalk-import: --max-side takes a whole number from 1 to 8192, not 100.5\n"},
        {{"--max-images", "-1", "a.obj", "out"},
         "roomwalk-import: --max-images takes a whole number from 0 to 1000000000, not -1\n"},
        {{"--max-surfaces", "1.5", "a.obj", "out"},
         "roomwalk-import: --max-surfaces takes a whole number from 0 to 1000000000, not 1.5\n"},
        {{"--max-texels", "lots", "a.obj", "out"},
         "roomwalk-import: --max-texels takes millions from 0 to 1000000, not lots\n"},
        {{"--fast", "a.obj", "out"}, "roomwalk-import: unknown option --fast (try --help)\n"},
        {{"a.obj", "out", "more"}, "roomwalk-import: unexpected argument more (try --help)\n"},
    };
    for (const auto& c : cases) {
        ToolRun run = runImporter(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
    }
    ToolRun help = runImporter({"--help"});
    EXPECT_EQ(help.status, 0);
    int lines = 0, widest = 0, width = 0;
    for (char ch : help.out) {
        width = ch == '\n' ? 0 : width + 1;
        widest = std::max(widest, width);
        lines += ch == '\n';
    }
    EXPECT_LE(lines, 24) << "--help must fit a screen";
    EXPECT_LE(widest, 79);
}

} // namespace

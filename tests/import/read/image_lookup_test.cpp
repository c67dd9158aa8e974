// Finding the images a model names as people expect them found, and what a
// model whose image or material file is not there becomes: a warning, its
// faces in their material's colour, or a refusal with --strict.
#include "import.h"
#include "map.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Puts the program's name in front as the first argument, so callers pass only options and paths.
// args is a copy, and the caller's list stays as it was.
ToolRun runImporter(std::vector<std::string> args) {
    args.insert(args.begin(), "roomwalk-import");
    return runTool(runImport, args);
}

// lookup/model/ holds the model; a name either finds a file (its path under
// lookup/) or nothing.
struct LookupCase {
    const char* description;
    std::string name; // as the model writes it
    // Compared as text after root, so letter case and any ".." must be just what findImage
    // returns. Empty means that nothing may be found.
    std::string found;
    // Only a path from which the search starts: SetUpTestSuite writes no house.obj, so findImage
    // has to manage without opening the model.
    std::string model = "model/house.obj";
};

class FindImageTest : public testing::Test {
  protected:
    // Builds the folder tree once for the suite. symlink and mkfifo fail on a name that exists, so
    // the tree has to be new.
    static void SetUpTestSuite() {
        // Two of these are here for their folders: inside.txt makes folder.png a directory, and
        // house.mtl makes model/sub exist, so that a path through model/sub/.. can be resolved.
        for (const char* file :
             {"model/wood.png", "model/maps/stone.png", "model/maps/trees/Bark.PNG",
              "model/a/b/c/d/four.png", "model/a/b/c/d/e/five.png", "outside/far.png",
              "elsewhere/abs.png", "model/folder.png/inside.txt", "model/sub/house.mtl"}) {
            writeTempFile(std::string("lookup/") + file, "not read");
        }
        root = tempDir() + "/lookup/";
        // far.png lies outside model/ and can be reached from it only through this link, so a
        // search that followed links would find it.
        ASSERT_EQ(0, symlink((root + "outside").c_str(), (root + "model/linked").c_str()));
        // Opening a pipe that has no writer blocks. A search that opened each candidate to look at
        // it would hang here instead of failing.
        ASSERT_EQ(0, mkfifo((root + "model/pipe.png").c_str(), 0644));
    }
    static std::string root;
};
std::string FindImageTest::root;

TEST_F(FindImageTest, FindsWhatViewersFindAndNothingElse) {
    // For example "..\MAPS\Stone.png", named by model/sub/house.obj: the backslashes become
    // slashes, the ".." stays as written, and MAPS/Stone.png is matched to maps/stone.png without
    // regard to case. The result is model/sub/../maps/stone.png. The limit on depth is set by a
    // pair: a/b/c/d/four.png is found, and five.png, one folder further down, is not.
    const LookupCase cases[] = {
        {"beside the model", "wood.png", "model/wood.png"},
        {"an absolute path that exists", root + "elsewhere/abs.png", "elsewhere/abs.png"},
        {"an absolute path from another machine", "/home/alice/house/maps/stone.png",
         "model/maps/stone.png"},
        {"a drive letter", "C:/Users/bob/Desktop/wood.png", "model/wood.png"},
        {"backslashes and a drive letter", "D:\\projects\\house\\maps\\stone.png",
         "model/maps/stone.png"},
        {"a lower-case drive", "e:/dev/maps/stone.png", "model/maps/stone.png"},
        {"a drive letter without a slash", "C:wood.png", "model/wood.png"},
        {"up from a folder of the model, another case", "..\\MAPS\\Stone.png",
         "model/sub/../maps/stone.png", "model/sub/house.obj"},
        {"a network path going up", "//../wood.png", "model/wood.png"},
        {"another letter case", "WOOD.PNG", "model/wood.png"},
        {"in a folder below, another case", "textures\\bark.png", "model/maps/trees/Bark.PNG"},
        {"in a folder below", "stone.png", "model/maps/stone.png"},
        {"four folders down", "four.png", "model/a/b/c/d/four.png"},
        {"five folders down is too deep", "five.png", ""},
        {"behind a link out of the folder", "far.png", ""},
        {"a folder with an image's name", "folder.png", ""},
        {"a pipe with an image's name", "pipe.png", ""},
        {"not there at all", "C:\\textures\\missing.png", ""},
    };
    for (const LookupCase& c : cases) {
        std::string where;
        std::string found = findImage((root + c.model).c_str(), c.name, &where);
        EXPECT_EQ(found, c.found.empty() ? "" : root + c.found) << c.description;
        // A found path and where exclude each other: where must be empty on a hit and filled on a
        // miss, since the warning takes its "looked for" text from it.
        EXPECT_EQ(where.empty(), !c.found.empty()) << c.description << ": " << where;
    }
}

// The unit square in the plane z = 0. Corner n goes with texture coordinate n, and OBJ counts both
// from 1, so a face can be written as 1/1 2/2 3/3.
const char* const squareObj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\n"
                              "vt 0 1\n";

// A 2 x 2 BMP of one colour, blue green red on disk.
std::string bmpOf(uint8_t r, uint8_t g, uint8_t b) {
    // The 14-byte file header and the 40-byte info header, zeroed so that fields not set below
    // read as 0.
    std::string bmp(54, '\0');
    // Pairs of byte offset and 32-bit value: file size 70, pixels starting at 54, info header of
    // 40 bytes, width 2, height 2, and 16 bytes of pixels.
    const uint32_t fields[][2] = {{2, 54 + 16}, {10, 54}, {14, 40}, {18, 2}, {22, 2}, {34, 16}};
    for (const auto& field : fields) {
        // Lowest byte first, as BMP stores numbers: 70 becomes 46 00 00 00 in hexadecimal.
        for (int i = 0; i < 4; i++) {
            bmp[field[0] + i] = (char)(field[1] >> (8 * i));
        }
    }
    // The signature, one colour plane and 24 bits a pixel. The last two are 16-bit fields whose
    // high bytes stay 0.
    bmp[0] = 'B', bmp[1] = 'M', bmp[26] = 1, bmp[28] = 24;
    for (int row = 0; row < 2; row++) {
        // Two pixels take 6 bytes, and BMP rows are padded to a multiple of 4, hence the two
        // zeros: 8 bytes a row, 16 in all. The braces make a string from a list of characters,
        // which keeps zero bytes that a C string would end at.
        bmp += std::string{(char)b, (char)g, (char)r, (char)b, (char)g, (char)r, 0, 0};
    }
    return bmp;
}

struct FallbackCase {
    const char* description;
    std::vector<std::pair<std::string, std::string>> files; // name, contents
    const char* model;
    // Compared with the whole of standard error, so a second warning fails the case too. FOLDER
    // stands for a path that ends in a slash: FOLDERgone.png is gone.png in that folder.
    std::string warning; // the whole standard error, with MODEL and FOLDER for the paths
    const char* summary; // a line of the standard output
    float colour[3];     // of the model's first face in the map
};

std::vector<FallbackCase> fallbackCases() {
    // The two faces of lost share the edge from corner 1 to corner 3 and merge into one square;
    // the face of found stays a triangle. That gives the "3 triangles read, 2 surfaces written (1
    // pairs merged)" of the last case.
    std::string obj = std::string("mtllib m.mtl\n") + squareObj +
                      "usemtl lost\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\nusemtl found\nf 2/2 1/1 4/4\n";
    // The image of lost is the one that fails. Brick.bmp must load whenever this file is used, in
    // the first case from maps/brick.bmp, another folder and another letter case.
    std::string mtl = "newmtl lost\nKd 0.6 0.3 0.1\nmap_Kd C:\\maps\\planks.png\n"
                      "newmtl found\nKd 1 1 1\nmap_Kd Brick.bmp\n";
    // One triangle in a 60-byte buffer: three positions of three 4-byte floats fill bytes 0 to 35,
    // and three texture coordinates of two floats fill the 24 from byte 36. The base colour beside
    // the missing texture is what the face must show.
    const char* gltf =
        "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
        "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":"
        "{\"POSITION\":0,\"TEXCOORD_0\":1},\"material\":0}]}],\"accessors\":["
        "{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\","
        "\"min\":[0,0,0],\"max\":[1,1,0]},"
        "{\"bufferView\":1,\"componentType\":5126,\"count\":3,\"type\":\"VEC2\"}],"
        "\"bufferViews\":[{\"buffer\":0,\"byteLength\":36},{\"buffer\":0,\"byteOffset\":36,"
        "\"byteLength\":24}],\"buffers\":[{\"byteLength\":60,\"uri\":\"data:application/"
        "octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAAAAAAAAAAAAIA/"
        "AAAAAAAAAAAAAIA/\"}],\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorFactor\":"
        "[0.2,0.4,0.6,1],\"baseColorTexture\":{\"index\":0}}}],\"textures\":[{\"source\":0}],"
        "\"images\":[{\"uri\":\"gone.png\"}]}";
    const std::string lost = "roomwalk-import: MODEL: warning: cannot find the image ";
    const std::string lostTail = "; its faces show their material's colour\n";
    return {
        {"an OBJ image from another machine",
         {{"m.obj", obj}, {"m.mtl", mtl}, {"maps/brick.bmp", bmpOf(10, 200, 30)}},
         "m.obj",
         lost +
             "C:\\maps\\planks.png (looked for FOLDERC:\\maps\\planks.png, and for planks.png "
             "in any letter case in FOLDER and the folders below it)" +
             lostTail,
         "  2 faces show their material's colour: their image is missing",
         {0.6f, 0.3f, 0.1f}},
        {"a glTF image that is not there",
         {{"g.gltf", gltf}},
         "g.gltf",
         lost +
             "gone.png (looked for FOLDERgone.png, and for gone.png in any letter case in "
             "FOLDER and the folders below it)" +
             lostTail,
         "  1 faces show their material's colour: their image is missing",
         {0.2f, 0.4f, 0.6f}},
        {"an image that is not an image",
         {{"m.obj", obj},
          {"m.mtl", mtl},
          {"planks.png", "\x89PNG\r\n\x1a\nnot a picture"},
          {"Brick.bmp", bmpOf(10, 200, 30)}},
         "m.obj",
         "roomwalk-import: MODEL: warning: the image C:\\maps\\planks.png (FOLDERplanks.png) "
         "cannot be decoded: first not IHDR" +
             lostTail,
         "  2 faces show their material's colour: their image is missing",
         {0.6f, 0.3f, 0.1f}},
        {"the OBJ's material file is missing",
         {{"m.obj", obj}},
         "m.obj",
         "roomwalk-import: MODEL: warning: OBJ: Unable to locate material file m.mtl; its faces "
         "take the default material\n",
         "m.obj: 3 triangles read, 2 surfaces written (1 pairs merged)",
         {0.6f, 0.6f, 0.6f}},
    };
}

// Goes on searching after the text just put in, so a replacement that contains from is not
// replaced again without end. from must not be empty, as an empty string is found at each
// position.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class FallbackTest : public testing::TestWithParam<FallbackCase> {};

// Shown without what is missing, after one line saying what that is. (With
// --strict the same models are refused: import_input_test.)
TEST_P(FallbackTest, WarnsAndShowsTheMaterialsColourUnlessStrict) {
    const FallbackCase& c = GetParam();
    std::string name = "fallback-" + testNameOf(c.description);
    for (const auto& file : c.files) {
        writeTempFile(name + "/" + file.first, file.second);
    }
    std::string folder = tempDir() + "/" + name + "/";
    std::string model = folder + c.model;
    ToolRun run = runImporter({model, folder + "house"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The path put in for MODEL is searched for FOLDER in the second pass, so the temporary path
    // must not contain that word in capitals.
    EXPECT_EQ(run.err, replaced(replaced(c.warning, "MODEL", model), "FOLDER", folder));
    // The added newline makes the summary reach the end of its line, so further text after it
    // fails the case. What comes before it, such as a path, is left open.
    EXPECT_NE(run.out.find(std::string(c.summary) + "\n"), std::string::npos) << run.out;
    Map* map = readMap((folder + "house/map_info/house.txt").c_str());
    ASSERT_NE(map, nullptr);
    // A negative index is expected because the first face must carry no texture; the colour
    // checked below is then all it has to show.
    EXPECT_LT(map->surfaces[0].textureIndex, 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(map->surfaces[0].color[i], c.colour[i]) << "channel " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FallbackTest, testing::ValuesIn(fallbackCases()),
                         [](const testing::TestParamInfo<FallbackCase>& info) {
                             return testNameOf(info.param.description);
                         });

} // namespace

namespace {

// An image projected onto the mesh (LightWave's spherical, cylindrical and
// planar mappings, Assimp's own models) is mapped by texture coordinates
// made from the projection: the faces show the image, baked, not each one
// texel drawn in its colour.
TEST(ProjectedImageTest, FacesShowTheImageNotOneTexel) {
    const std::string folder = "/usr/share/assimp/models/LWO/LWO2/MappingModes/";
    if (access(folder.c_str(), R_OK) != 0) {
        GTEST_SKIP() << "assimp-testmodels is not installed";
    }
    for (const char* model : {"earth_spherical_y.lwo", "earth_cylindrical_z.lwo",
                              "earth_planar_x.lwo"}) {
        SCOPED_TRACE(model);
        std::string out = tempDir() + "/projected-" + testNameOf(model);
        ToolRun run = runImporter({folder + model, out});
        ASSERT_EQ(run.status, 0) << run.err;
        // These texts are parts of the importer's summary. If its wording changes, change them as
        // well: the check below looks for a text that must be absent, and would pass on any new
        // wording.
        EXPECT_NE(run.out.find("baked images"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("a few texels or one colour, 0 over"), std::string::npos) << run.out;
        // The summary's word is not enough: the baked images must also be there as files beside
        // the map.
        EXPECT_FALSE(entries(out + "/map_info/textures").empty());
    }
}

} // namespace

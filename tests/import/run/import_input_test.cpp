// roomwalk-import as a user runs it, on inputs that go wrong: each ends with
// a message naming the file, exit status 2 and nothing left behind, or, for
// what can be left out, an import that says what it dropped.
#include "import.h"
#include "map.h"
#include "report.h"
#include "test_support.h"
#include "watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Runs the importer's entry point inside the test program through runTool and judges it by what a
// user would see: the exit status, the two output streams and the files on disk. Most tests write
// small models under tempDir(), as OBJ text or as glTF built by gltfOf and then edited as text,
// run the importer on them and read the written house back with readMap. The bad inputs form a
// table that one parameterized test walks; the later tests cover models imported in part, glass,
// several models in one house, the start pose, replacing a folder and the command line. Each run
// needs an output folder of its own, because an existing one is refused without --force.
ToolRun runImporter(std::vector<std::string> args) {
    args.insert(args.begin(), "roomwalk-import");
    return runTool(runImport, args);
}

// lstat does not follow a symbolic link, so a link whose target is gone still counts as something
// that exists.
bool exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// Three positions and three texture coordinates but no element that uses them: each case appends
// its own "f", "l" or "p" lines. Indices in those lines count from 1.
const char* const triangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n";

// The same seed gives the same bytes on each run, so a failing case can be repeated. The bytes may
// include zeros and line breaks, which is why they travel as a std::string with its size and not
// as a C string.
std::string randomBytes(unsigned seed, size_t size) {
    std::string bytes;
    for (size_t i = 0; i < size; i++) {
        seed = seed * 1103515245u + 12345u;
        // The low bits of a generator of this kind repeat after a short period (the lowest one
        // merely alternates), so the byte is taken from bits 16 to 23.
        bytes += (char)(seed >> 16);
    }
    return bytes;
}

// One row of the table of refused inputs. The options come last and have a default, so that a row
// that needs none can leave them out.
struct BadCase {
    const char* description;
    // Files written under the case's folder: name, then contents.
    std::vector<std::pair<std::string, std::string>> files;
    // A name inside the case's folder. It need not be among the files: the first case names a
    // model that was not written.
    const char* model;
    const char* message; // on the standard error stream, after the model's path
    std::vector<std::string> options = {};
};

std::vector<BadCase> badCases() {
    const float nan = std::nanf("");
    std::string good = gltfOf({0, 0, 0, 1, 0, 0, 0, 1, 0});
    // The text replaced is the 14 characters of {"POSITION":0}, and the new text puts a material
    // beside the attributes of the same primitive. This leans on the exact spelling gltfOf
    // produces: were it not found, replace would throw std::out_of_range.
    std::string withMaterial = good;
    withMaterial.replace(withMaterial.find("{\"POSITION\":0}"), 14,
                         "{\"POSITION\":0},\"material\":0");
    // The messages tell how far an input got: random bytes named .obj are read but yield no faces,
    // while the same sort of bytes under the other extensions cannot be read at all. The glTF with
    // the lost image is made by cutting off the document's closing brace, appending materials,
    // textures and images as further members of the top object, and closing it again.
    return {
        {"no such file", {}, "missing.obj", ": error: cannot read the model: "},
        {"an empty file", {{"empty.obj", ""}}, "empty.obj", ": error: cannot read the model: "},
        {"glTF cut short",
         {{"cut.gltf", good.substr(0, good.size() / 2)}},
         "cut.gltf",
         ": error: cannot read the model: "},
        {"random bytes as glTF",
         {{"random.gltf", randomBytes(1, 3000)}},
         "random.gltf",
         ": error: cannot read the model: "},
        {"random bytes as binary glTF",
         {{"random.glb", "glTF" + randomBytes(2, 3000)}},
         "random.glb",
         ": error: cannot read the model: "},
        {"random bytes as Collada",
         {{"random.dae", randomBytes(3, 3000)}},
         "random.dae",
         ": error: cannot read the model: "},
        {"random bytes as OBJ",
         {{"random.obj", randomBytes(4, 3000)}},
         "random.obj",
         ": error: the model has no faces to walk"},
        {"--strict: the OBJ's material file is missing",
         {{"lost.obj",
           std::string("mtllib lost.mtl\nusemtl wood\n") + triangleObj + "f 1/1 2/2 3/3\n"}},
         "lost.obj",
         ": error: OBJ: Unable to locate material file lost.mtl",
         {"--strict"}},
        {"--strict: an empty face line",
         {{"empty-face.obj", std::string(triangleObj) + "f 1 2 3\nf\n"}},
         "empty-face.obj",
         ": error: refused, the model is damaged or incomplete: Obj: Ignoring empty face",
         {"--strict"}},
        {"--strict: the material's image is missing",
         {{"wood.obj",
           std::string("mtllib wood.mtl\nusemtl wood\n") + triangleObj + "f 1/1 2/2 3/3\n"},
          {"wood.mtl", "newmtl wood\nKd 1 1 1\nmap_Kd planks.png\n"}},
         "wood.obj",
         ": error: cannot find the image planks.png",
         {"--strict"}},
        {"--strict: the image is not an image",
         {{"wood.obj",
           std::string("mtllib wood.mtl\nusemtl wood\n") + triangleObj + "f 1/1 2/2 3/3\n"},
          {"wood.mtl", "newmtl wood\nKd 1 1 1\nmap_Kd planks.png\n"},
          {"planks.png", "\x89PNG\r\n\x1a\n" + randomBytes(5, 200)}},
         "wood.obj",
         ": error: the image planks.png",
         {"--strict"}},
        {"--strict: a glTF image that is not there",
         {{"box.gltf",
           withMaterial.substr(0, withMaterial.size() - 1) +
               ",\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}],"
               "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"gone.png\"}]}"}},
         "box.gltf",
         ": error: cannot find the image gone.png",
         {"--strict"}},
        {"every corner not a number",
         {{"nan.gltf", gltfOf({nan, nan, nan, nan, nan, nan, nan, nan, nan})}},
         "nan.gltf",
         ": error: the model has no faces to walk"},
        {"lines and points only",
         {{"lines.obj", std::string(triangleObj) + "l 1 2\np 3\n"}},
         "lines.obj",
         ": error: the model has no faces to walk"},
    };
}

// An empty fixture that carries the case as its parameter, so each row runs and is reported as a
// test of its own.
class BadInputTest : public testing::TestWithParam<BadCase> {};

// Writes the case's files, lists the folder, runs the importer with an output folder inside that
// same folder and lists it again. Equal lists mean that neither the house nor anything temporary
// beside it remains.
TEST_P(BadInputTest, RefusedByNameWithNothingLeftBehind) {
    const BadCase& c = GetParam();
    std::string folder = tempDir() + "/bad-" + testNameOf(c.description);
    // The case without files would otherwise have no folder to list. The result is not checked,
    // since the folder may be there from an earlier run.
    mkdir(folder.c_str(), 0755);
    for (const auto& file : c.files) {
        // writeTempFile takes a path relative to tempDir(), so the folder is spelled here without
        // that prefix.
        writeTempFile("bad-" + testNameOf(c.description) + "/" + file.first, file.second);
    }
    std::string model = folder + "/" + c.model;
    // Taken after the case's own files are written and before the run; at any other point the
    // comparison below would count those files or miss what the importer left.
    std::vector<std::string> before = entries(folder);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {model, folder + "/house"});
    ToolRun run = runImporter(args);
    EXPECT_EQ(run.status, 2);
    // A search and not an equality, because several rows give just the start of the message and
    // the reader's own reason follows it.
    EXPECT_NE(run.err.find("roomwalk-import: " + model + c.message), std::string::npos) << run.err;
    EXPECT_EQ(entries(folder), before) << "something was left behind";
    EXPECT_EQ(run.out, "");
}

// GoogleTest wants unique test names without spaces or punctuation, and the descriptions have
// both, so testNameOf makes the name. Two descriptions that came out as the same name would clash
// here, and in the folder name as well.
INSTANTIATE_TEST_SUITE_P(Cases, BadInputTest, testing::ValuesIn(badCases()),
                         [](const testing::TestParamInfo<BadCase>& info) {
                             return testNameOf(info.param.description);
                         });

// Two triangles go in, and the second has a NaN as the x of its middle corner. The summary still
// counts it as read, so it says 2 read and 1 written, and the reason for the drop is named
// separately.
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
    // An assertion that ends the test, since the next line reads through the pointer.
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->numSurfaces, 1);
}

// What Assimp read of a model is imported, and what it left out or could
// not find is said; only --strict refuses (see BadInputTest).
TEST(ImportRunTest, ImportsWhatAssimpReadAndSaysWhatWasLeftOut) {
    // Corners 1 to 4 are a unit square in the plane z = 0; corner 5 stands off that plane, so a
    // face using it cannot pair with the square's faces.
    const char* const square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\n";
    // In the first case, 1 2 3 and 1 3 4 lie in one plane and share the edge from 1 to 3, so they
    // merge into one surface; 1 2 5 stays alone: 3 triangles, 2 surfaces, 1 pair. The two lines
    // are "l 1 5" and the two-corner "f 2 5", and the two points are "p 4" and the one-corner "f
    // 3".
    const struct {
        const char* description;
        std::string obj;
        const char* summary;
        const char* err; // after "roomwalk-import: MODEL: "
    } cases[] = {
        // An "f" line of two corners is a line to Assimp; its own check
        // refused the file for it.
        {"lines and points among faces",
         std::string(square) + "f 1 2 3\nl 1 5\nf 1 3 4\nf 2 5\np 4\nf 1 2 5\nf 3\n",
         "3 triangles read, 2 surfaces written (1 pairs merged)",
         "note: 2 lines and 2 points left out; the map holds surfaces only\n"},
        {"an empty face line", std::string(square) + "f 1 2 3\nf\nf 1 3 4\n",
         "2 triangles read, 1 surfaces written (1 pairs merged)",
         "warning: Assimp read it only in part: Obj: Ignoring empty face\n"},
        {"a material file that is not there",
         std::string("mtllib lost.mtl\nusemtl wood\n") + square + "f 1 2 3\n",
         "1 triangles read, 1 surfaces written (0 pairs merged)",
         "warning: OBJ: Unable to locate material file lost.mtl; its faces take the default "
         "material\n"},
    };
    for (const auto& c : cases) {
        std::string name = testNameOf(c.description);
        std::string model = writeTempFile("in-part-" + name + "/model.obj", c.obj);
        std::string out = tempDir() + "/in-part-" + name + "/house";
        ToolRun run = runImporter({model, out});
        EXPECT_EQ(run.status, 0) << c.description;
        // The whole stream is compared, so an extra warning fails the case as surely as a lost
        // one.
        EXPECT_EQ(run.err, "roomwalk-import: " + model + ": " + c.err) << c.description;
        EXPECT_NE(run.out.find(model + ": " + c.summary + "\n"), std::string::npos) << run.out;
        EXPECT_TRUE(exists(out + "/map_info/house.txt")) << c.description;
    }
}

// The corners of each surface of a house, each surface's sorted, so that
// the order the pairing chose does not matter.
std::vector<std::vector<std::vector<float>>> surfaceCorners(const std::string& house) {
    std::vector<std::vector<std::vector<float>>> surfaces;
    Map* map = readMap((house + "/map_info/house.txt").c_str());
    // A house that cannot be read gives an empty list instead of a crash, and the callers then
    // fail on the count or on the comparison.
    for (int s = 0; map && s < map->numSurfaces; s++) {
        std::vector<std::vector<float>> corners;
        for (const float* v : map->surfaces[s].vertices) {
            corners.push_back({v[0], v[1], v[2]});
        }
        // Sorting by x, then y, then z drops the order of the corners, so a comparison of these
        // lists cannot notice a surface that was turned over.
        std::sort(corners.begin(), corners.end());
        surfaces.push_back(corners);
    }
    std::sort(surfaces.begin(), surfaces.end());
    return surfaces;
}

// A window: a frame triangle of an opaque material and a pane of two
// triangles of the given one, as glTF.
std::string windowGltf(const std::string& paneMaterial) {
    // Nine corners: the first three are the frame, the last six a unit square cut along its
    // diagonal. The square's two triangles merge, so the house has 2 surfaces with the pane and 1
    // without it.
    std::string gltf =
        gltfOf({0, 0, 0, 2, 0, 0, 0, 2, 0, 1, 1, 0, 2, 1, 0, 2, 2, 0, 1, 1, 0, 2, 2, 0, 1, 2, 0});
    // Replaces the first occurrence and relies on gltfOf's exact text: where the text is not
    // found, std::string::replace throws instead of leaving the model unchanged.
    auto replace = [&](const std::string& from, const std::string& to) {
        gltf.replace(gltf.find(from), from.size(), to);
    };
    // Splits the one primitive into two with a material each. The second reads accessor 1, which
    // the next replacement adds over the same buffer view: it starts at byte 36, past the frame's
    // 3 corners of 3 floats of 4 bytes. Material 0 is an empty object and so takes glTF's
    // defaults, which are opaque.
    replace("{\"attributes\":{\"POSITION\":0}}]",
            "{\"attributes\":{\"POSITION\":0},\"material\":0},"
            "{\"attributes\":{\"POSITION\":1},\"material\":1}]");
    replace("\"count\":9,\"type\":\"VEC3\"}]",
            "\"count\":3,\"type\":\"VEC3\"},{\"bufferView\":0,\"byteOffset\":36,"
            "\"componentType\":5126,\"count\":6,\"type\":\"VEC3\"}],\"materials\":[{},"
            " " +
                paneMaterial + "]");
    return gltf;
}

// Glass (mostly transparent) is left out with a note, since the map draws
// it opaque; --keep-glass keeps it. Alpha counts in glTF only when blended:
// masked leaves are cut out, not see-through.
TEST(ImportRunTest, GlassIsLeftOutUnlessKept) {
    // The alpha mode is a parameter, so this also makes the masked and opaque panes. The alpha is
    // passed as text and goes into the JSON as written.
    auto blended = [](const char* mode, const char* alpha) {
        return std::string("{\"alphaMode\":\"") + mode +
               "\",\"pbrMetallicRoughness\":{\"baseColorFactor\":[0.6,0.8,0.9," + alpha + "]}}";
    };
    const std::string glassNote = "note: 2 faces of glass (mostly transparent materials) left out";
    const std::string keptNote = "note: 1 transparent materials drawn opaque";
    // The alphas bracket the rule: blended 0.3 is dropped as glass, while 0.5 and 0.8 stay and are
    // drawn opaque with a note. At 0.2 the mode decides: masked is kept with a note, opaque is
    // kept without one.
    const struct {
        const char* description;
        std::string pane;
        std::vector<std::string> options;
        int surfaces;
        std::string note; // "" for none
    } cases[] = {
        {"blended, mostly clear", blended("BLEND", "0.3"), {}, 1, glassNote},
        {"blended, mostly clear, kept", blended("BLEND", "0.3"), {"--keep-glass"}, 2, keptNote},
        {"blended, mostly opaque", blended("BLEND", "0.8"), {}, 2, keptNote},
        {"blended, half clear: not mostly", blended("BLEND", "0.5"), {}, 2, keptNote},
        {"masked, as leaves are", blended("MASK", "0.2"), {}, 2, keptNote},
        {"opaque, alpha ignored", blended("OPAQUE", "0.2"), {}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        std::string name = testNameOf(c.description);
        std::string model = writeTempFile("glass-" + name + "/window.gltf", windowGltf(c.pane));
        std::string out = tempDir() + "/glass-" + name + "/house";
        // Options go before the model and the output folder, as in the usage line.
        std::vector<std::string> args = c.options;
        args.push_back(model);
        args.push_back(out);
        ToolRun run = runImporter(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(surfaceCorners(out).size(), (size_t)c.surfaces);
        if (c.note.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find("roomwalk-import: " + model + ": " + c.note), std::string::npos)
                << run.err;
        }
        // The count of triangles read covers the glass too, so it is 3 whether or not the pane
        // reaches the map.
        EXPECT_NE(run.out.find(": 3 triangles read"), std::string::npos) << run.out;
    }
    // An OBJ's dissolve is its opacity; a model of glass alone is kept, as
    // leaving it out would leave nothing.
    std::string obj = writeTempFile("glass-obj/pane.obj", "mtllib pane.mtl\nusemtl pane\n"
                                                          "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    // The OBJ names its material file without a folder, so the file must lie beside it and be
    // there before the run.
    writeTempFile("glass-obj/pane.mtl", "newmtl pane\nKd 0.6 0.8 0.9\nd 0.2\n");
    ToolRun alone = runImporter({obj, tempDir() + "/glass-obj/house"});
    EXPECT_EQ(alone.status, 0);
    // Both notes are expected, in this order: first why the glass stayed, then that its
    // transparency is lost.
    EXPECT_EQ(alone.err, "roomwalk-import: " + obj +
                             ": note: every face is glass (mostly transparent): drawn opaque, "
                             "since leaving glass out would leave nothing\n"
                             "roomwalk-import: " +
                             obj +
                             ": note: 1 transparent materials drawn opaque; the map has no "
                             "transparency\n");
    // The lone triangle is still written as one surface.
    EXPECT_EQ(surfaceCorners(tempDir() + "/glass-obj/house").size(), 1u);
    // Half clear is not mostly clear: no glass, only the transparency noted.
    std::string half = writeTempFile("glass-half/pane.obj", "mtllib pane.mtl\nusemtl pane\n"
                                                            "v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 3\n");
    writeTempFile("glass-half/pane.mtl", "newmtl pane\nKd 0.6 0.8 0.9\nd 0.5\n");
    ToolRun halfRun = runImporter({half, tempDir() + "/glass-half/house"});
    EXPECT_EQ(halfRun.status, 0);
    EXPECT_EQ(halfRun.err, "roomwalk-import: " + half +
                               ": note: 1 transparent materials drawn opaque; the map has no "
                               "transparency\n");
}

// A glTF of the positions whose scene also holds a camera at the point,
// looking along -z.
std::string gltfWithCamera(const std::vector<float>& positions, const char* at) {
    // Two edits: the scene's list of root nodes gains node 1, and the node array gains that node,
    // holding the camera. The point is JSON text such as "1,2,3". The lengths 11 and 20 are those
    // of the searched texts and must change with them.
    std::string gltf = gltfOf(positions);
    gltf.replace(gltf.find("\"nodes\":[0]"), 11, "\"nodes\":[0,1]");
    gltf.replace(gltf.find("\"nodes\":[{\"mesh\":0}]"), 20,
                 std::string("\"nodes\":[{\"mesh\":0},{\"camera\":0,\"translation\":[") + at +
                     "]}],\"cameras\":[{\"type\":\"perspective\",\"perspective\":"
                     "{\"yfov\":0.8,\"znear\":0.1}}]");
    return gltf;
}

// The floor in one file, a wall in another, a step in a third: one house
// with the surfaces of all three where they stand.
TEST(ImportRunTest, SeveralModelsMakeOneHouseInTheirSharedCoordinates) {
    // The floor lies at y = 0, the wall stands on its edge at z = 0, and the step is a single
    // triangle at y = 0.2. Each keeps its own coordinates, so a shift or rescaling of one model
    // alone would show in the corners compared at the end.
    std::string floor = writeTempFile("several/floor.obj", "v 0 0 0\nv 4 0 0\nv 4 0 4\nv 0 0 4\n"
                                                           "f 1 3 2\nf 1 4 3\n");
    std::string wall = writeTempFile(
        "several/wall.gltf", gltfOf({0, 0, 0, 4, 0, 0, 4, 3, 0, 0, 0, 0, 4, 3, 0, 0, 3, 0}));
    std::string step = writeTempFile("several/parts/step.obj", "v 1 0.2 1\nv 2 0.2 1\nv 2 0.2 2\n"
                                                               "f 1 3 2\n");
    std::string out = tempDir() + "/several/house";
    ToolRun run = runImporter({floor, wall, step, out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The models of no stated unit are measured together.
    const std::string unit = "  taken as metres: 4 x 0.2 x 4 units, at most 50 m\n";
    // The size line appears below the two OBJ models and not below the wall, since glTF fixes its
    // unit as the metre. The numbers bear this out: floor and step together span 4 x 0.2 x 4,
    // whereas with the wall the height would be 3.
    EXPECT_EQ(run.out, floor + ": 2 triangles read, 1 surfaces written (1 pairs merged)\n" + unit +
                           wall + ": 2 triangles read, 1 surfaces written (1 pairs merged)\n" +
                           step + ": 1 triangles read, 1 surfaces written (0 pairs merged)\n" +
                           unit + "Walk it:  cd " + out + " && roomwalk-windowed\n");
    using Corners = std::vector<std::vector<float>>;
    std::vector<Corners> expected = {
        {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}, {4, 0, 4}},
        {{0, 0, 0}, {0, 3, 0}, {4, 0, 0}, {4, 3, 0}},
        // A lone triangle repeats its last corner.
        {{1, 0.2f, 1}, {2, 0.2f, 1}, {2, 0.2f, 1}, {2, 0.2f, 2}},
    };
    // surfaceCorners returns its surfaces sorted, so the expected list needs the same order. The
    // comparison that follows is exact, floats included.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(surfaceCorners(out), expected);
}

// A flat square of side squares, each two triangles, as an OBJ.
std::string sheetObj(int side, float y) {
    // Writes (side + 1) x (side + 1) corners row by row, then the faces that refer to them by
    // position, so the corner loops and the index formula below must agree on the order.
    std::string obj;
    for (int z = 0; z <= side; z++) {
        for (int x = 0; x <= side; x++) {
            obj +=
                "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
        }
    }
    for (int z = 0; z < side; z++) {
        for (int x = 0; x < side; x++) {
            // OBJ indices start at 1 and a row holds side + 1 corners. For side 40 the first cell
            // has a = 1, b = 2, c = 43 and d = 42, and its triangles 1 43 2 and 1 42 43 share the
            // diagonal from a to c.
            int a = z * (side + 1) + x + 1, b = a + 1, c = a + side + 2, d = a + side + 1;
            obj += "f " + std::to_string(a) + " " + std::to_string(c) + " " + std::to_string(b) +
                   "\nf " + std::to_string(a) + " " + std::to_string(d) + " " + std::to_string(c) +
                   "\n";
        }
    }
    return obj;
}

// The house's surface budget holds for all its models together, with one
// bound for the pieces of all of them: two alike come out alike, and the
// summary speaks of the house's budget once.
TEST(ImportRunTest, SeveralModelsShareTheSurfaceBudget) {
    // Each sheet has 40 x 40 x 2 = 3,200 triangles. A surface holds at most two, so merging alone
    // would leave at least 1,600 a sheet, far over the 400 allowed for both: the budget can be met
    // only by simplifying.
    std::string first = writeTempFile("shared-budget/first.obj", sheetObj(40, 0));
    std::string second = writeTempFile("shared-budget/second.obj", sheetObj(40, 1));
    std::string out = tempDir() + "/shared-budget/house";
    ToolRun run = runImporter({"--max-surfaces", "400", first, second, out});
    ASSERT_EQ(run.status, 0) << run.err;
    Map* map = readMap((out + "/map_info/house.txt").c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_LE(map->numSurfaces, 400);
    freeMap(map);
    std::vector<std::string> written;
    // Collects one entry for each model's summary: from each " surfaces written" it goes back to
    // the nearest "read, " and keeps the text between, as in "read, 12". The at++ steps past the
    // match, without which the search would find the same one again and not end.
    for (size_t at = 0; (at = run.out.find(" surfaces written", at)) != std::string::npos; at++) {
        size_t from = run.out.rfind("read, ", at);
        written.push_back(run.out.substr(from, at - from));
    }
    ASSERT_EQ(written.size(), 2u) << run.out;
    // Two equal sheets must end with the same count. Had the first used up the budget, or each
    // been given its own bound, the counts could differ.
    EXPECT_EQ(written[0], written[1]) << run.out;
    EXPECT_NE(run.out.find("In all: 2 heavy pieces simplified for the budget of 400 surfaces"),
              std::string::npos)
        << run.out;
}

// The five numbers of the start line of the house the models make.
std::vector<float> startOf(std::vector<std::string> args, const std::string& out) {
    // The output folder is the last argument, after the options and all the models.
    args.push_back(out);
    ToolRun run = runImporter(args);
    Map* map = readMap((out + "/map_info/house.txt").c_str());
    // The function returns a value, so GoogleTest's ASSERT macros cannot be used here. The failure
    // is recorded and an empty list returned; two empty lists would compare equal, but the test
    // has failed by then.
    if (run.status != 0 || !map) {
        ADD_FAILURE() << run.err;
        return {};
    }
    return {map->startX, map->startY, map->startZ, map->startPitch, map->startYaw};
}

// --start, else the first model's camera, else in front of all of them
// with the eye 1.7 above the lowest point of any.
TEST(ImportRunTest, OneStartPoseForTheWholeHouse) {
    // The lowest point, y = -2, and the largest z, 5, both belong to the second model, so a pose
    // worked out from the first alone would fail the checks on height and distance below.
    const std::vector<float> high = {0, 1, 0, 1, 1, 0, 0, 2, 0},
                             low = {0, -2, 5, 1, -2, 5, 0, -1, 5};
    std::string folder = "start-several/";
    std::string highModel = writeTempFile(folder + "high.gltf", gltfOf(high));
    std::string lowModel = writeTempFile(folder + "low.gltf", gltfOf(low));
    std::string highCamera =
        writeTempFile(folder + "high-camera.gltf", gltfWithCamera(high, "1,2,3"));
    std::string lowCamera = writeTempFile(folder + "low-camera.gltf", gltfWithCamera(low, "7,8,9"));
    // Ends in a slash; each run adds its own digit to get a fresh folder, since a second run into
    // the same one would be refused.
    std::string out = tempDir() + "/" + folder;

    std::vector<float> firstCamera = startOf({highCamera, lowCamera}, out + "1");
    EXPECT_EQ(firstCamera, startOf({highCamera}, out + "2"));
    // Guards the comparison above, which would also hold if cameras were ignored altogether.
    EXPECT_NE(firstCamera, startOf({highModel}, out + "3")) << "the camera was not used";

    // The second model has a camera and the first has none. The pose must equal that of the same
    // two models without any camera, so a later model's camera does not count.
    std::vector<float> noFirstCamera = startOf({highModel, lowCamera}, out + "4");
    EXPECT_EQ(noFirstCamera, startOf({highModel, lowModel}, out + "5"));
    // Must come before the indexing below, because startOf returns an empty list on failure.
    ASSERT_EQ(noFirstCamera.size(), 5u);
    // The map's start line holds minus the eye.
    EXPECT_FLOAT_EQ(-noFirstCamera[1], -2.0f + 1.7f) << "above the lowest point of both";
    // The nearer model in view lies at z = 5, and in front means a larger z, as the default view
    // looks towards -z.
    EXPECT_GT(-noFirstCamera[2], 5.0f) << "in front of both";

    // The option wins over both cameras. The position is stored negated, the two angles as given.
    EXPECT_EQ(startOf({"--start", "4 5 6 10 20", highCamera, lowCamera}, out + "6"),
              std::vector<float>({-4, -5, -6, 10, 20}));
}

// The sound model comes first on the command line, yet its summary must not be printed and no
// house may be written: one unreadable model ends the whole import.
TEST(ImportRunTest, AModelThatCannotBeReadRefusesTheWholeHouse) {
    std::string good = writeTempFile("several-bad/good.gltf", gltfOf({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    std::string bad = writeTempFile("several-bad/bad.gltf", randomBytes(6, 500));
    std::string folder = tempDir() + "/several-bad";
    std::vector<std::string> before = entries(folder);
    ToolRun run = runImporter({good, bad, folder + "/house"});
    EXPECT_EQ(run.status, 2);
    // rfind with position 0 tests that the stream starts with this text; the reader's own reason
    // follows and is not compared.
    EXPECT_EQ(run.err.rfind("roomwalk-import: " + bad + ": error: cannot read the model: ", 0), 0u)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(entries(folder), before) << "something was left behind";
}

// The output folder is made beforehand by writing a file into it. The first run must leave that
// file alone; the forced one must remove it, which shows that the folder is replaced and not
// merged into.
TEST(ImportRunTest, ReplacesAnExistingFolderOnlyWhenForced) {
    std::string model = writeTempFile("force/model.gltf", gltfOf({0, 0, 0, 1, 0, 0, 0, 1, 0}));
    std::string out = tempDir() + "/force/house";
    writeTempFile("force/house/old.txt", "the user's own file");
    ToolRun refused = runImporter({model, out});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "roomwalk-import: " + out + ": error: exists; add --force to replace it\n");
    EXPECT_TRUE(exists(out + "/old.txt"));

    ToolRun forced = runImporter({"--force", model, out});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_FALSE(exists(out + "/old.txt"));
    EXPECT_TRUE(exists(out + "/map_info/house.txt"));
    // Nothing but the model and the house may remain, so a temporary or set-aside folder left next
    // to them would fail here.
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
    // Traced: the eye (2, -4, 3) in the model's axes becomes (2, 3, 4) once z is up, since the
    // map's z is minus the model's y. Halved by the scale it is (1, 1.5, 2), and the start line
    // holds its negative. Pitch and yaw pass through unchanged.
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

// Each budget's largest value is a value it takes, not the first refused.
TEST(ImportRunTest, TheBudgetsTakeTheirLargestValues) {
    // A pointer to a member lets one loop read whichever option a row sets. --max-texels is given
    // in millions, so 1000000 is stored as 1000000000000, which does not fit in 32 bits.
    const struct {
        const char* option;
        const char* value;
        int64_t ImportOptions::*field; // or null for --max-side, an int
        int64_t stored;
    } cases[] = {
        {"--max-side", "8192", nullptr, 8192},
        {"--max-images", "1000000000", &ImportOptions::maxImages, 1000000000},
        {"--max-surfaces", "1000000000", &ImportOptions::maxSurfaces, 1000000000},
        {"--max-texels", "1000000", &ImportOptions::maxTexels, 1000000000000},
    };
    for (const auto& c : cases) {
        // The parser is called directly, since the stored values are what is checked; the model
        // named here is not written.
        std::vector<std::string> args = {"roomwalk-import", c.option, c.value, "a.obj", "out"};
        std::vector<char*> argv;
        // The pointers lead into the strings of args, which must therefore stay alive and
        // unchanged until the parser is done. Taking &arg[0] gives the writable char* that argv
        // needs, which c_str() would not.
        for (std::string& arg : args) {
            argv.push_back(&arg[0]);
        }
        ImportCommand command;
        Diagnostic problem;
        ASSERT_TRUE(parseImportCommand((int)argv.size(), argv.data(), &command, &problem))
            << c.option << " " << c.value << ": " << problem.text;
        int64_t stored = c.field ? command.options.*c.field : (int64_t)command.options.maxBakeSide;
        EXPECT_EQ(stored, c.stored) << c.option;
    }
}

TEST(ImportRunTest, CommandLineMistakes) {
    // Each row is compared with the whole error text, so rewording a message or moving a limit
    // means changing it here as well. No a.obj is written, so the mistake must be reported in
    // place of an unreadable model.
    const struct {
        std::vector<std::string> args;
        const char* err;
    } cases[] = {
        {{},
         "roomwalk-import: error: usage: roomwalk-import [OPTIONS] MODEL... OUTDIR (try --help)\n"},
        {{"a.obj"},
         "roomwalk-import: error: usage: roomwalk-import [OPTIONS] MODEL... OUTDIR (try --help)\n"},
        {{"--up", "x", "a.obj", "out"}, "roomwalk-import: error: --up takes y or z, not x\n"},
        {{"--scale", "0", "a.obj", "out"},
         "roomwalk-import: error: --scale needs a number above 0, not 0\n"},
        {{"--start", "1 2 3", "a.obj", "out"},
         "roomwalk-import: error: --start needs five numbers \"X Y Z PITCH YAW\", not 1 2 3\n"},
        {{"--max-side", "100.5", "a.obj", "out"},
         "roomwalk-import: error: --max-side takes a whole number from 1 to 8192, not 100.5\n"},
        {{"--max-images", "-1", "a.obj", "out"},
         "roomwalk-import: error: --max-images takes a whole number from 0 to 1000000000, not "
         "-1\n"},
        {{"--max-surfaces", "1.5", "a.obj", "out"},
         "roomwalk-import: error: --max-surfaces takes a whole number from 0 to 1000000000, not "
         "1.5\n"},
        {{"--max-texels", "lots", "a.obj", "out"},
         "roomwalk-import: error: --max-texels takes millions from 0 to 1000000, not lots\n"},
        {{"--fast", "a.obj", "out"},
         "roomwalk-import: error: unknown option --fast (try --help)\n"},
    };
    for (const auto& c : cases) {
        ToolRun run = runImporter(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
    }
    ToolRun help = runImporter({"--help"});
    EXPECT_EQ(help.status, 0);
    // Counts characters since the last line break and keeps the longest run. The line count is the
    // number of line breaks, so a last line without one would not be counted.
    int lines = 0, widest = 0, width = 0;
    for (char ch : help.out) {
        width = ch == '\n' ? 0 : width + 1;
        widest = std::max(widest, width);
        lines += ch == '\n';
    }
    EXPECT_LE(lines, 24) << "--help must fit a screen";
    EXPECT_LE(widest, 79);
    // roomwalk-open keys its cache on this line: a new importer imports anew.
    ToolRun version = runImporter({"--version"});
    EXPECT_EQ(version.status, 0);
    // The version is joined to the text at compile time, so ROOMWALK_VERSION has to be a string
    // literal.
    EXPECT_EQ(version.out, "roomwalk-import " ROOMWALK_VERSION "\n");
}

// The manual states the budgets' defaults in words; a default changed in
// the program alone would leave it saying what is no longer so.
TEST(ImportRunTest, TheManualStatesTheDefaults) {
    // This is the manual's source, not its formatted page: markup in the middle of one of the
    // sentences below would keep it from being found, even if it reads the same on the screen.
    std::string manual = readWholeFile(ROOMWALK_MAN_DIR "/roomwalk-import.1");
    // A sentence may be wrapped anywhere.
    std::replace(manual.begin(), manual.end(), '\n', ' ');
    // %g drops trailing zeros, so 30.0 becomes "30" as a person would write it. It keeps six
    // significant digits, so from a million on it would switch to the form 1e+06 and no longer
    // match plain words.
    auto number = [](double value) {
        char text[32];
        snprintf(text, sizeof text, "%g", value);
        return std::string(text);
    };
    // The expected sentences are built from the program's own defaults, so a changed default fails
    // here until the manual says the same.
    const ImportOptions defaults;
    const std::string sentences[] = {
        "The largest side of a baked image, " + std::to_string(defaults.maxBakeSide) +
            " by default.",
        "The most baked images in the house, " + std::to_string(defaults.maxImages) +
            " by default:",
        "in millions; " + number((double)defaults.maxTexels / 1e6) + " by default.",
        // A BMP holds three bytes a texel.
        "take at most " + number((double)defaults.maxTexels * 3 / 1e6) + " MB on disk",
        "The most surfaces in the house, " + std::to_string(defaults.maxSurfaces) +
            " by default; 0 for no limit.",
        "The default is half of the machine's memory, at most " + describeSize(mostDefaultMemory) +
            ".",
        "The default is " + number(baseReadSeconds) + " seconds and " +
            (readSecondsPerMebibyte == 1.0 ? "one" : number(readSecondsPerMebibyte)) +
            " more for each MiB of the model file.",
    };
    // Stops at once if no text was read; otherwise each sentence would be reported as lacking in
    // turn.
    ASSERT_FALSE(manual.empty());
    for (const std::string& sentence : sentences) {
        EXPECT_NE(manual.find(sentence), std::string::npos)
            << "the manual does not say: " << sentence;
    }
}

} // namespace

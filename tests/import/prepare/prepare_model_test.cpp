// What Assimp is given to read: hostile files refused before it sees them,
// and .ifczip archives unpacked so that they import as their IFC file does.
#include "import.h"
#include "prepare_model.h"
#include "test_support.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace {

// The IFC file the archive tests measure against: it is read bare for its triangles, and its size
// on disk is what unpacking must give back. Nothing here skips when it is absent; the tests that
// use it then fail.
const std::string corpusIfc = "/usr/share/assimp/models/IFC/AC14-FZK-Haus.ifc";

// Used by the fixture table and by the archive test below, so a bare file and the same file inside
// an .ifczip are held to one wording.
const char* const ifc4Unread =
    "this IFC4 file's shapes include IfcTriangulatedFaceSet, an IFC4 entity that the IFC reader "
    "does not read (it reads IFC2X3's shapes); export the model as IFC2X3 to walk it";

struct HostileCase {
    const char* file; // in tests/fixtures/import
    // The text between "error: " and the newline. The test compares the whole of standard error,
    // so a changed letter in the importer's message fails the row.
    const char* error;
};

// Each refused with the reason a modeller can act on, before Assimp reads
// a byte of it and before anything is decoded or unpacked.
const HostileCase hostileCases[] = {
    {"required-unknown.gltf", "uses EXT_made_up, which roomwalk-import cannot read"},
    {"required-basisu.gltf", "uses KHR_texture_basisu, which roomwalk-import cannot read"},
    {"view-past-buffer.gltf", "buffer view 0 reaches past the end of buffer 0"},
    {"stride-past-view.gltf", "accessor 0 reads past the end of buffer view 0"},
    {"view-index-past-last.gltf", "accessor 0's bufferView is 9, beyond the largest allowed, 0"},
    {"sparse-index-past-count.gltf", "accessor 0's sparse index 7 is past its count"},
    {"wrong-kind-of-number.gltf", "buffer view 0's byteOffset is not a whole number from 0"},
    {"not-base64.gltf", "buffer 0's data is not base64 of its byteLength"},
    {"binary-chunk-too-short.glb", "buffer 0 is longer than the file's binary chunk"},
    {"meshopt-undecodable.gltf",
     "the EXT_meshopt_compression data of buffer view 0 cannot be decoded"},
    {"meshopt-mode-and-stride-disagree.gltf",
     "buffer view 0's EXT_meshopt_compression has a mode, filter, count and byteStride that do "
     "not go together"},
    {"meshopt-decodes-to-terabytes.gltf",
     "decoded, it would take more than 64 MB, more than a file of its size can hold; it is "
     "damaged or made to exhaust memory"},
    {"meshopt-fallback-read-as-data.gltf", "buffer 1 holds no data to read"},
    {"webp-names-no-image.gltf",
     "texture 0's EXT_texture_webp's source is 5, beyond the largest allowed, 0"},
    {"transform-not-two-numbers.gltf",
     "material 0's KHR_texture_transform's offset is not two finite numbers"},
    {"nested-too-deep.gltf",
     "its JSON is nested more than 256 levels deep, deeper than any glTF needs"},
    {"no-ifc-member.ifczip", "the archive holds no IFC file (a member whose name ends in .ifc)"},
    {"not-a-zip.ifczip", "it cannot be read as a zip archive: Not a zip archive"},
    {"declares-4-gb.ifczip",
     "its IFC file house.ifc is 4095 MB unpacked, more than the 512 MB roomwalk-import reads"},
    {"holds-more-than-it-says.ifczip",
     "its IFC file holds more or less than the archive says; the archive is damaged"},
    // A sound file that Assimp's IFC reader would crash on.
    {"ifc4-triangulated-wall.ifc", ifc4Unread},
};

class HostileModelTest : public testing::TestWithParam<HostileCase> {};

// Runs the importer on one fixture and checks the four things a caller sees: exit status 2, one
// exact line on standard error, nothing on standard output, and no files.
TEST_P(HostileModelTest, RefusedByNameWithNothingLeftBehind) {
    const HostileCase& c = GetParam();
    std::string model = std::string(ROOMWALK_FIXTURES) + "/import/" + c.file;
    // The house is to be written one level below this folder. A half-written house, or a temporary
    // file put next to it, therefore shows up as an entry of the folder.
    std::string folder = tempDir() + "/hostile-" + testNameOf(c.file);
    mkdir(folder.c_str(), 0755);
    ToolRun run = runTool(runImport, {"roomwalk-import", model, folder + "/house"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "roomwalk-import: " + model + ": error: " + c.error + "\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(entries(folder).empty()) << "something was left behind";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, HostileModelTest, testing::ValuesIn(hostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name, so the dashes and dots of the file names cannot
                             // go in as they are.
                             return testNameOf(info.param.file);
                         });

// A fixture without a row in the table would be run by no test, so this one names it and fails.
// The check goes from folder to table; a row whose file is gone shows up in the parameterized
// test.
TEST(HostileModelTest, EveryFixtureIsInTheTable) {
    std::vector<std::string> listed;
    for (const HostileCase& c : hostileCases) {
        listed.push_back(c.file);
    }
    for (const std::string& name : entries(std::string(ROOMWALK_FIXTURES) + "/import")) {
        if (name == "README.md") {
            continue; // how the binary ones were made
        }
        EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
    }
}

// An archive of the given members, each a file on disk or text, written
// with libzip as BIM tools write theirs (deflated).
struct Member {
    // name is the path inside the archive. If file is set, the member is read from that path on
    // disk and text is ignored; if file is empty, the member holds text.
    std::string name, file, text;
};

// The ASSERTs need a void function, and on failure they leave this function only: the calling test
// carries on with whatever is at path.
void writeZip(const std::string& path, const std::vector<Member>& members) {
    int error = 0;
    // ZIP_TRUNCATE drops the members of an archive already at this path, so the result holds just
    // the ones given.
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << error;
    for (const Member& m : members) {
        // The last 0 of zip_source_buffer leaves ownership of the bytes here, and libzip reads
        // them only in zip_close, so members must outlive that call. For a file, 0 and -1 mean
        // from its start to its end.
        zip_source_t* source = m.file.empty()
                                   ? zip_source_buffer(zip, m.text.data(), m.text.size(), 0)
                                   : zip_source_file(zip, m.file.c_str(), 0, -1);
        ASSERT_NE(source, nullptr);
        // The result is the member's index, so 0 is a success for the first one. Without
        // ZIP_FL_OVERWRITE a second member of the same name is an error.
        ASSERT_GE(zip_file_add(zip, m.name.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    // The archive is written out here. When zip_close fails the handle stays valid, which is why
    // the message can still ask it for the reason.
    ASSERT_EQ(zip_close(zip), 0) << zip_strerror(zip);
}

// Compares bit for bit and in order, with no tolerance: the same triangles in another order count
// as different. Look indices may differ between the models, because the looks they point to are
// compared and not the numbers.
bool sameTriangles(const Model& a, const Model& b) {
    if (a.triangles.size() != b.triangles.size()) {
        return false;
    }
    for (size_t i = 0; i < a.triangles.size(); i++) {
        const Triangle &s = a.triangles[i], &t = b.triangles[i];
        if (memcmp(s.corners, t.corners, sizeof s.corners) != 0 ||
            memcmp(s.uv, t.uv, sizeof s.uv) != 0 ||
            memcmp(&a.looks[s.look], &b.looks[t.look], sizeof(Look)) != 0) {
            return false;
        }
    }
    return true;
}

TEST(IfcZipTest, ImportsAsItsIfcFileDoes) {
    Model plain;
    Diagnostic problem;
    ASSERT_TRUE(readModel(corpusIfc.c_str(), ImportOptions(), &plain, &problem)) << problem.text;
    // Keeps the comparison meaningful: two models with no triangles would be equal too.
    ASSERT_GT(plain.triangles.size(), 30000u);
    std::string folder = tempDir() + "/ifczip";
    mkdir(folder.c_str(), 0755);
    const Member house = {"AC14-FZK-Haus.ifc", corpusIfc, ""};
    const Member readme = {"readme.txt", "", "drawings for the housing project\n"};
    // This name also ends in .ifc, and the member comes first in its archive, so that case passes
    // only if the importer goes past it to the house.
    const Member appleDouble = {"__MACOSX/._AC14-FZK-Haus.ifc", "", "\0\5\26\7 attributes"};
    const struct {
        const char* name;
        std::vector<Member> members;
    } archives[] = {
        {"house.ifczip", {house}},
        {"HOUSE.IFCZIP", {readme, house}},
        {"beside-a-mac-attribute-file.ifczip", {appleDouble, house}},
        // By what it holds, not by its name: a zip archive named as IFC.
        {"zipped-but-named.ifc", {house}},
    };
    for (const auto& archive : archives) {
        SCOPED_TRACE(archive.name);
        std::string path = folder + "/" + archive.name;
        writeZip(path, archive.members);
        // A new Model for each archive, so that no triangles of the one before can take part in
        // the comparison.
        Model model;
        ASSERT_TRUE(readModel(path.c_str(), ImportOptions(), &model, &problem)) << problem.text;
        EXPECT_TRUE(sameTriangles(plain, model));
    }
}

// The refusal must come through the archive unchanged: the same reason as for the bare file, with
// the path of the archive and not of the member in front of it.
TEST(IfcZipTest, WhatTheIfcReaderCannotReadIsFoundInTheArchiveToo) {
    std::string folder = tempDir() + "/ifczip-ifc4";
    mkdir(folder.c_str(), 0755);
    std::string path = folder + "/wall.ifczip";
    writeZip(path, {{"wall.ifc", std::string(ROOMWALK_FIXTURES) + "/import/ifc4-triangulated-wall.ifc",
                     ""}});
    ToolRun run = runTool(runImport, {"roomwalk-import", path, folder + "/house"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "roomwalk-import: " + path + ": error: " + ifc4Unread + "\n");
}

TEST(IfcZipTest, ReadsTheFirstOfSeveralIfcFilesAndSaysSo) {
    std::string path = tempDir() + "/two-buildings.ifczip";
    // Both members hold the same bytes, so it is the note, with its a/first.ifc, that shows which
    // of them was taken.
    writeZip(path, {{"a/first.ifc", corpusIfc, ""}, {"b/second.ifc", corpusIfc, ""}});
    std::vector<uint8_t> ifc;
    std::vector<std::string> notes;
    std::string error;
    ASSERT_EQ(unpackIfcZip(path.c_str(), ifcMemberLimit, &ifc, &notes, &error),
              IfcZipResult::Unpacked);
    struct stat info;
    ASSERT_EQ(stat(corpusIfc.c_str(), &info), 0);
    // The size on disk must come back in full, which rules out a cut-off member and the two
    // members joined together.
    EXPECT_EQ(ifc.size(), (size_t)info.st_size);
    EXPECT_EQ(notes, std::vector<std::string>{
                         "the archive holds 2 IFC files; only the first, a/first.ifc, is read"});
}

TEST(IfcZipTest, TheSizeLimitIsCheckedBeforeUnpacking) {
    // One byte under the member's size is refused, the size itself is not.
    std::string path = tempDir() + "/limit.ifczip";
    // A run of x is no IFC, yet the second call below unpacks it: a member is chosen by its name,
    // and judging its contents is left to the reader.
    writeZip(path, {{"house.ifc", "", std::string(100000, 'x')}});
    std::vector<uint8_t> ifc;
    std::vector<std::string> notes;
    std::string error;
    EXPECT_EQ(unpackIfcZip(path.c_str(), 99999, &ifc, &notes, &error), IfcZipResult::Refused);
    // The message counts in whole megabytes, and both 100000 and 99999 bytes are less than one,
    // hence 0 MB twice.
    EXPECT_EQ(error, "its IFC file house.ifc is 0 MB unpacked, more than the 0 MB roomwalk-import "
                     "reads");
    // A refusal must leave the output empty. The same vector then goes into the accepted call,
    // where its size has to be exactly 100000.
    EXPECT_TRUE(ifc.empty());
    error.clear();
    EXPECT_EQ(unpackIfcZip(path.c_str(), 100000, &ifc, &notes, &error), IfcZipResult::Unpacked);
    EXPECT_EQ(ifc.size(), 100000u);
}

TEST(IfcZipTest, OtherZipArchivesAndMissingFilesAreLeftToAssimp) {
    // 3MF is a zip archive too; Assimp reads it as it did.
    const char* threeMf = "/usr/share/assimp/models/3MF/box.3mf";
    std::vector<uint8_t> ifc;
    std::vector<std::string> notes;
    std::string error;
    // One path is a zip archive with no IFC file to unpack, the other does not exist. Both must
    // give NotIfcZip with no error text, so that the caller can hand the path on and Assimp can
    // read it or report it.
    for (const char* path : {threeMf, "/nonexistent/house.ifczip"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(unpackIfcZip(path, ifcMemberLimit, &ifc, &notes, &error),
                  IfcZipResult::NotIfcZip);
        EXPECT_EQ(error, "");
    }
    Model model;
    Diagnostic problem;
    // The same 3MF through the whole import, to show that the look inside the archive does not
    // keep it from Assimp.
    EXPECT_TRUE(readModel(threeMf, ImportOptions(), &model, &problem)) << problem.text;
    EXPECT_FALSE(model.triangles.empty());
}

} // namespace

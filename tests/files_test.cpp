// The tools' temporary folder beside a target, read back as its target by a
// process that only learns its name (the importer's watch, which puts an
// old house back when its child ended after moving it aside).
#include "files.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(FolderBesideTest, ItsNameGivesBackItsTarget) {
    const std::string folder = tempDir();
    for (const std::string& target :
         {folder + "/house", folder + "/my.house.v2", folder + "/-x-", folder + "/.hidden"}) {
        std::string made;
        Diagnostic problem;
        ASSERT_TRUE(makeFolderBeside(target, "import", &made, &problem)) << problem.text;
        EXPECT_EQ(targetOfFolderBeside(made), target) << made;
        removeTree(made);
    }
}

TEST(FolderBesideTest, OtherNamesGiveNoTarget) {
    for (const char* name :
         {"", "house", "/tmp/house", "/tmp/.house-abcdef", "/tmp/..import-abcdef",
          "/tmp/.house.import-abcde", "/tmp/.a.b/house.import-abcdef"}) {
        EXPECT_EQ(targetOfFolderBeside(name), "") << name;
    }
    EXPECT_EQ(targetOfFolderBeside(".house.import-abcdef"), "house") << "in the current folder";
}

} // namespace

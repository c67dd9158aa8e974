// The tools' temporary folder beside a target, read back as its target by a
// process that only learns its name (the importer's watch, which puts an
// old house back when its child ended after moving it aside), and paths
// made whole.
#include "files.h"
#include "test_support.h"

#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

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

// Made whole before a tool changes its folder: what exists as the system
// resolves it, a file still to be written in its folder so resolved, and
// beyond that the path joined to the working folder as written.
TEST(AbsolutePathTest, WhatExistsResolvedAndWhatDoesNotBesideIt) {
    const std::string folder = tempDir() + "/absolute";
    removeTree(folder);
    Diagnostic problem;
    ASSERT_TRUE(makeFolder(folder, false, &problem)) << problem.text;
    ASSERT_TRUE(makeFolder(folder + "/real", false, &problem)) << problem.text;
    ASSERT_EQ(symlink("real", (folder + "/link").c_str()), 0);
    char resolved[PATH_MAX], working[PATH_MAX];
    ASSERT_NE(realpath(folder.c_str(), resolved), nullptr);
    ASSERT_NE(getcwd(working, sizeof working), nullptr);
    const std::string real = std::string(resolved) + "/real";
    const struct {
        std::string path, absolute;
    } cases[] = {
        {folder + "/link", real},
        {folder + "/real/../real/", real},
        {folder + "/link/out.png", real + "/out.png"},
        {folder + "/none/out.png", folder + "/none/out.png"},
        {"no-such-folder/out.png", std::string(working) + "/no-such-folder/out.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(absolutePath(c.path), c.absolute) << c.path;
    }
    removeTree(folder);
}

} // namespace

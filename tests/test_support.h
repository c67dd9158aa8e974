// What the tests share: files in a temporary folder, test names, and the
// runner of a companion program's whole code. Nothing here needs GL or the
// viewer; viewer_support.h has the rest.
#pragma once

#include <string>
#include <vector>

// A case's description as a test name: letters and digits, the rest '_'.
std::string testNameOf(const char* description);

// Writes contents to a new file under a temporary folder of this process and
// returns its path; name may hold subfolders.
std::string writeTempFile(const std::string& name, const std::string& contents);
std::string tempDir();
// The names in a folder, but . and .., sorted so that lists compare as sets.
std::vector<std::string> entries(const std::string& folder);
// The whole of a file, or nothing when it cannot be read.
std::string readWholeFile(const std::string& path);

// A tiny glTF whose buffer holds the given positions, one triangle each.
std::string gltfOf(const std::vector<float>& positions);

// What a companion program's whole code did with a command line: its exit
// status and everything it printed. args[0] is the program's name.
struct ToolRun {
    int status;
    std::string out, err;
};
ToolRun runTool(int (*toolMain)(int, char**), std::vector<std::string> args);

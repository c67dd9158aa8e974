// What the tests share: a clean process-wide state, files in a temporary
// folder, and one real GL window.
#pragma once

#include <string>
#include <vector>

// Every process-wide variable back to its start value, the fake platform too.
void resetState();

// A case's description as a test name: letters and digits, the rest '_'.
std::string testNameOf(const char* description);

// The lamp mode and the four light switches, as the keys would leave them.
void setLightSwitches(int lamp, const int switches[4]);

// Writes contents to a new file under a temporary folder of this process and
// returns its path; name may hold subfolders.
std::string writeTempFile(const std::string& name, const std::string& contents);
std::string tempDir();

// Creates the test window once per process (a double-buffered RGB window
// with depth, like the programs') and makes its context current. Draw into
// the back buffer and read it back with glReadPixels.
void ensureGlWindow(int width = 64, int height = 64);

// What a companion program's whole code did with a command line: its exit
// status and everything it printed. args[0] is the program's name.
struct ToolRun {
    int status;
    std::string out, err;
};
ToolRun runTool(int (*toolMain)(int, char**), std::vector<std::string> args);

// Files and folders as the tools handle them: a tool writes its output
// whole or not at all, into a temporary folder beside the target that is
// renamed into place, and refuses to overwrite what exists unless asked.
#pragma once

#include "report.h"

#include <cstdint>
#include <string>
#include <vector>

// Anything at path, a dangling link too.
bool pathExists(const std::string& path);
// Removes path and everything below it, following no links.
void removeTree(const std::string& path);

// The folder a path names its file in: "." when it names none.
std::string folderOf(const std::string& path);
// The last part of a path.
std::string baseNameOf(const std::string& path);
// name inside folder, as folderOf gives it.
std::string inFolder(const std::string& folder, const std::string& name);
// path from the root, for a tool that changes its working folder or hands
// the path on: with links and ".." resolved when it exists; for a file still
// to be written, its folder so resolved with its name joined; when even its
// folder cannot be resolved, joined to the working folder as written.
std::string absolutePath(const std::string& path);
// The folder of path with its closing slash, or empty when it names none:
// what goes before a name the file gives, to find it beside the file.
std::string folderPrefixOf(const std::string& path);

// Makes an empty folder beside target, hidden and named after it and the
// tool's work ("." + base + "." + work + "-XXXXXX"), and stores its path in
// *folder; false with the reason.
bool makeFolderBeside(const std::string& target, const char* work, std::string* folder,
                      Diagnostic* problem);
// The target a folder from makeFolderBeside was made for, or empty when the
// name is not one it makes.
std::string targetOfFolderBeside(const std::string& folder);
// Where the old target waits while the folder takes its place, so that it
// can go back if the folder cannot.
std::string asideOf(const std::string& folder);

// Makes an empty folder of the run's own in $TMPDIR (else /tmp), named
// "roomwalk-" + work + "-XXXXXX", and stores its path from the root in
// *folder; false with the reason.
bool makeTemporaryFolder(const char* work, std::string* folder, Diagnostic* problem);

// The reason a file cannot be written, from the errno taken where it
// failed.
Diagnostic cannotWrite(const std::string& path, int error);

// Makes a folder; one that is already there is enough when mayExist.
bool makeFolder(const std::string& path, bool mayExist, Diagnostic* problem);

// True, with the reason, when something is at path and force was not given.
bool refuseToReplace(const std::string& path, bool force, Diagnostic* problem);

// The size of a plain file, or -1 for anything else: a file named in a
// model may be a pipe or a device, which would never end.
int64_t plainFileSize(const std::string& path);
// The first length bytes of a plain file; false when it is not one, is
// shorter or cannot be read.
bool readFileStart(const std::string& path, uint64_t length, std::vector<uint8_t>* bytes);

// Writes the bytes as the whole of a new file; false with the reason.
bool writeWholeFile(const std::string& path, const void* bytes, size_t size, Diagnostic* problem);

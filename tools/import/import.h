// roomwalk-import: reads a model with Assimp and writes a Roomwalk house of
// it, baking each textured face's part of its image into a BMP of its own.
#pragma once

#include "model.h"

#include <string>

// The command line as the import takes it.
struct ImportCommand {
    ImportOptions options;
    std::string model;
    std::string target; // OUTDIR, without trailing slashes
    bool help = false;
    bool version = false;
};

extern const char* const importHelp;

// False with what is wrong with the command line.
bool parseImportCommand(int argc, char** argv, ImportCommand* command, Diagnostic* problem);

// The whole program: 0 done, 2 on any error, with nothing left behind.
int runImport(int argc, char** argv);

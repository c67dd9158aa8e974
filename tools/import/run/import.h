// roomwalk-import: reads models with Assimp and writes one Roomwalk house of
// them, baking each textured face's part of its image into a BMP of its own.
#pragma once

#include "model.h"

#include <string>
#include <vector>

// The command line as the import takes it.
struct ImportCommand {
    ImportOptions options;
    std::vector<std::string> models; // read into one house, in their shared coordinates
    std::string target;              // OUTDIR, without trailing slashes
    bool help = false;
    bool version = false;
};

// The --help text, with the options' defaults.
std::string importHelp();

// False with what is wrong with the command line.
bool parseImportCommand(int argc, char** argv, ImportCommand* command, Diagnostic* problem);

// The whole program: 0 done, 2 on any error, with nothing left behind.
int runImport(int argc, char** argv);

// roomwalk-mapcheck's command line and its steps: read the map once, with
// the lines of its blocks; check the textures, the start and the surfaces;
// print what was found and a summary.
#include "map_check.h"

#include "map_file.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

const char* const helpText =
    "usage: roomwalk-mapcheck [--list] [MAP|HOUSE_DIR]\n"
    "\n"
    "Checks a Roomwalk map as the programs read it. MAP defaults to\n"
    "map_info/house.txt. Run it from the folder the programs run in: texture\n"
    "names are opened relative to the working directory. A house folder is\n"
    "checked as the programs run in it: its map_info/house.txt, and texture\n"
    "names relative to the folder.\n"
    "\n"
    "  --list   also print the listing of the map (start point, textures, and\n"
    "           the corners of every surface) on the standard output\n"
    "  --help   print this text\n"
    "\n"
    "Errors, exit status 2: the map cannot be read (the reader's own words\n"
    "and line number), or a texture file fails the BMP reader (with a note\n"
    "on the cause, such as a bit count other than 24 or top-down rows).\n"
    "\n"
    "Warnings, exit status 1 when there is no error. Each names the texture\n"
    "file, or the map and the line where the surface's block starts:\n"
    "  - a TEXTURE index outside the texture list\n"
    "  - a zero normal: corners 0, 1 and 3 coincide or lie on one line, so\n"
    "    the surface is lit as if edge-on\n"
    "  - corner 2 more than 0.001 map units off the plane of corners 0, 1, 3\n"
    "  - a SHININESS outside 0 to 128, which GL refuses\n"
    "  - a colour or a coordinate that is not a finite number (nan, inf, or\n"
    "    too large for a float, such as 1e39); the start line too\n"
    "  - a compressed texture file: its bytes are drawn as raw pixels\n"
    "  - a texture file whose pixel-data offset is below 54: read from 54\n"
    "\n"
    "Exit status 0 when the map is clean. Messages go to the standard error\n"
    "stream as roomwalk-mapcheck: FILE:LINE: error|warning|note: text.\n";

struct Command {
    std::string path = mapPath;
    std::string folder; // texture names are relative to it; empty: the working directory
    bool list = false;
    bool help = false;
};

// A house folder names the map the programs read in it; its textures are
// then found where the programs, started there, would find them.
void takeHouseFolder(Command* command) {
    struct stat info;
    if (stat(command->path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return;
    }
    command->folder = command->path;
    if (command->folder.back() != '/') {
        command->folder += '/';
    }
    command->path = command->folder + mapPath;
}

std::string inFolder(const std::string& folder, const char* name) {
    return folder.empty() || name[0] == '/' ? name : folder + name;
}

bool parseCommand(int argc, char** argv, Command* command) {
    bool pathGiven = false;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            command->help = true;
            return true;
        } else if (strcmp(argv[i], "--list") == 0) {
            command->list = true;
        } else if (argv[i][0] != '-' && !pathGiven) {
            command->path = argv[i];
            pathGiven = true;
        } else {
            printDiagnostic(unexpectedArgument(argv[i]));
            return false;
        }
    }
    return true;
}

// Everything the checks find, in the order a reader of the map meets it.
std::vector<Diagnostic> checkMap(const Command& command, const Map& map, const MapLines& lines) {
    const char* path = command.path.c_str();
    std::vector<Diagnostic> found;
    for (int i = 0; i < map.numTextures; i++) {
        checkTexture(inFolder(command.folder, textureName(&map, i)).c_str(), &found);
    }
    checkStartFinite(path, map, lines, Severity::Warning, &found);
    for (int i = 0; i < map.numSurfaces; i++) {
        checkSurface(path, lines.blocks[i], i, map.surfaces[i], map.numTextures, &found);
    }
    return found;
}

int countOf(const std::vector<Diagnostic>& found, Severity severity) {
    int count = 0;
    for (const Diagnostic& diagnostic : found) {
        count += diagnostic.severity == severity;
    }
    return count;
}

} // namespace

int runMapCheck(int argc, char** argv) {
    setToolName("roomwalk-mapcheck");
    Command command;
    if (!parseCommand(argc, argv, &command)) {
        return 2;
    }
    if (command.help) {
        fputs(helpText, stdout);
        return 0;
    }
    takeHouseFolder(&command);
    std::vector<Diagnostic> problems;
    MapLines lines;
    MapHandle map = readToolMap(command.path.c_str(), &problems, &lines);
    if (!map) {
        for (const Diagnostic& problem : problems) {
            printDiagnostic(problem);
        }
        return 2;
    }
    if (command.list) {
        printMap(stdout, map.get());
        fflush(stdout);
    }
    std::vector<Diagnostic> found = checkMap(command, *map, lines);
    for (const Diagnostic& diagnostic : found) {
        printDiagnostic(diagnostic);
    }
    int warnings = countOf(found, Severity::Warning), errors = countOf(found, Severity::Error);
    report(Severity::Note, command.path.c_str(), 0,
           "%d surfaces, %d textures: %d warnings, %d errors", map->numSurfaces, map->numTextures,
           warnings, errors);
    return errors > 0 ? 2 : (warnings > 0 ? 1 : 0);
}

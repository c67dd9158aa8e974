// roomwalk-thumbnailer: what a file manager runs for a model's thumbnail,
// in a sandbox without a display. The overview of the model on a transparent
// background, its longer side SIZE pixels, written atomically; a model that
// cannot be drawn leaves no file and a non-zero status.
#include "shot.h"

#include "files.h"
#include "offscreen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const helpText =
    "usage: roomwalk-thumbnailer -s SIZE INPUT OUTPUT\n"
    "\n"
    "Writes OUTPUT, a PNG of INPUT (a model, a house folder or its map) seen\n"
    "from above, in front and to the right, SIZE pixels on its longer side, on a\n"
    "transparent background. Needs no display. Models are imported by\n"
    "roomwalk-import within a thumbnail's budgets (768 MiB, 6 s to read, 7 s\n"
    "in all, 20000 surfaces, 4 million texels), into a folder beside OUTPUT\n"
    "that is removed afterwards. Exit status 0, or 2 with no OUTPUT written.\n";

// A file manager runs one thumbnailer per file of a folder it shows, so a
// thumbnail must end within seconds and a fraction of the machine whatever
// the file holds: the importer's own budgets are for a model the user chose
// to walk. Together they keep a thumbnail within 10 s and 1 GiB: the read,
// then reducing and baking what at most 768 MiB can hold, the import as a
// whole stopped after thumbnailImportSeconds, then drawing at most
// thumbnailSurfaces quads with a few MiB of textures.
const char* const thumbnailMemory = "768M";
const char* const thumbnailReadSeconds = "6";
const int64_t thumbnailSurfaces = 20000;
const char* const thumbnailTexels = "4"; // millions
// The whole import, reducing and baking too, which the read's budget does
// not cover; what is left of 10 s draws at most thumbnailSurfaces quads.
const double thumbnailImportSeconds = 7.0;

// The picture has the window's shape, and is drawn at twice the size and
// halved, so that the edges of a small picture are smooth.
const int supersampling = 2;

bool parseSide(const char* text, int* side) {
    char rest = 0;
    return sscanf(text, "%d%c", side, &rest) == 1 && *side > 0 &&
           *side * supersampling <= maxOffscreenSide;
}

// 0 to go on, 1 after --help, 2 with the problem.
int parseArgs(int argc, char** argv, int* side, std::vector<std::string>* files,
              Diagnostic* problem) {
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(helpText, stdout);
            return 1;
        }
        if (strcmp(argv[i], "-s") == 0 && i + 1 < argc) {
            if (!parseSide(argv[++i], side)) {
                *problem = errorIn("", "-s takes a size from 1 to %d pixels, not %s",
                                   maxOffscreenSide / supersampling, argv[i]);
                return 2;
            }
        } else if (argv[i][0] == '-' && argv[i][1] != 0) {
            *problem = unexpectedArgument(argv[i]);
            return 2;
        } else {
            files->push_back(argv[i]);
        }
    }
    if (files->size() != 2) {
        *problem = errorIn("", "usage: roomwalk-thumbnailer -s SIZE INPUT OUTPUT");
        return 2;
    }
    return 0;
}

ShotView thumbnailView(int side) {
    ShotView view;
    view.kind = ViewKind::Overview;
    int longer = std::max(windowedSettings.width, windowedSettings.height);
    int width = side * windowedSettings.width / longer;
    int height = side * windowedSettings.height / longer;
    view.width = std::max(width, 1) * supersampling;
    view.height = std::max(height, 1) * supersampling;
    // A house folder handed over as it is has not been through the
    // importer's budgets: its drawing is held to the same number of surfaces.
    view.maxSurfaces = thumbnailSurfaces;
    view.importSeconds = thumbnailImportSeconds;
    return view;
}

} // namespace

int runThumbnailer(int argc, char** argv) {
    setToolName("roomwalk-thumbnailer");
    int side = 256;
    std::vector<std::string> files;
    Diagnostic problem;
    int parsed = parseArgs(argc, argv, &side, &files, &problem);
    if (parsed != 0) {
        if (parsed == 2) {
            printDiagnostic(problem);
        }
        return parsed == 1 ? 0 : 2;
    }
    // Drawing works in the house's folder, so every path is made whole
    // first.
    std::string target = absolutePath(files[1]);
    // The import goes beside the output, which the sandbox lets this program
    // write, and nowhere else: not the user's cache, not their /tmp.
    std::string work;
    if (!makeFolderBeside(target, "thumbnail", &work, &problem)) {
        printDiagnostic(problem);
        return 2;
    }
    int stopped = 0;
    Picture picture;
    std::vector<Diagnostic> problems;
    const std::vector<std::string> budgets = {
        "--max-memory",   thumbnailMemory, "--max-read-time", thumbnailReadSeconds,
        "--max-surfaces", std::to_string(thumbnailSurfaces), "--max-texels", thumbnailTexels};
    bool drawn =
        drawInputs({files[0]}, work, budgets, thumbnailView(side), &picture, &problems, &stopped);
    if (stopped) {
        return 128 + stopped;
    }
    if (drawn && !writePng(halved(picture), target, &problem)) {
        problems.push_back(problem);
        drawn = false;
    }
    for (const Diagnostic& each : problems) {
        printDiagnostic(each);
    }
    return drawn ? 0 : 2;
}

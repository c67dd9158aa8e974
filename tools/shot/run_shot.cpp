// roomwalk-shot's command line and steps: the house to draw (a model
// imported into a temporary folder first), the picture, the PNG.
#include "shot.h"

#include "command_line.h"
#include "files.h"
#include "offscreen.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

const char* const helpText =
    "usage: roomwalk-shot [OPTIONS] HOUSE_DIR|MAP|MODEL... OUT.png\n"
    "\n"
    "Draws a house as roomwalk-windowed shows it, without a window or an X\n"
    "server, and writes the picture as a PNG. A house folder (one holding\n"
    "map_info/house.txt) or its map is drawn as it is; models are imported by\n"
    "roomwalk-import into a temporary folder first, removed afterwards.\n"
    "\n"
    "  --size WxH        the picture's size (default 400x320, the window's)\n"
    "  --view start      from the map's start pose (the default)\n"
    "  --view overview   the whole house from above, in front and to the right\n"
    "  --pose \"X Y Z PITCH YAW\"\n"
    "                    the eye at X Y Z in map units, PITCH degrees down and\n"
    "                    YAW degrees to the right of looking along -z\n"
    "  --fullscreen      with roomwalk's field of view and far distance\n"
    "  --force           replace OUT.png when it exists\n"
    "  --scale F, --units U, --up y|z, --keep-glass, --all-levels\n"
    "                    passed to roomwalk-import (see roomwalk-import --help)\n"
    "  --help, --version print this text, or the version\n"
    "\n"
    "Exit status 0, 1 when a texture could not be drawn, 2 on an error.\n";

const char* const importFlags[] = {"--keep-glass", "--all-levels", nullptr};
// Options that come with a value. The null ends each of these lists, since shotWords carries no
// count for them.
const char* const importValues[] = {"--scale", "--units", "--up", nullptr};
const CommandWords shotWords = {
    helpText, "roomwalk-shot " ROOMWALK_VERSION "\n", true, false, importFlags, importValues};

// The files are the inputs, then OUT.png.
struct ShotArgs : CommandArgs {
    // No option here sets its importSeconds or maxSurfaces, so both keep the defaults of ShotView.
    ShotView view;
};

bool parseSize(const char* text, ShotView* view) {
    char rest = 0;
    // The trailing %c catches leftovers: 400x320 converts two items and passes, 400x320px converts
    // three and is refused, as is 400x with one. Only the lower bound is checked here; parseArgs
    // checks the upper one.
    return sscanf(text, "%dx%d%c", &view->width, &view->height, &rest) == 2 && view->width > 0 &&
           view->height > 0;
}

bool parsePose(const char* text, ShotView* view) {
    StartPose& pose = view->pose;
    char rest = 0;
    // The space before %c skips trailing blanks, so five numbers followed by a space still pass,
    // while a sixth word makes the count 6.
    return sscanf(text, "%f %f %f %f %f %c", &pose.eye[0], &pose.eye[1], &pose.eye[2], &pose.pitch,
                  &pose.yaw, &rest) == 5;
}

// An option with a value: true when arg is one, *bad when its value is.
bool valueOption(const std::string& arg, const char* value, ShotArgs* args, Diagnostic* problem) {
    if (arg == "--size") {
        if (!parseSize(value, &args->view)) {
            *problem =
                errorIn("", "--size takes WIDTHxHEIGHT in pixels, such as 400x320, not %s", value);
        }
    } else if (arg == "--view") {
        bool start = strcmp(value, "start") == 0, overview = strcmp(value, "overview") == 0;
        args->view.kind = overview ? ViewKind::Overview : ViewKind::Start;
        if (!start && !overview) {
            *problem = errorIn("", "--view takes start or overview, not %s", value);
        }
    } else if (arg == "--pose") {
        // The last of --view and --pose wins: after a later --view the numbers stay in view.pose,
        // but poseFor reads them only for ViewKind::Pose.
        args->view.kind = ViewKind::Pose;
        if (!parsePose(value, &args->view)) {
            *problem = errorIn("", "--pose needs five numbers \"X Y Z PITCH YAW\", not %s", value);
        }
    } else {
        return false;
    }
    // True even for a bad value, because the option itself was recognised. False would make
    // parseArgs replace the message with one about an unexpected argument.
    return true;
}

// 0 to go on, 1 after --help or --version, 2 with the problem.
int parseArgs(int argc, char** argv, ShotArgs* args, Diagnostic* problem) {
    // An empty text means no problem from here on; it keeps the loop going and decides the result.
    problem->text.clear();
    for (int i = 1; i < argc && problem->text.empty(); i++) {
        std::string arg = argv[i];
        SharedWord word = sharedWord(argc, argv, &i, shotWords, args);
        if (word == SharedWord::Finished) {
            return 1;
        } else if (word == SharedWord::Taken) {
            continue;
        } else if (arg == "--fullscreen") {
            // Changes the settings the view is drawn with, not the picture's size, which stays
            // with --size.
            args->view.fullScreen = true;
        } else if (i + 1 < argc && valueOption(arg, argv[i + 1], args, problem)) {
            // The next word is taken as the value whatever it looks like: --size --force complains
            // of --force as a size.
            i++;
        } else {
            *problem = i + 1 < argc ? unexpectedArgument(argv[i])
                                    : errorIn("", "%s needs a value, or is unknown", argv[i]);
        }
    }
    if (problem->text.empty() && args->files.size() < 2) {
        *problem = errorIn("", "name a house, a map or models, and the PNG to write "
                               "(roomwalk-shot --help)");
    }
    // Checked after the loop, so only the last --size given counts.
    if (problem->text.empty() &&
        (args->view.width > maxOffscreenSide || args->view.height > maxOffscreenSide)) {
        *problem = errorIn("", "--size: a picture's sides are at most %d pixels", maxOffscreenSide);
    }
    return problem->text.empty() ? 0 : 2;
}

} // namespace

// Parsed arguments go through startRun, which either ends the run with a status or supplies the
// output path and work folder. drawInputs then fills the picture and removes that folder, and only
// a drawn picture is written.
int runShot(int argc, char** argv) {
    setToolName("roomwalk-shot");
    ShotArgs args;
    Diagnostic problem;
    int parsed = parseArgs(argc, argv, &args, &problem), status = 0;
    std::string output, work;
    if (!startRun(parsed, problem, "shot", &args, &output, &work, &status)) {
        return status;
    }
    int stopped = 0;
    Picture picture;
    std::vector<Diagnostic> problems;
    bool drawn =
        drawInputs(args.files, work, args.importOptions, args.view, &picture, &problems, &stopped);
    // A stop wins even over a finished picture: nothing is written or printed, and the status is
    // 128 plus the signal, 130 for SIGINT.
    if (stopped) {
        return 128 + stopped;
    }
    if (drawn && !writePng(picture, output, &problem)) {
        problems.push_back(problem);
        drawn = false;
    }
    for (const Diagnostic& each : problems) {
        printDiagnostic(each);
    }
    // A drawn picture can still come with diagnostics, such as a texture's warning; that gives 1
    // although the PNG was written.
    return !drawn ? 2 : problems.empty() ? 0 : 1;
}

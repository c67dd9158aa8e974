// roomwalk-tour's command line: its options, their defaults and the help.
#include "tour_internal.h"

#include "offscreen.h"

#include <cstdio>
#include <cstring>

namespace {

// Turns the command line into a TourArgs, or into one Diagnostic that says what is wrong with it.
// parseTourArgs offers each word to sharedWord with the tables in tourWords, then tries the tour's
// own options, and stops at the first problem. Options write straight into args, so a later one
// replaces an earlier one, and args is fit for use only while problem's text is empty. The
// output's name and the size are judged together after the last word, since they may come in
// either order.
const char* const helpText =
    "usage: roomwalk-tour [OPTIONS] HOUSE_DIR|MAP|MODEL... OUT.mp4|OUT.webm\n"
    "\n"
    "Walks through a house and writes the walk as a video: from the start\n"
    "through every room it can reach on foot, looking around in each, drawn as\n"
    "roomwalk shows it full screen, without a window or an X server. Models are\n"
    "imported by roomwalk-import first; a model with no floor to walk is shown\n"
    "turning once round. OUT.mp4 is H.264, OUT.webm is VP9.\n"
    "\n"
    "  --route rooms       through every room reachable on foot (the default)\n"
    "  --route viewpoints  from the start through the saved viewpoints in turn\n"
    "  --size WxH          the video's size (default 1280x720)\n"
    "  --fps N             frames a second (default 30)\n"
    "  --speed M           walking speed in metres a second (default 1)\n"
    "  --stats             print the frame times and the encoding rate\n"
    "  --force             replace OUT when it exists\n"
    "  --scale F, --units U, --up y|z, --keep-glass\n"
    "                      passed to roomwalk-import (see roomwalk-import --help)\n"
    "  --help, --version   print this text, or the version\n"
    "\n"
    "Exit status 0, 1 with warnings, 2 on an error.\n";

// Both lists go out as bare pointers without a length, so the nullptr has to stay last.
const char* const importFlags[] = {"--keep-glass", nullptr};
const char* const importValues[] = {"--scale", "--units", "--up", nullptr};
const CommandWords tourWords = {
    helpText, "roomwalk-tour " ROOMWALK_VERSION "\n", true, false, importFlags, importValues};

// The %c after the height catches trailing text: 1280x720 converts two items and passes, 1280x720p
// converts three and is refused, 1280 converts one.
bool parseSize(const char* text, VideoSettings* video) {
    char rest = 0;
    return sscanf(text, "%dx%d%c", &video->width, &video->height, &rest) == 2 && video->width > 0 &&
           video->height > 0;
}

// Both bounds are included. A nan that sscanf accepts fails the comparisons and is refused too.
bool parseNumber(const char* text, double low, double high, double* value) {
    char rest = 0;
    return sscanf(text, "%lf%c", value, &rest) == 1 && *value >= low && *value <= high;
}

// An option with a value: true when arg is one; a bad value sets problem.
bool valueOption(const std::string& arg, const char* value, TourArgs* args, Diagnostic* problem) {
    double number = 0;
    if (arg == "--size") {
        if (!parseSize(value, &args->video)) {
            *problem =
                errorIn("", "--size takes WIDTHxHEIGHT in pixels, such as 1280x720, not %s", value);
        }
    } else if (arg == "--fps") {
        // The range is tested first, so the cast sees only 1 to 120; 29.97 becomes 29, differs and
        // is refused.
        if (!parseNumber(value, 1, 120, &number) || number != (int)number) {
            *problem = errorIn("", "--fps takes a whole number from 1 to 120, not %s", value);
        }
        // The two rates must agree: routes make one pose per frame at rules.fps, and the video
        // plays them at video.fps. At 60 an orbit of 24 seconds is 1440 poses, which would last 48
        // seconds if played at 30.
        args->video.fps = (int)number;
        args->rules.fps = (int)number;
    } else if (arg == "--speed") {
        if (!parseNumber(value, 0.1, 10, &number)) {
            *problem = errorIn("", "--speed takes metres a second from 0.1 to 10, not %s", value);
        }
        args->rules.speed = number;
    } else if (arg == "--route") {
        args->viewpoints = strcmp(value, "viewpoints") == 0;
        if (!args->viewpoints && strcmp(value, "rooms") != 0) {
            *problem = errorIn("", "--route takes rooms or viewpoints, not %s", value);
        }
    } else {
        // False means only that the option is unknown; a known one with a bad value returns true
        // and leaves its message in problem.
        return false;
    }
    return true;
}

// The output's kind and size, checked before anything is read.
void checkOutput(TourArgs* args, Diagnostic* problem) {
    // Needs at least one file, which the caller has checked. The kind is set first because the
    // message about even sides names its codec.
    const std::string& out = args->files.back();
    if (!videoKindOf(out, &args->video.kind)) {
        *problem = errorIn(out, "roomwalk-tour writes .mp4 (H.264) or .webm (VP9) videos; "
                                "name the video with one of those");
    } else if (args->video.width > maxOffscreenSide || args->video.height > maxOffscreenSide) {
        *problem = errorIn("", "--size: a video's sides are at most %d pixels", maxOffscreenSide);
    } else if (args->video.width % 2 || args->video.height % 2) {
        *problem = errorIn("", "--size: %s in yuv420p takes even widths and heights, not %dx%d",
                           codecName(args->video.kind), args->video.width, args->video.height);
    }
}

} // namespace

// Returns 0 to go on, 1 when sharedWord has finished the run, and 2 with problem set.
int parseTourArgs(int argc, char** argv, TourArgs* args, Diagnostic* problem) {
    problem->text.clear();
    for (int i = 1; i < argc && problem->text.empty(); i++) {
        std::string arg = argv[i];
        SharedWord word = sharedWord(argc, argv, &i, tourWords, args);
        if (word == SharedWord::Finished) {
            return 1;
        } else if (word == SharedWord::Taken) {
            continue;
        } else if (arg == "--stats") {
            args->stats = true;
        } else if (i + 1 < argc && valueOption(arg, argv[i + 1], args, problem)) {
            // Steps over the value, so that in --speed 2 the 2 is not read as a word of its own.
            i++;
        } else {
            *problem = i + 1 < argc ? unexpectedArgument(argv[i])
                                    : errorIn("", "%s needs a value, or is unknown", argv[i]);
        }
    }
    // The last file is the video, so a single name leaves nothing to draw.
    if (problem->text.empty() && args->files.size() < 2) {
        *problem = errorIn("", "name a house, a map or models, and the video to write "
                               "(roomwalk-tour --help)");
    }
    if (problem->text.empty()) {
        checkOutput(args, problem);
    }
    return problem->text.empty() ? 0 : 2;
}

// roomwalk-tour's steps: the house (models imported into a temporary
// folder first), the route, the frames drawn and encoded into a video
// beside the target, renamed into place once whole.
#include "tour_internal.h"

#include "design_plan.h"
#include "files.h"
#include "sh3d.h"
#include "stop_signals.h"
#include "walker.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Bar {
    bool terminal = false, shown = false;
    Clock::time_point started;
    int percent = -1;
};
Bar bar;

// The bar shows on a terminal only, and only for a tour that takes a while.
bool showProgress(double fraction) {
    if (caughtStop()) {
        return false;
    }
    if (!bar.terminal || std::chrono::duration<double>(Clock::now() - bar.started).count() < 0.5) {
        return true;
    }
    int percent = (int)(fraction * 100.0);
    if (percent != bar.percent) {
        const int width = 40;
        char text[width + 1] = {};
        for (int i = 0; i < width; i++) {
            text[i] = i < percent * width / 100 ? '#' : '.';
        }
        fprintf(stderr, "\rroomwalk-tour [%s] %3d%%", text, percent);
        fflush(stderr);
        bar.percent = percent;
        bar.shown = true;
    }
    return true;
}

void clearProgress() {
    if (bar.shown) {
        fprintf(stderr, "\r%60s\r", "");
        bar.shown = false;
    }
}

// The orbit: the house drawn again from its overview, whose far plane
// keeps all of it, turning round the middle of its bounds.
bool orbitPlan(const TourArgs& args, const std::string& house, HouseDrawing* drawing,
               TourPoses* poses, std::vector<Diagnostic>* problems) {
    double centre[3];
    if (!mapCentre(*drawing->map, centre)) {
        problems->push_back(errorIn(house, "the house has no surface to show"));
        return false;
    }
    closeHouseDrawing(drawing);
    ShotView view = {ViewKind::Overview, {}, true, args.video.width, args.video.height};
    std::vector<Diagnostic> again; // the textures' warnings were said the first time
    if (!openHouseDrawing(house, view, drawing, &again)) {
        problems->insert(problems->end(), again.begin(), again.end());
        return false;
    }
    *poses = orbitRoute(drawing->pose, centre, args.rules);
    return true;
}

// The poses of the tour; false when there is none, with the problem.
bool planRoute(const TourArgs& args, const std::string& house, const std::string& name,
               const DesignPlan* design, HouseDrawing* drawing, TourPoses* poses,
               std::vector<Diagnostic>* problems) {
    WalkGrid grid;
    bool floor = buildWalkGrid(*drawing->map, drawing->start, args.rules, &grid, design);
    if (args.viewpoints) {
        std::vector<StartPose> viewpoints = {drawing->start};
        if (design) {
            viewpoints.insert(viewpoints.end(), design->viewpoints.begin(),
                              design->viewpoints.end());
        }
        if (viewpoints.size() == 1) {
            // A house folder keeps one viewpoint, its start.
            problems->push_back(
                diagnosticAt(Severity::Note, name, 0, "no saved viewpoints besides the start"));
        }
        *poses = viewpointsRoute(floor ? &grid : nullptr, viewpoints, args.rules);
        return true;
    }
    if (!floor) {
        problems->push_back(diagnosticAt(Severity::Note, name, 0,
                                         "no floor to walk under the start: the tour turns "
                                         "once round the model, as the overview shows it"));
        return orbitPlan(args, house, drawing, poses, problems);
    }
    std::vector<int> roomOf;
    int startCell = cellAt(grid, drawing->start.eye[0], drawing->start.eye[2]);
    std::vector<Room> rooms = findRooms(grid, startCell, &roomOf, design);
    std::string note = unreachableNote(rooms);
    if (!note.empty()) {
        problems->push_back(diagnosticAt(Severity::Note, name, 0, "%s", note.c_str()));
    }
    *poses = roomsRoute(grid, rooms, drawing->start, args.rules);
    if (poses->size() >= maxTourFrames(args.rules)) {
        problems->push_back(
            diagnosticAt(Severity::Note, name, 0, "the tour is cut at half an hour"));
    }
    return true;
}

void printStats(const TourArgs& args, const TourStats& stats) {
    double drawMedian, drawP95, encodeMedian, encodeP95;
    percentiles(stats.drawSeconds, &drawMedian, &drawP95);
    percentiles(stats.encodeSeconds, &encodeMedian, &encodeP95);
    double encodeTotal = 0;
    for (double each : stats.encodeSeconds) {
        encodeTotal += each;
    }
    size_t frames = stats.drawSeconds.size();
    printf("frames: %zu at %dx%d, %d a second: %.1f s of video made in %.1f s (%.1f frames a "
           "second)\n",
           frames, args.video.width, args.video.height, args.video.fps,
           (double)frames / args.video.fps, stats.wallSeconds,
           stats.wallSeconds > 0 ? frames / stats.wallSeconds : 0.0);
    printf("drawing a frame: median %.1f ms, 95th percentile %.1f ms\n", drawMedian * 1e3,
           drawP95 * 1e3);
    printf("encoding: %.1f frames a second (a frame: median %.1f ms, 95th percentile %.1f ms)\n",
           encodeTotal > 0 ? stats.encodeSeconds.size() / encodeTotal : 0.0, encodeMedian * 1e3,
           encodeP95 * 1e3);
}

// Draws the tour into a video beside output, renamed into place; false
// with the problem, or on a stop.
bool writeTour(const TourArgs& args, const HouseDrawing& drawing, const TourPoses& poses,
               const std::string& output, TourStats* stats, Diagnostic* problem) {
    std::string folder;
    if (!makeFolderBeside(output, "tour", &folder, problem)) {
        return false;
    }
    std::string file = inFolder(folder, baseNameOf(output));
    std::string reason;
    VideoEncoder* video = openVideo(file, args.video, &reason);
    bool made = video != nullptr;
    if (made) {
        bar.terminal = isatty(2) != 0;
        bar.started = Clock::now();
        made = makeTourVideo(drawing, poses, video, showProgress, stats, &reason);
        clearProgress();
        if (made) {
            made = finishVideo(video, &reason);
        } else {
            abandonVideo(video);
        }
    }
    if (made && rename(file.c_str(), output.c_str()) != 0) {
        *problem = cannotWrite(output, errno);
        made = false;
    } else if (!made && !reason.empty()) {
        *problem = errorIn(output, "%s", reason.c_str());
    }
    removeTree(folder);
    return made;
}

// A home's design, when the tour is of one home imported at its own size:
// its rooms, doors and viewpoints in the house's coordinates.
bool homeDesign(const TourArgs& args, const std::string& path, DesignPlan* design,
                std::vector<Diagnostic>* problems) {
    if (args.files.size() != 1 || !isHomePath(args.files[0].c_str())) {
        return false;
    }
    for (const std::string& option : args.importOptions) {
        if (option == "--scale" || option == "--up") {
            return false;
        }
    }
    std::string reason;
    if (!readDesignPlan(path, design, &reason)) {
        problems->push_back(diagnosticAt(Severity::Note, args.files[0], 0,
                                         "its design cannot be read (%s): the tour finds the "
                                         "rooms from what is drawn",
                                         reason.c_str()));
        return false;
    }
    return true;
}

} // namespace

int runTour(int argc, char** argv) {
    setToolName("roomwalk-tour");
    TourArgs args;
    Diagnostic problem;
    int parsed = parseTourArgs(argc, argv, &args, &problem), status = 0;
    std::string output, work;
    if (!startRun(parsed, problem, "tour", &args, &output, &work, &status)) {
        return status;
    }
    // Stops are held from the import to the last removal, so that one that
    // comes at any step leaves nothing behind.
    CaughtStops caught;
    catchStops(&caught);
    std::vector<Diagnostic> problems;
    std::string house;
    int stopped = 0;
    HouseDrawing drawing;
    TourPoses poses;
    TourStats stats;
    ShotView view = {ViewKind::Start, {}, true, args.video.width, args.video.height};
    DesignPlan design;
    // The house is drawn from its own folder: the home's path is taken first.
    std::string homePath = absolutePath(args.files[0]);
    bool made = houseToDraw(args.files, work, args.importOptions, 0.0, &house, &problem, &stopped) &&
                openHouseDrawing(house, view, &drawing, &problems);
    const DesignPlan* plan =
        made && homeDesign(args, homePath, &design, &problems) ? &design : nullptr;
    made = made && planRoute(args, house, args.files[0], plan, &drawing, &poses, &problems) &&
           !caughtStop() && writeTour(args, drawing, poses, output, &stats, &problem);
    closeHouseDrawing(&drawing);
    removeTree(work);
    restoreStops(caught);
    stopped = caughtStop();
    if (stopped) {
        return 128 + stopped;
    }
    if (!problem.text.empty()) {
        problems.push_back(problem);
    }
    for (const Diagnostic& each : problems) {
        printDiagnostic(each);
    }
    if (made && args.stats) {
        printStats(args, stats);
    }
    bool warned = false;
    for (const Diagnostic& each : problems) {
        warned = warned || each.severity != Severity::Note;
    }
    return !made ? 2 : warned ? 1 : 0;
}

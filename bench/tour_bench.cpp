// roomwalk-tour's cost at 1280 x 720 on one house: the route, the frames
// drawn alone, encoded alone (the same frames, kept in memory) and the two
// overlapped as the tour runs them, over the first SECONDS of the route
// (60 unless given). A home's .sh3d, given last, adds its design (its
// doors, drawn shut, become passable). Run by scripts/bench on the bundled
// house and on a large home; a plain timer, since each figure is one long
// run.
#include "design_plan.h"
#include "tour.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Encodes count frames taken in turn from the kept ones; frames a second.
double encodeAlone(VideoKind kind, const std::vector<Picture>& kept, size_t count,
                   const std::string& path) {
    VideoSettings settings;
    settings.kind = kind;
    std::string reason;
    VideoEncoder* video = openVideo(path, settings, &reason);
    if (!video) {
        fprintf(stderr, "tour_bench: %s\n", reason.c_str());
        exit(2);
    }
    Clock::time_point start = Clock::now();
    for (size_t i = 0; i < count; i++) {
        encodeFrame(video, kept[i % kept.size()].rgba.data(), &reason);
    }
    finishVideo(video, &reason);
    return count / since(start);
}

bool noProgress(double) {
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: tour_bench HOUSE_DIR [SECONDS [HOME.sh3d]]\n");
        return 2;
    }
    double seconds = argc > 2 ? atof(argv[2]) : 60.0;
    std::string work = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/tour_bench";
    DesignPlan design;
    std::string reason;
    if (argc > 3 && !readDesignPlan(argv[3], &design, &reason)) {
        fprintf(stderr, "tour_bench: %s: %s\n", argv[3], reason.c_str());
        return 2;
    }
    ShotView view = {ViewKind::Start, {}, true, 1280, 720};
    HouseDrawing drawing;
    std::vector<Diagnostic> problems;
    if (!openHouseDrawing(argv[1], view, &drawing, &problems)) {
        fprintf(stderr, "tour_bench: %s cannot be drawn\n", argv[1]);
        return 2;
    }
    WalkRules rules;
    Clock::time_point start = Clock::now();
    WalkGrid grid;
    TourPoses poses;
    std::vector<Room> rooms;
    if (buildWalkGrid(*drawing.map, drawing.start, rules, &grid, &design)) {
        std::vector<int> roomOf;
        rooms = findRooms(grid, cellAt(grid, drawing.start.eye[0], drawing.start.eye[2]), &roomOf,
                          &design);
        poses = roomsRoute(grid, rooms, drawing.start, rules);
    }
    double routeSeconds = since(start);
    printf("%-34s %zu rooms, %.1f s of video, found in %.2f s\n", "route", rooms.size(),
           poses.size() / rules.fps, routeSeconds);
    poses.resize(std::min(poses.size(), (size_t)(seconds * rules.fps)));
    if (poses.empty()) {
        fprintf(stderr, "tour_bench: no route\n");
        return 2;
    }

    // Two seconds of consecutive frames are kept for the encoding alone,
    // so that it codes motion as the tour's does, not a cut every frame.
    Picture picture;
    std::vector<Picture> kept;
    start = Clock::now();
    for (size_t i = 0; i < poses.size(); i++) {
        drawPose(drawing, poses[i], &picture, &reason);
        if (kept.size() < 60) {
            kept.push_back(picture);
        }
    }
    printf("%-34s %6.1f frames a second\n", "drawn alone", poses.size() / since(start));
    printf("%-34s %6.1f frames a second\n", "encoded alone, H.264",
           encodeAlone(VideoKind::Mp4, kept, poses.size(), work + ".mp4"));
    printf("%-34s %6.1f frames a second\n", "encoded alone, VP9",
           encodeAlone(VideoKind::WebM, kept, poses.size(), work + ".webm"));
    for (VideoKind kind : {VideoKind::Mp4, VideoKind::WebM}) {
        VideoSettings settings;
        settings.kind = kind;
        std::string path = work + (kind == VideoKind::Mp4 ? ".mp4" : ".webm");
        VideoEncoder* video = openVideo(path, settings, &reason);
        TourStats stats;
        start = Clock::now();
        makeTourVideo(drawing, poses, video, noProgress, &stats, &reason);
        finishVideo(video, &reason);
        double total = since(start);
        char label[64];
        snprintf(label, sizeof label, "drawn and encoded, %s", codecName(kind));
        printf("%-34s %6.1f frames a second: %.1f s of video in %.1f s\n", label,
               poses.size() / total, poses.size() / rules.fps, total);
        unlink(path.c_str());
    }
    closeHouseDrawing(&drawing);
    return 0;
}

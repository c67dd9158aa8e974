// roomwalk-tour: a walk through a house drawn offscreen as the full-screen
// program shows it, frame by frame along a route the tour finds, and
// encoded as a video with FFmpeg's libraries.
#pragma once

#include "route.h"
#include "shot.h"
#include "video_encoder.h"

#include <string>
#include <vector>

// What a tour measured: each frame's drawing and encoding, in seconds.
struct TourStats {
    std::vector<double> drawSeconds, encodeSeconds;
    double wallSeconds = 0;
};

// Called after each frame drawn with the share done; returns false to stop.
using TourProgress = bool (*)(double fraction);

// Draws each pose of the drawing's house and encodes it into video, the
// encoding on a thread of its own so that the two overlap. The video is
// left open: the caller finishes or abandons it. False with the reason, or
// when progress asked to stop (reason empty).
bool makeTourVideo(const HouseDrawing& drawing, const TourPoses& poses, VideoEncoder* video,
                   TourProgress progress, TourStats* stats, std::string* reason);

// The median and the 95th percentile of the values.
void percentiles(std::vector<double> values, double* median, double* p95);

int runTour(int argc, char** argv);

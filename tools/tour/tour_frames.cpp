// The tour's frames: drawn on this thread, where the GL context is current,
// and encoded on another, a few frames apart, so that a tour takes about as
// long as the slower of the two.
#include "tour.h"

#include "frame_queue.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Enough for the drawing to run ahead while the encoder takes a slow frame
// (a key frame), few enough to stay small: four 1280 x 720 frames are 15 MB.
const int buffersInFlight = 4;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void encodeAll(FrameQueue* queue, VideoEncoder* video, std::vector<double>* seconds) {
    std::vector<uint8_t> frame;
    bool failed = false;
    while (takeDrawn(queue, &frame)) {
        std::string reason;
        Clock::time_point start = Clock::now();
        // After a failure the frames are only handed back, so that the
        // drawing learns of it at its next frame and stops.
        if (!failed && !encodeFrame(video, frame.data(), &reason)) {
            failed = true;
            failEncoding(queue, reason);
        }
        seconds->push_back(secondsSince(start));
        putSpare(queue, &frame);
    }
}

} // namespace

bool makeTourVideo(const HouseDrawing& drawing, const TourPoses& poses, VideoEncoder* video,
                   TourProgress progress, TourStats* stats, std::string* reason) {
    FrameQueue queue;
    fillQueue(&queue, buffersInFlight, (size_t)drawing.width * drawing.height * 4);
    Clock::time_point started = Clock::now();
    std::thread encoder(encodeAll, &queue, video, &stats->encodeSeconds);
    Picture picture;
    bool drawn = true;
    reason->clear();
    for (size_t i = 0; i < poses.size() && drawn; i++) {
        if (!takeSpare(&queue, &picture.rgba)) {
            drawn = false;
            break;
        }
        Clock::time_point start = Clock::now();
        drawn = drawPose(drawing, poses[i], &picture, reason);
        stats->drawSeconds.push_back(secondsSince(start));
        putDrawn(&queue, &picture.rgba);
        drawn = drawn && progress((double)(i + 1) / poses.size());
    }
    endDrawing(&queue);
    encoder.join();
    stats->wallSeconds = secondsSince(started);
    if (queue.encodingFailed) {
        *reason = queue.reason;
        return false;
    }
    return drawn;
}

void percentiles(std::vector<double> values, double* median, double* p95) {
    *median = *p95 = 0;
    if (values.empty()) {
        return;
    }
    std::sort(values.begin(), values.end());
    *median = values[values.size() / 2];
    *p95 = values[std::min(values.size() - 1, (size_t)(values.size() * 0.95))];
}

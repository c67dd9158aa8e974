/*
 * Keeps one progress record for the process and answers, at each report, whether the import may go
 * on. startProgress comes first, since it resets the record; beginStage then sets the share that
 * reportProgress maps fractions onto.
 */
#include "progress_internal.h"
#include "stop_signals.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

struct Progress {
    bool terminal = false;
    bool shown = false;
    std::chrono::steady_clock::time_point started;
    int lastPercent = -1;
    double from = 0.0, to = 1.0; // the share of the whole that the stage covers
    const char* stage = "";
};

Progress progress;

CaughtStops caught;

void drawBar(int percent) {
    const int width = 40;
    char bar[width + 1];
    for (int i = 0; i < width; i++) {
        bar[i] = i < percent * width / 100 ? '#' : '.';
    }
    bar[width] = '\0';
    fprintf(stderr, "\r%-8s [%s] %3d%%", progress.stage, bar, percent);
    fflush(stderr);
}

} // namespace

void startProgress() {
    progress = Progress();
    progress.terminal = isatty(2) != 0;
    progress.started = std::chrono::steady_clock::now();
}

void beginStage(const char* stage, double from, double to) {
    // Only the pointer is kept, so the text must outlive the stage.
    progress.stage = stage;
    progress.from = from;
    progress.to = to;
    reportProgress(0.0);
}

bool reportProgress(double fraction) {
    if (caughtStop() || !progress.terminal) {
        // Without a terminal nothing is drawn, but a stop is still answered.
        return !caughtStop();
    }
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.started).count();
    if (elapsed < 0.5) {
        return true;
    }
    fraction = fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
    // With a stage from 0.5 to 0.9, a fraction of 0.33 gives 63 percent, drawn as 25 of 40 marks.
    int percent = (int)(100.0 * (progress.from + (progress.to - progress.from) * fraction));
    if (percent != progress.lastPercent) {
        progress.lastPercent = percent;
        progress.shown = true;
        drawBar(percent);
    }
    return true;
}

bool stopRequested() {
    return caughtStop() != 0;
}

void clearProgress() {
    if (progress.shown) {
        // Sixty blanks cover the bar's 56 columns, which hold for stage names of up to eight
        // letters.
        fprintf(stderr, "\r%60s\r", "");
        progress.shown = false;
    }
}

void catchStopSignals() {
    catchStops(&caught);
}

int releaseStopSignals() {
    restoreStops(caught);
    return caughtStop();
}

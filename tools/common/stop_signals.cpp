#include "stop_signals.h"

#include <unistd.h>

const int stopSignals[3] = {SIGINT, SIGTERM, SIGHUP};

namespace {

volatile sig_atomic_t stopSignal = 0;
int wakeUp = -1;

void onStopSignal(int signal) {
    stopSignal = signal;
    if (wakeUp >= 0) {
        char byte = (char)signal;
        ssize_t ignored = write(wakeUp, &byte, 1);
        (void)ignored;
    }
}

} // namespace

void catchStops(CaughtStops* caught, int wakeFd) {
    struct sigaction stop = {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    stopSignal = 0;
    wakeUp = wakeFd;
    for (int i = 0; i < 3; i++) {
        sigaction(stopSignals[i], nullptr, &caught->previous[i]);
        if (caught->previous[i].sa_handler != SIG_IGN) {
            sigaction(stopSignals[i], &stop, nullptr);
        }
    }
}

void restoreStops(const CaughtStops& caught) {
    for (int i = 0; i < 3; i++) {
        sigaction(stopSignals[i], &caught.previous[i], nullptr);
    }
}

int caughtStop() {
    return stopSignal;
}

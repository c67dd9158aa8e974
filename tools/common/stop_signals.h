// The stop signals (SIGINT, SIGTERM, SIGHUP) as every tool takes them: noted
// instead of ending the tool, so that it can remove what it wrote or pass
// the stop on to a child, and then end by the signal as it would have.
#pragma once

#include <csignal>

extern const int stopSignals[3];

struct CaughtStops {
    struct sigaction previous[3];
};
// From here until restoreStops, a stop signal is noted instead of ending
// the tool, and interrupts its waits (no SA_RESTART); one ignored from the
// start (a job in the background) stays ignored. With wakeFd >= 0 the
// signal's number is also written to it as a byte, for a loop that polls.
void catchStops(CaughtStops* caught, int wakeFd = -1);
void restoreStops(const CaughtStops& caught);
// The stop signal noted since catchStops, or 0.
int caughtStop();

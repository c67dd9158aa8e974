// Private to run/: the import's progress and its stop: a bar on the standard error stream
// when that is a terminal and the import takes a while, and SIGINT, SIGTERM
// or SIGHUP taken at the next report, so that what was written can go.
#pragma once

// Starts the clock of the bar, drawn only once the import has taken long
// enough for a person to wonder.
void startProgress();
// The stage now running and the share of the whole it covers.
void beginStage(const char* stage, double from, double to);
// The share of the stage done, from 0 to 1; false once the import is to stop.
bool reportProgress(double fraction);
// Whether a stop signal has come.
bool stopRequested();
// Wipes the bar, if one was drawn, before anything else is printed.
void clearProgress();

// Catches the stop signals, except those ignored from the start (Ctrl-C for
// a job in the background), which stay ignored.
void catchStopSignals();
// Puts the signals back as they were; the signal that stopped the import,
// or 0.
int releaseStopSignals();

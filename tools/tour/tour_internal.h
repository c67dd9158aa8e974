// What roomwalk-tour's own files share.
#pragma once

#include "command_line.h"
#include "tour.h"

// The files are the inputs, then the video.
struct TourArgs : CommandArgs {
    VideoSettings video;
    WalkRules rules;
    bool viewpoints = false; // --route viewpoints
    bool stats = false;
};

// 0 to go on, 1 after --help or --version, 2 with the problem.
int parseTourArgs(int argc, char** argv, TourArgs* args, Diagnostic* problem);

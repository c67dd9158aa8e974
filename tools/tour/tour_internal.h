// What roomwalk-tour's own files share.
#pragma once

#include "tour.h"

struct TourArgs {
    VideoSettings video;
    WalkRules rules;
    bool viewpoints = false; // --route viewpoints
    bool force = false, stats = false;
    std::vector<std::string> importOptions;
    std::vector<std::string> files; // the inputs, then the video
};

// 0 to go on, 1 after --help or --version, 2 with the problem.
int parseTourArgs(int argc, char** argv, TourArgs* args, Diagnostic* problem);

// The visitor who walks a route: poses made frame by frame, moving and
// turning as a person does, easing into and out of each move.
#pragma once

#include "route.h"

struct Walker {
    const WalkRules* rules;
    StartPose pose; // the last frame's
    TourPoses* poses;
};

// Frames the longest tour may have: half an hour at the frame rate.
size_t maxTourFrames(const WalkRules& rules);
// Stands still for seconds.
void standStill(Walker* walker, double seconds);
// Turns in place to yaw and pitch at a gentle pace, the short way round.
void turnTo(Walker* walker, double yaw, double pitch);
// One slow turn all the way round.
void lookAround(Walker* walker);
// Walks along the points (map units, x and z pairs), looking ahead, eye
// height kept; the first point is where the walker stands.
void walkAlong(Walker* walker, const std::vector<double>& points);
// Moves in a straight line to pose, turning on the way: the last short
// stretch from the walk's cell to a viewpoint, its height and gaze.
void glideTo(Walker* walker, const StartPose& pose);
// The yaw that looks from (x0, z0) towards (x1, z1).
double yawTowards(double x0, double z0, double x1, double z1);

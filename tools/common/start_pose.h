// The start of a walk as a person thinks of it: where the eye stands, in map
// units, and where it looks. The map's start line holds the world's
// translation instead, which is minus the eye.
#pragma once

#include "map.h"

struct StartPose {
    float eye[3];
    float pitch; // degrees, positive looks down
    float yaw;   // degrees, positive turns right; at 0 the view runs along -z
};

StartPose startPoseOf(const Map& map);
// The five numbers of the start line.
void startValuesOf(const StartPose& pose, float values[5]);

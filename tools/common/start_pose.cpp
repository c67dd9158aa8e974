#include "start_pose.h"

StartPose startPoseOf(const Map& map) {
    return {{-map.startX, -map.startY, -map.startZ}, map.startPitch, map.startYaw};
}

void startValuesOf(const StartPose& pose, float values[5]) {
    values[0] = -pose.eye[0];
    values[1] = -pose.eye[1];
    values[2] = -pose.eye[2];
    values[3] = pose.pitch;
    values[4] = pose.yaw;
}

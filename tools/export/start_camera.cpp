// The start pose as a camera: where roomwalk-windowed stands, turned as it
// looks, with its view.
#include "drawing.h"
#include "export_house.h"

#include <cmath>

const double cameraYFov = windowedSettings.fieldOfView * M_PI / 180.0;
const double cameraAspect = (double)windowedSettings.width / windowedSettings.height;
const double cameraNear = nearDistance / worldScale;
const double cameraFar = farDistanceInMap(windowedSettings);

void cameraRotation(const StartPose& pose, float quaternion[4]) {
    const double degree = M_PI / 180.0;
    // The yaw turn after the pitch turn: q = qy(-yaw) qx(-pitch).
    double p = -pose.pitch * degree / 2.0, y = -pose.yaw * degree / 2.0;
    quaternion[0] = (float)(std::cos(y) * std::sin(p));
    quaternion[1] = (float)(std::sin(y) * std::cos(p));
    quaternion[2] = (float)(-std::sin(y) * std::sin(p));
    quaternion[3] = (float)(std::cos(y) * std::cos(p));
}

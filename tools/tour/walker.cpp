#include "walker.h"

#include <algorithm>
#include <cmath>

namespace {

const double degrees = M_PI / 180.0;
// Turning in place and looking around, degrees a second at the fastest;
// looking around is slower so that a viewer can take the room in.
const double turnRate = 60.0, lookAroundRate = 60.0;
// Walking starts and stops over this, metres a second squared.
const double walkingAcceleration = 0.8;
// The walker looks at where it will be this far on, and its gaze follows
// with this lag, so that it turns before a corner and never snaps round.
const double lookAhead = 1.2, gazeLag = 0.35, fastestGaze = 90.0;
// Walking, the eye looks level.
const double walkingPitch = 0.0;
const double longestTour = 30 * 60;

double wrapDegrees(double angle) {
    angle = std::fmod(angle + 180.0, 360.0);
    return (angle < 0 ? angle + 360.0 : angle) - 180.0;
}

// 0 to 1, starting and ending at rest.
double ease(double t) {
    return (1.0 - std::cos(M_PI * std::clamp(t, 0.0, 1.0))) / 2.0;
}

void emit(Walker* walker) {
    if (walker->poses->size() < maxTourFrames(*walker->rules)) {
        walker->poses->push_back(walker->pose);
    }
}

int framesFor(const Walker* walker, double seconds) {
    return std::max(0, (int)std::lround(seconds * walker->rules->fps));
}

// Where along a path of the given length the walker is at time t, with the
// speed eased up at the start and down at the end.
double distanceAt(double t, double total, double speed, double* duration) {
    double rampTime = speed / walkingAcceleration;
    double ramp = speed * rampTime / 2.0;
    if (2 * ramp > total) {
        // Too short to reach full speed: up, then straight down.
        double half = std::sqrt(total / walkingAcceleration);
        *duration = 2 * half;
        return t < half ? walkingAcceleration * t * t / 2
                        : total - walkingAcceleration * (2 * half - t) * (2 * half - t) / 2;
    }
    *duration = 2 * rampTime + (total - 2 * ramp) / speed;
    if (t < rampTime) {
        return walkingAcceleration * t * t / 2;
    }
    if (t > *duration - rampTime) {
        double left = *duration - t;
        return total - walkingAcceleration * left * left / 2;
    }
    return ramp + (t - rampTime) * speed;
}

// The point at distance s along the path, with the path's cumulative lengths.
void pointAlong(const std::vector<double>& points, const std::vector<double>& lengths, double s,
                double* x, double* z) {
    size_t n = lengths.size();
    size_t i = std::upper_bound(lengths.begin(), lengths.end(), s) - lengths.begin();
    if (i == 0) {
        *x = points[0], *z = points[1];
        return;
    }
    if (i >= n) {
        *x = points[2 * (n - 1)], *z = points[2 * (n - 1) + 1];
        return;
    }
    double span = lengths[i] - lengths[i - 1];
    double t = span > 0 ? (s - lengths[i - 1]) / span : 0.0;
    *x = points[2 * (i - 1)] + (points[2 * i] - points[2 * (i - 1)]) * t;
    *z = points[2 * (i - 1) + 1] + (points[2 * i + 1] - points[2 * (i - 1) + 1]) * t;
}

} // namespace

size_t maxTourFrames(const WalkRules& rules) {
    return (size_t)(longestTour * rules.fps);
}

double yawTowards(double x0, double z0, double x1, double z1) {
    return std::atan2(x1 - x0, -(z1 - z0)) / degrees;
}

void standStill(Walker* walker, double seconds) {
    for (int k = framesFor(walker, seconds); k > 0; k--) {
        emit(walker);
    }
}

void turnTo(Walker* walker, double yaw, double pitch) {
    double fromYaw = walker->pose.yaw, fromPitch = walker->pose.pitch;
    double turn = wrapDegrees(yaw - fromYaw), tilt = pitch - fromPitch;
    // An eased turn peaks at pi/2 times its mean rate.
    double seconds = std::max(std::fabs(turn), std::fabs(tilt)) / turnRate * M_PI / 2.0;
    int frames = framesFor(walker, seconds);
    for (int k = 1; k <= frames; k++) {
        double t = ease((double)k / frames);
        walker->pose.yaw = (float)wrapDegrees(fromYaw + turn * t);
        walker->pose.pitch = (float)(fromPitch + tilt * t);
        emit(walker);
    }
}

void lookAround(Walker* walker) {
    double fromYaw = walker->pose.yaw;
    int frames = framesFor(walker, 360.0 / lookAroundRate * M_PI / 2.0);
    for (int k = 1; k <= frames; k++) {
        walker->pose.yaw = (float)wrapDegrees(fromYaw + 360.0 * ease((double)k / frames));
        emit(walker);
    }
}

void walkAlong(Walker* walker, const std::vector<double>& points) {
    size_t n = points.size() / 2;
    if (n < 2) {
        return;
    }
    std::vector<double> lengths(n, 0.0);
    for (size_t i = 1; i < n; i++) {
        lengths[i] = lengths[i - 1] + std::hypot(points[2 * i] - points[2 * i - 2],
                                                 points[2 * i + 1] - points[2 * i - 1]);
    }
    double total = lengths.back();
    if (total <= 0) {
        return;
    }
    double x, z, aheadX, aheadZ;
    pointAlong(points, lengths, std::min(total, lookAhead), &aheadX, &aheadZ);
    turnTo(walker, yawTowards(points[0], points[1], aheadX, aheadZ), walkingPitch);
    double duration = 0, dt = 1.0 / walker->rules->fps;
    distanceAt(0, total, walker->rules->speed, &duration);
    int frames = std::max(1, framesFor(walker, duration));
    double follow = 1.0 - std::exp(-dt / gazeLag);
    for (int k = 1; k <= frames; k++) {
        double s = k == frames
                       ? total
                       : distanceAt(k * duration / frames, total, walker->rules->speed, &duration);
        pointAlong(points, lengths, s, &x, &z);
        // Near the end the gaze keeps the last stretch's heading.
        double aheadS = std::min(total, s + lookAhead);
        pointAlong(points, lengths, aheadS, &aheadX, &aheadZ);
        double fromX = x, fromZ = z;
        if (aheadS - s < lookAhead / 2) {
            pointAlong(points, lengths, std::max(0.0, total - lookAhead), &fromX, &fromZ);
        }
        double turn = 0;
        if (std::hypot(aheadX - fromX, aheadZ - fromZ) > 1e-6) {
            turn = wrapDegrees(yawTowards(fromX, fromZ, aheadX, aheadZ) - walker->pose.yaw);
        }
        turn = std::clamp(turn * follow, -fastestGaze * dt, fastestGaze * dt);
        walker->pose.eye[0] = (float)x;
        walker->pose.eye[2] = (float)z;
        walker->pose.yaw = (float)wrapDegrees(walker->pose.yaw + turn);
        emit(walker);
    }
}

void glideTo(Walker* walker, const StartPose& pose) {
    StartPose from = walker->pose;
    double span = std::hypot(std::hypot(pose.eye[0] - from.eye[0], pose.eye[1] - from.eye[1]),
                             pose.eye[2] - from.eye[2]);
    double duration = 0;
    distanceAt(0, span, walker->rules->speed, &duration);
    int frames = span > 0 ? std::max(1, framesFor(walker, duration)) : 0;
    double turn = wrapDegrees(pose.yaw - from.yaw), tilt = pose.pitch - from.pitch;
    if (frames == 0) {
        turnTo(walker, pose.yaw, pose.pitch);
        return;
    }
    for (int k = 1; k <= frames; k++) {
        double s = k == frames
                       ? span
                       : distanceAt(k * duration / frames, span, walker->rules->speed, &duration);
        double t = s / span;
        for (int axis = 0; axis < 3; axis++) {
            walker->pose.eye[axis] =
                (float)(from.eye[axis] + (pose.eye[axis] - from.eye[axis]) * t);
        }
        walker->pose.yaw = (float)wrapDegrees(from.yaw + turn * t);
        walker->pose.pitch = (float)(from.pitch + tilt * t);
        emit(walker);
    }
}

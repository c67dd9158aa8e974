// Tilted pieces. The designer turns a piece's fitted model about its depth
// axis by the roll first, then about its width axis by the pitch, both the
// other way round to the turn on the plan; then it centres the tilted model
// on its own extent, and stands it on its elevation by that extent's height
// (the box's width, depth and height are the piece's before tilting).
#include "sh3d_internal.h"

#include <algorithm>
#include <cmath>

PieceTilt tiltOf(const HomePiece& piece, const std::vector<MapPoint>& fitted) {
    PieceTilt tilt;
    tilt.height = piece.height;
    if (piece.pitch == 0 && piece.roll == 0) {
        return tilt; // as the designer, whose untilted model keeps its box
    }
    double cp = std::cos(-piece.pitch), sp = std::sin(-piece.pitch);
    double cr = std::cos(-piece.roll), sr = std::sin(-piece.roll);
    // About x by the pitch times about z by the roll.
    const double m[9] = {cr, -sr, 0, cp * sr, cp * cr, -sp, sp * sr, sp * cr, cp};
    std::copy(m, m + 9, tilt.m);
    double low[3] = {INFINITY, INFINITY, INFINITY}, high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const MapPoint& q : fitted) {
        double r[3];
        tiltPoint(tilt, q.data(), r);
        for (int i = 0; i < 3; i++) {
            low[i] = std::min(low[i], r[i]), high[i] = std::max(high[i], r[i]);
        }
    }
    if (low[0] <= high[0]) {
        for (int i = 0; i < 3; i++) {
            tilt.middle[i] = (low[i] + high[i]) / 2;
        }
        tilt.height = high[1] - low[1];
    }
    return tilt;
}

void tiltPoint(const PieceTilt& tilt, const double q[3], double out[3]) {
    for (int r = 0; r < 3; r++) {
        out[r] = tilt.m[3 * r] * q[0] + tilt.m[3 * r + 1] * q[1] + tilt.m[3 * r + 2] * q[2] -
                 tilt.middle[r];
    }
}

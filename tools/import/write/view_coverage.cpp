// What a start pose shows: the house's surfaces drawn as the windowed
// program draws them (its projection, near and far planes), each pixel of a
// coarse grid covered or not. Depth and lighting do not matter for whether
// anything shows, so the surfaces are only clipped and filled.
#include "drawing.h"
#include "geometry.h"
#include "house.h"
#include "plan_geometry.h"

#include <cmath>
#include <vector>

namespace {

// The point as the eye sees it: GL's modelview of the programs, a turn by
// pitch about x after a turn by yaw about y, the eye at the origin looking
// down -z. In map units.
Vec3 inEyeSpace(const StartPose& pose, const float* p) {
    double yaw = radians(pose.yaw), pitch = radians(pose.pitch);
    double x = p[0] - pose.eye[0], y = p[1] - pose.eye[1], z = p[2] - pose.eye[2];
    double x1 = x * std::cos(yaw) + z * std::sin(yaw), z1 = -x * std::sin(yaw) + z * std::cos(yaw);
    return {x1, y * std::cos(pitch) - z1 * std::sin(pitch),
            y * std::sin(pitch) + z1 * std::cos(pitch)};
}

// The polygon's part on the side of the plane -z = depth that keeps = +1
// (farther) or -1 (nearer) selects.
std::vector<Vec3> clipDepth(const std::vector<Vec3>& polygon, double depth, int keep) {
    return clipPolygon(polygon, [&](const Vec3& p) { return keep * (-p.z - depth); });
}

// Marks the grid cells whose centres the projected polygon covers.
void fill(const std::vector<Vec3>& polygon, const ViewGrid& grid, std::vector<char>* covered) {
    const WindowSettings& view = windowedSettings;
    double halfTan = halfViewTangent(view);
    double aspect = (double)view.width / view.height;
    PlanPolygon projected; // in cells, y down
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    for (const Vec3& p : polygon) {
        double depth = -p.z;
        PlanPoint cell = {(p.x / depth / (halfTan * aspect) + 1.0) / 2.0 * grid.columns,
                          (1.0 - p.y / depth / halfTan) / 2.0 * grid.rows};
        projected.push_back(cell);
        left = std::fmin(left, cell.x);
        right = std::fmax(right, cell.x);
        top = std::fmin(top, cell.y);
        bottom = std::fmax(bottom, cell.y);
    }
    int x0 = std::max(0, (int)std::floor(left)), x1 = std::min(grid.columns - 1, (int)right);
    int y0 = std::max(0, (int)std::floor(top)), y1 = std::min(grid.rows - 1, (int)bottom);
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            bool inside = insidePolygon(projected, {x + 0.5, y + 0.5});
            (*covered)[(size_t)y * grid.columns + x] |= inside;
        }
    }
}

} // namespace

double viewCoverage(const StartPose& pose, const std::vector<Quad>& quads, const ViewGrid& grid) {
    const double nearPlane = nearDistance / worldScale;
    const double farPlane = farDistanceInMap(windowedSettings);
    std::vector<char> covered((size_t)grid.columns * grid.rows, 0);
    for (const Quad& quad : quads) {
        std::vector<Vec3> polygon;
        for (const auto& corner : quad.corners) {
            polygon.push_back(inEyeSpace(pose, corner));
        }
        polygon = clipDepth(clipDepth(polygon, nearPlane, 1), farPlane, -1);
        if (polygon.size() >= 3) {
            fill(polygon, grid, &covered);
        }
    }
    size_t count = 0;
    for (char cell : covered) {
        count += cell != 0;
    }
    return (double)count / (double)covered.size();
}

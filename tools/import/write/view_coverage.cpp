// What a start pose shows: the house's surfaces drawn as the windowed
// program draws them (its projection, near and far planes), each pixel of a
// coarse grid covered or not. Depth and lighting do not matter for whether
// anything shows, so the surfaces are only clipped and filled.
#include "drawing.h"
#include "house.h"

#include <cmath>
#include <vector>

namespace {

struct Point {
    double x, y, z;
};

// The point as the eye sees it: GL's modelview of the programs, a turn by
// pitch about x after a turn by yaw about y, the eye at the origin looking
// down -z. In map units.
Point inEyeSpace(const StartPose& pose, const float* p) {
    double yaw = pose.yaw * M_PI / 180.0, pitch = pose.pitch * M_PI / 180.0;
    double x = p[0] - pose.eye[0], y = p[1] - pose.eye[1], z = p[2] - pose.eye[2];
    double x1 = x * std::cos(yaw) + z * std::sin(yaw), z1 = -x * std::sin(yaw) + z * std::cos(yaw);
    return {x1, y * std::cos(pitch) - z1 * std::sin(pitch),
            y * std::sin(pitch) + z1 * std::cos(pitch)};
}

// The polygon's part on the side of the plane -z = depth that keeps = +1
// (farther) or -1 (nearer) selects.
std::vector<Point> clipDepth(const std::vector<Point>& polygon, double depth, int keep) {
    std::vector<Point> out;
    for (size_t i = 0; i < polygon.size(); i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[(i + 1) % polygon.size()];
        double da = keep * (-a.z - depth), db = keep * (-b.z - depth);
        if (da >= 0) {
            out.push_back(a);
        }
        if ((da >= 0) != (db >= 0)) {
            double t = da / (da - db);
            out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)});
        }
    }
    return out;
}

// Marks the grid cells whose centres the projected polygon covers.
void fill(const std::vector<Point>& polygon, const ViewGrid& grid, std::vector<char>* covered) {
    const WindowSettings& view = windowedSettings;
    double halfTan = std::tan(view.fieldOfView / 2.0 * M_PI / 180.0);
    double aspect = (double)view.width / view.height;
    std::vector<double> px, py; // in cells, y down
    double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
    for (const Point& p : polygon) {
        double depth = -p.z;
        px.push_back((p.x / depth / (halfTan * aspect) + 1.0) / 2.0 * grid.columns);
        py.push_back((1.0 - p.y / depth / halfTan) / 2.0 * grid.rows);
        left = std::fmin(left, px.back());
        right = std::fmax(right, px.back());
        top = std::fmin(top, py.back());
        bottom = std::fmax(bottom, py.back());
    }
    int x0 = std::max(0, (int)std::floor(left)), x1 = std::min(grid.columns - 1, (int)right);
    int y0 = std::max(0, (int)std::floor(top)), y1 = std::min(grid.rows - 1, (int)bottom);
    for (int y = y0; y <= y1; y++) {
        for (int x = x0; x <= x1; x++) {
            // Inside by the crossings of a ray from the cell's centre.
            double cx = x + 0.5, cy = y + 0.5;
            bool inside = false;
            for (size_t i = 0, j = px.size() - 1; i < px.size(); j = i++) {
                if ((py[i] > cy) != (py[j] > cy) &&
                    cx < px[j] + (cy - py[j]) * (px[i] - px[j]) / (py[i] - py[j])) {
                    inside = !inside;
                }
            }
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
        std::vector<Point> polygon;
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

/*
 * Writes a home as a zip holding a single Home.xml, reads it back through the importer and casts
 * segments against the resulting triangles. One segment-triangle test serves both the blocking
 * query, which stops at the first hit, and the vertical probe, which scans the whole model for the
 * highest face. Failed expectations don't stop these helpers: they still return a value.
 */
#include "home_rays.h"

#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

// Where along a to b the segment meets the triangle, or nothing.
std::optional<double> meet(const Triangle& t, const RayPoint& a, const RayPoint& b) {
    double e1[3], e2[3], d[3], s[3];
    for (int i = 0; i < 3; i++) {
        e1[i] = t.corners[1][i] - t.corners[0][i];
        e2[i] = t.corners[2][i] - t.corners[0][i];
        d[i] = b[i] - a[i];
        s[i] = a[i] - t.corners[0][i];
    }
    // Möller-Trumbore: cross products give the barycentric u and v and the fraction along the
    // segment, all divided by det.
    double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
                   d[0] * e2[1] - d[1] * e2[0]};
    double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    // Near zero when the segment is parallel to the face or the triangle has no area. The sign is
    // ignored, so faces count from both sides.
    if (std::fabs(det) < 1e-12) {
        return std::nullopt;
    }
    double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                   s[0] * e1[1] - s[1] * e1[0]};
    double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    double along = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    // Edges and both ends count as hits, so a segment starting on a face meets it.
    if (u < 0 || v < 0 || u + v > 1 || along < 0 || along > 1) {
        return std::nullopt;
    }
    return along;
}

// The highest face over (x, z): its height and look.
std::optional<std::pair<double, int>> highest(const Model& model, double x, double z) {
    std::optional<std::pair<double, int>> top;
    RayPoint high = {x, 100, z}, low = {x, -100, z};
    for (const Triangle& t : model.triangles) {
        if (std::optional<double> along = meet(t, high, low)) {
            // The probe falls 200 m from y = 100: along 0.4875 gives 100 - 97.5 = 2.5.
            double y = 100 - 200 * *along;
            // At equal heights the earlier triangle keeps its look.
            if (!top || y > top->first) {
                top = std::make_pair(y, t.look);
            }
        }
    }
    return top;
}

} // namespace

std::string writeHomeOf(const std::string& name, const std::string& elements) {
    std::string path = writeTempFile(name, "");
    std::string xml =
        "<?xml version='1.0'?>\n<home version='6000' wallHeight='250'>\n" + elements + "</home>\n";
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    // The final 0 leaves the bytes owned by xml, which must live until zip_close writes them.
    zip_source_t* source = zip_source_buffer(zip, xml.data(), xml.size(), 0);
    EXPECT_GE(zip_file_add(zip, "Home.xml", source, ZIP_FL_OVERWRITE), 0);
    EXPECT_EQ(zip_close(zip), 0);
    return path;
}

Model readHomeModelOf(const std::string& path) {
    Model model;
    Diagnostic problem;
    EXPECT_TRUE(readModel(path.c_str(), ImportOptions{}, &model, &problem)) << problem.text;
    return model;
}

bool rayBlocked(const Model& model, const RayPoint& a, const RayPoint& b) {
    for (const Triangle& t : model.triangles) {
        if (meet(t, a, b)) {
            return true;
        }
    }
    return false;
}

std::optional<double> rayTop(const Model& model, double x, double z) {
    auto top = highest(model, x, z);
    return top ? std::optional<double>(top->first) : std::nullopt;
}

int rayTopLook(const Model& model, double x, double z) {
    auto top = highest(model, x, z);
    return top ? top->second : -1;
}

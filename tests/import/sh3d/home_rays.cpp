/*
 * Builds small home files for the tests and probes the models read from them. Entries are zipped
 * into a temporary file, the importer turns that into a Model, and the ray functions then walk its
 * triangles one by one. rayMeet does the geometry for both kinds of question: rayBlocked stops at
 * the first hit, while highest compares the hits down a vertical segment for rayTop and
 * rayTopLook.
 */
#include "home_rays.h"

#include "sh3d.h"
#include "test_support.h"

#include <cmath>
#include <gtest/gtest.h>
#include <zip.h>

std::optional<double> rayMeet(const Triangle& t, const RayPoint& a, const RayPoint& b) {
    double e1[3], e2[3], d[3], s[3];
    for (int i = 0; i < 3; i++) {
        e1[i] = t.corners[1][i] - t.corners[0][i];
        e2[i] = t.corners[2][i] - t.corners[0][i];
        d[i] = b[i] - a[i];
        s[i] = a[i] - t.corners[0][i];
    }
    double p[3] = {d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2],
                   d[0] * e2[1] - d[1] * e2[0]};
    double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    // Near zero the segment runs parallel to the triangle's plane or the triangle has no area, so
    // the divisions below would be meaningless. The sign is ignored, so faces are met from either
    // side.
    if (std::fabs(det) < 1e-12) {
        return std::nullopt;
    }
    double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                   s[0] * e1[1] - s[1] * e1[0]};
    double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    double along = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    // u and v weigh the second and third corners; the bounds are inclusive, so edges and both
    // segment ends count as hits.
    if (u < 0 || v < 0 || u + v > 1 || along < 0 || along > 1) {
        return std::nullopt;
    }
    return along;
}

namespace {

// The highest face over (x, z): its height and look.
std::optional<std::pair<double, int>> highest(const Model& model, double x, double z) {
    std::optional<std::pair<double, int>> top;
    RayPoint high = {x, 100, z}, low = {x, -100, z};
    for (const Triangle& t : model.triangles) {
        if (std::optional<double> along = rayMeet(t, high, low)) {
            // The segment drops 200 from y = 100, so along 0.485 gives y = 3.
            double y = 100 - 200 * *along;
            // Strictly higher, so of faces at equal height the first in the model keeps its look.
            if (!top || y > top->first) {
                top = std::make_pair(y, t.look);
            }
        }
    }
    return top;
}

} // namespace

std::string writeHomeZip(const std::string& name, const std::vector<HomeEntry>& entries) {
    std::string path = writeTempFile(name, "");
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    for (const HomeEntry& entry : entries) {
        // The 0 leaves the bytes owned by entries, which must outlive zip_close, where libzip
        // reads them.
        zip_source_t* source = zip_source_buffer(zip, entry.bytes.data(), entry.bytes.size(), 0);
        EXPECT_GE(zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(zip), 0);
    return path;
}

std::string writeHomeOf(const std::string& name, const std::string& elements) {
    return writeHomeZip(name, {{"Home.xml", "<?xml version='1.0'?>\n<home version='6000' "
                                            "wallHeight='250'>\n" +
                                                elements + "</home>\n"}});
}

Model readHomeModelOf(const std::string& path, const ImportOptions& options) {
    Model model;
    Diagnostic problem;
    EXPECT_TRUE(readHome(path.c_str(), options, &model, &problem)) << problem.text;
    return model;
}

bool rayBlocked(const Model& model, const RayPoint& a, const RayPoint& b) {
    for (const Triangle& t : model.triangles) {
        // Tests for presence, not value: a hit at a itself gives 0 and still blocks.
        if (rayMeet(t, a, b)) {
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

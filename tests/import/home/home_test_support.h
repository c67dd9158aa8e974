// What the home tests share: homes written as zips in code, read through
// the importer, and rays that tell where the house stops them.
#pragma once

#include "model.h"
#include "test_support.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include <zip.h>

struct Entry {
    std::string name, bytes;
};

inline std::string writeZip(const std::string& name, const std::vector<Entry>& entries) {
    std::string path = writeTempFile(name, "");
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    for (const Entry& entry : entries) {
        zip_source_t* source = zip_source_buffer(zip, entry.bytes.data(), entry.bytes.size(), 0);
        EXPECT_GE(zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(zip), 0);
    return path;
}

// A home of the given elements, as the designer writes Home.xml.
inline std::string writeHome(const std::string& name, const std::string& elements) {
    return writeZip(name, {{"Home.xml", "<?xml version='1.0'?>\n<home version='6000' "
                                        "wallHeight='250'>\n" +
                                            elements + "</home>\n"}});
}

inline Model readHomeModel(const std::string& path, const ImportOptions& options = {}) {
    Model model;
    Diagnostic problem;
    EXPECT_TRUE(readModel(path.c_str(), options, &model, &problem)) << problem.text;
    return model;
}

using Point = std::array<double, 3>;

// Where along a to b the segment meets the triangle, or nothing.
inline std::optional<double> meet(const Triangle& t, const Point& a, const Point& b) {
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
    if (std::fabs(det) < 1e-12) {
        return std::nullopt;
    }
    double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) / det;
    double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2],
                   s[0] * e1[1] - s[1] * e1[0]};
    double v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) / det;
    double along = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) / det;
    if (u < 0 || v < 0 || u + v > 1 || along < 0 || along > 1) {
        return std::nullopt;
    }
    return along;
}

inline bool blocked(const Model& model, const Point& a, const Point& b) {
    for (const Triangle& t : model.triangles) {
        if (meet(t, a, b)) {
            return true;
        }
    }
    return false;
}

// The height of the highest face above plan point (x, z) in metres, or
// nothing when the vertical line meets none.
inline std::optional<double> topAt(const Model& model, double x, double z) {
    std::optional<double> top;
    Point high = {x, 100, z}, low = {x, -100, z};
    for (const Triangle& t : model.triangles) {
        if (std::optional<double> along = meet(t, high, low)) {
            double y = 100 - 200 * *along;
            top = top ? std::max(*top, y) : y;
        }
    }
    return top;
}

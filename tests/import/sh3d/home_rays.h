// Homes made by the tests and looked at with rays: a Home.xml written in
// code and zipped, read through the importer, and segments cast through the
// house to see where a face stops them, how high the top is and its colour.
#pragma once

#include "model.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

using RayPoint = std::array<double, 3>;

// An entry of a home's zip: Home.xml, a model, an image.
struct HomeEntry {
    std::string name, bytes;
};
std::string writeHomeZip(const std::string& name, const std::vector<HomeEntry>& entries);
// A home of the given elements, as the designer writes Home.xml.
std::string writeHomeOf(const std::string& name, const std::string& elements);
Model readHomeModelOf(const std::string& path, const ImportOptions& options = {});
// Where along a to b the segment meets the triangle, or nothing.
std::optional<double> rayMeet(const Triangle& t, const RayPoint& a, const RayPoint& b);
// Whether some face stops the segment from a to b (map metres).
bool rayBlocked(const Model& model, const RayPoint& a, const RayPoint& b);
// The height of the highest face over plan point (x, z), or nothing.
std::optional<double> rayTop(const Model& model, double x, double z);
// The look of that highest face, or -1.
int rayTopLook(const Model& model, double x, double z);

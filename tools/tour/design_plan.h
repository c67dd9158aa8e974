// A Sweet Home 3D home's design as the tour uses it: rooms, doors and
// saved viewpoints, read from the .sh3d beside the house imported from it.
#pragma once

#include "route.h"

#include <string>

// Reads the design of the home at path; false with the reason.
bool readDesignPlan(const std::string& path, DesignPlan* plan, std::string* reason);

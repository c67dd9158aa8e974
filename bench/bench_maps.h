// Maps of any size for the reading and drawing benchmarks.
#pragma once

#include <string>

// A map of count coloured and textured quads in a row, with comments between
// blocks as hand-written maps have; written to a temporary file whose path
// is returned.
std::string writeMap(int count);

// roomwalk-mapcheck: reads a map and its textures the way the programs do,
// then warns about what loads but draws wrongly.
#pragma once

#include "map.h"
#include "report.h"

#include <vector>

// Corner 2 may stray this far, in map units, from the plane of the others.
const double planeTolerance = 0.001;

// Each check adds what it finds to *found: warnings about what draws
// wrongly, errors about what does not load, notes that explain either.
void checkSurface(const char* path, const SurfaceBlock& block, int index, const Surface& surface,
                  int numTextures, std::vector<Diagnostic>* found);
// A texture file as the BMP reader takes it: why it is refused, or what in
// it draws wrongly.
void checkTexture(const char* name, std::vector<Diagnostic>* found);

// The whole program: 0 clean, 1 warnings only, 2 errors.
int runMapCheck(int argc, char** argv);

// Maps as the tools read them: with the programs' own reader, its words
// turned into the tools' messages.
#pragma once

#include "map.h"
#include "report.h"

#include <memory>
#include <vector>

struct MapRelease {
    void operator()(Map* map) const;
};
using MapHandle = std::unique_ptr<Map, MapRelease>;

// The map at path, or null with what stopped the reader: an error on the
// line it stopped on, and a note for each further line of its words. With
// lines, where the start values and the surface blocks stand.
MapHandle readToolMap(const char* path, std::vector<Diagnostic>* problems,
                      MapLines* lines = nullptr);

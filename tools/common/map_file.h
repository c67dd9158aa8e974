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

// Whether the start values are finite numbers, which the reader does not
// ask (it takes "nan", "inf" and 1e39 as they come); when not, says so on
// the start line with the severity the tool gives it.
bool checkStartFinite(const char* path, const Map& map, const MapLines& lines, Severity severity,
                      std::vector<Diagnostic>* found);

// The map at path, or null with what stopped the reader: an error on the
// line it stopped on, and a note for each further line of its words. With
// lines, where the start values and the surface blocks stand.
MapHandle readToolMap(const char* path, std::vector<Diagnostic>* problems,
                      MapLines* lines = nullptr);

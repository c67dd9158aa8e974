#include "map_file.h"

#include "geometry.h"

#include <cstring>

namespace {

// The reader's words are written for a terminal, a line each, with the
// alternatives of a line indented under it ("    or"): an indented line
// continues the one before, any other line is a note of its own.
void addReaderWords(const char* path, int line, const char* words,
                    std::vector<Diagnostic>* problems) {
    for (const char* at = words; *at;) {
        const char* end = strchr(at, '\n');
        size_t length = end ? (size_t)(end - at) : strlen(at);
        std::string text(at, length);
        size_t first = text.find_first_not_of(' ');
        if (first > 0 && first != std::string::npos && !problems->empty()) {
            problems->back().text += " " + text.substr(first);
        } else if (first != std::string::npos) {
            Severity severity = problems->empty() ? Severity::Error : Severity::Note;
            problems->push_back({severity, path, line, text});
        }
        at += length + (end ? 1 : 0);
    }
}

} // namespace

bool checkStartFinite(const char* path, const Map& map, const MapLines& lines, Severity severity,
                      std::vector<Diagnostic>* found) {
    const float start[5] = {map.startX, map.startY, map.startZ, map.startPitch, map.startYaw};
    if (allFinite(start, 5)) {
        return true;
    }
    found->push_back(diagnosticAt(severity, path, lines.start,
                                  "the start line holds a number that is not finite"));
    return false;
}

void MapRelease::operator()(Map* map) const {
    freeMap(map);
    delete map;
}

MapHandle readToolMap(const char* path, std::vector<Diagnostic>* problems, MapLines* lines) {
    MapHandle map(new Map());
    MapError error;
    if (readMapFile(path, map.get(), &error, lines)) {
        return map;
    }
    if (error.fault == MapFault::CannotOpen) {
        problems->push_back(
            errorIn(path, "cannot open: %s", systemError(error.openFailure).c_str()));
    } else {
        addReaderWords(path, error.line, mapFaultText(error.fault), problems);
    }
    return nullptr;
}

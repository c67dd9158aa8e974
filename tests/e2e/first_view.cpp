// e2e_first_view MAP: the share of the windowed program's view that the
// map's surfaces cover from its start pose, as the importer measures it,
// for the corpus test's count of first views that show nothing.
#include "drawing.h"
#include "house.h"
#include "map.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    Map* map = argc == 2 ? readMap(argv[1]) : nullptr;
    if (!map) {
        fprintf(stderr, "usage: e2e_first_view MAP (a map it can read)\n");
        return 2;
    }
    std::vector<Quad> quads((size_t)map->numSurfaces);
    for (int s = 0; s < map->numSurfaces; s++) {
        memcpy(quads[s].corners, map->surfaces[s].vertices, sizeof quads[s].corners);
    }
    // At the windowed program's own size: one pixel of the model shows it.
    ViewGrid window;
    window.columns = windowedSettings.width;
    window.rows = windowedSettings.height;
    printf("%.6f\n", viewCoverage(startPoseOf(*map), quads, window));
    freeMap(map);
    return 0;
}

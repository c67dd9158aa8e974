#include "map/map.h"

// Not written yet.
void printMap(FILE*, const Map*) {}

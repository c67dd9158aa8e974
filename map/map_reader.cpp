#include "map/map.h"

int lineNumber = 0;

// Not written yet.
Map* readMap(const char*) { return nullptr; }
bool readSurface(const char*, FILE*, Surface*) { return false; }
void readDataLine(FILE*, char* buffer) { buffer[0] = '\0'; }

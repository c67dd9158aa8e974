#include "map.h"

void printMap(FILE* stream, const Map* map) {
    fprintf(stream, "start point: (%f, %f, %f)\n", map->startX, map->startY, map->startZ);
    fprintf(stream, "number of textures: %d\n", map->numTextures);
    for (int i = 0; i < map->numTextures; ++i) {
        fprintf(stream, "  %s\n", textureName(map, i));
    }
    fprintf(stream, "number of surfaces: %d\n", map->numSurfaces);
    for (int i = 0; i < map->numSurfaces; ++i) {
        const Surface& surface = map->surfaces[i];
        // Coloured surfaces, and indices the list does not have, name nothing.
        int index = surface.textureIndex;
        const char* name = index >= 0 && index < map->numTextures ? textureName(map, index) : "";
        fprintf(stream, " surface[%d]: [%s]\n", i, name);
        for (int j = 0; j < 4; ++j) {
            const float* corner = surface.vertices[j];
            fprintf(stream, "   vertex[%d] = (%f, %f, %f)\n", j, corner[0], corner[1], corner[2]);
        }
    }
}

// Any file handed to readMap ends in a refusal or in a Map whose arrays hold
// exactly the counts it states. Each read frees the arrays of the one before,
// so nothing piles up between inputs.
#include "fuzz_input.h"
#include "map.h"

#include <cstring>

static volatile float sink; // keeps the reads

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceReaders();
    static const char smallest[] = "0 0 0 0 0\nNUM TEXTURES = 0\nNUM SURFACES = 0\n";
    if (!readMap(inputFile((const uint8_t*)smallest, sizeof smallest - 1))) {
        fuzzFailure("the smallest valid map was refused");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Map* map = readMap(inputFile(data, size));
    if (!map) {
        return 0;
    }
    if (map->numTextures < 0 || map->numSurfaces < 0) {
        fuzzFailure("a negative count was accepted");
    }
    // Reads every slot and record, so AddressSanitizer sees arrays shorter
    // than their counts; every name must end inside its slot.
    for (int i = 0; i < map->numTextures; i++) {
        if (!memchr(textureName(map, i), '\0', mapLineSize)) {
            fuzzFailure("a texture name runs past its slot");
        }
    }
    float sum = 0.0f;
    for (int i = 0; i < map->numSurfaces; i++) {
        const Surface& surface = map->surfaces[i];
        sum += surface.vertices[0][0] + surface.vertices[3][2] + (float)surface.textureIndex;
    }
    sink = sum;
    return 0;
}

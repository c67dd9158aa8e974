// Any bytes handed to the importer's reading side, as one of the formats
// Assimp reads, end in a refusal or in a model whose triangles are finite
// and whose looks and images are in range; pairing its triangles and baking
// its textured quads then stay inside what they were given.
//
// The first byte of an input picks the format (an index into formats), the
// rest is the file. Files a model refers to (.mtl, .bin, images) are not
// found, as the bytes are read from memory.
#include "bake.h"
#include "fuzz_input.h"
#include "merge.h"

#include <cmath>

// Not PLY: Assimp's PLY reader takes minutes over some broken headers and
// leaks on others, which would bury what the fuzzer finds in our code.
static const char* const formats[] = {"obj", "gltf", "glb", "dae", "stl", "off", "3ds"};
static const int formatCount = sizeof formats / sizeof formats[0];

static volatile unsigned sink; // keeps the reads

// Assimp's own readers may leak on broken files, as its PLY reader does:
// Assimp's to mend. The leak check stays on for everything of ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libassimp.so\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceReaders();
    static const char triangle[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    Model model;
    Diagnostic problem;
    if (!readModelFromMemory((const uint8_t*)triangle, sizeof triangle - 1, "obj", ImportOptions(),
                             &model, &problem) ||
        model.triangles.size() != 1) {
        fuzzFailure("the smallest OBJ was refused");
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const char* format = formats[data[0] % formatCount];
    Model model;
    ImportOptions options;
    Diagnostic problem;
    if (!readModelFromMemory(data + 1, size - 1, format, options, &model, &problem)) {
        return 0;
    }
    for (const Image& image : model.images) {
        if (image.width <= 0 || image.height <= 0 || !image.rgb) {
            fuzzFailure("an image without pixels");
        }
    }
    for (const Look& look : model.looks) {
        if (look.image >= (int)model.images.size()) {
            fuzzFailure("a look names an image that is not there");
        }
    }
    for (const Triangle& t : model.triangles) {
        if (t.look < 0 || t.look >= (int)model.looks.size()) {
            fuzzFailure("a triangle's look is out of range");
        }
        for (int c = 0; c < 3; c++) {
            for (int i = 0; i < 3; i++) {
                if (!std::isfinite(t.corners[c][i])) {
                    fuzzFailure("a corner that is not a finite number");
                }
            }
        }
    }
    std::vector<Quad> quads = mergeTriangles(model.triangles, model.looks);
    if (quads.size() > model.triangles.size() || 2 * quads.size() < model.triangles.size()) {
        fuzzFailure("pairing lost or made up triangles");
    }
    unsigned sum = 0;
    int baked = 0;
    BakeLimits fuzzLimits;
    fuzzLimits.maxSide = 64;
    for (const Quad& quad : quads) {
        const Look& look = model.looks[quad.look];
        if (look.image < 0 || baked++ >= 16) {
            continue;
        }
        Baked bake;
        if (!bakeQuad(quad, model.images[look.image], look.wrapU, look.wrapV, fuzzLimits, &bake) ||
            bake.width > 64 || bake.height > 64) {
            fuzzFailure("a bake larger than its cap");
        }
        sum += bake.rows[0];
    }
    // The surface budget on whatever the reader let through: what the
    // simplifier keeps are some of the same corners, so no more surfaces.
    SimplifyCounts simplified;
    std::vector<Quad> fewer = mergeWithinBudget(&model, (int64_t)quads.size() / 2 + 1, &simplified);
    if (fewer.size() > quads.size()) {
        fuzzFailure("the surface budget added surfaces");
    }
    sink = sum + (unsigned)fewer.size();
    return 0;
}

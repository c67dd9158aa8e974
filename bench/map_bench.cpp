// How long a large map takes to read, and what a frame of it costs to draw.
#include "app/app.h"
#include "app/state.h"
#include "bench_window.h"
#include "image/textures.h"
#include "map/map.h"
#include "render/surfaces.h"

#include <GL/glu.h>
#include <GL/glut.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// A map of count coloured and textured quads in a row, with comments between
// blocks as hand-written maps have.
std::string writeMap(int count) {
    std::string path = std::string(P_tmpdir) + "/roomwalk-bench-" + std::to_string(getpid()) + "-" +
                       std::to_string(count) + ".txt";
    FILE* file = fopen(path.c_str(), "w");
    fprintf(file, "0 -2 0 0 0\nNUM TEXTURES = 1\nmap_info/none.bmp\nNUM SURFACES = %d\n", count);
    for (int i = 0; i < count; i++) {
        fprintf(file, "# quad %d\n", i);
        if (i % 2) {
            fprintf(file, "TEXTURE = 0\n");
        } else {
            fprintf(file, "COLOR = 0.5 0.25 0.125\nSPECULAR = 1 1 1\nSHININESS = 20\n");
        }
        fprintf(file, "%d 1 -5\n%d 0 -5\n%d 0 -5\n%d 1 -5\n", i, i, i + 1, i + 1);
    }
    fclose(file);
    return path;
}

void readLargeMap(benchmark::State& state) {
    std::string path = writeMap((int)state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(readMap(path.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    remove(path.c_str());
}
BENCHMARK(readLargeMap)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The windowed program's projection.
void setProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(35.0, 1.25, 0.5, 200.0);
    glMatrixMode(GL_MODELVIEW);
}

// One frame's surfaces and lights at the size of the windowed program,
// without the swap: the cost that grows with the house.
void drawFrames(benchmark::State& state) {
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(viewPosX, viewPosY, viewPosZ);
        drawWorld();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * theMap->numSurfaces);
}

void drawLargeMap(benchmark::State& state) {
    if (!ensureBenchWindow()) {
        state.SkipWithError("needs a display");
        return;
    }
    setProjection();
    std::string path = writeMap((int)state.range(0));
    theMap = readMap(path.c_str());
    static GLuint texture = 0;
    glGenTextures(1, &texture);
    textureIds = &texture;
    viewPosX = viewPosY = viewPosZ = 0.0f;
    drawFrames(state);
    remove(path.c_str());
}
BENCHMARK(drawLargeMap)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The bundled house from its start pose, textures and all.
void drawBundledHouse(benchmark::State& state) {
    if (!ensureBenchWindow() || chdir(ROOMWALK_HOUSE_DIR) != 0) {
        state.SkipWithError("needs a display and the house folder");
        return;
    }
    setProjection();
    theMap = readMap("map_info/house.txt");
    if (!theMap) {
        state.SkipWithError("the house cannot be read");
        return;
    }
    loadTextures();
    initView();
    initRenderState();
    drawFrames(state);
}
BENCHMARK(drawBundledHouse)->Unit(benchmark::kMillisecond);

} // namespace

// How long a large map takes to read, beside a pass that only reads its
// lines. writeMap is shared with the drawing benchmarks.
#include "bench_maps.h"
#include "map.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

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

namespace {

void readLargeMap(benchmark::State& state) {
    std::string path = writeMap((int)state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(readMap(path.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    remove(path.c_str());
}
BENCHMARK(readLargeMap)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The least a reader must do: every line of the file through the same
// stdio calls, no parsing.
void readLinesOnly(benchmark::State& state) {
    std::string path = writeMap((int)state.range(0));
    for (auto _ : state) {
        FILE* file = fopen(path.c_str(), "r");
        char line[mapLineSize + 2];
        long lines = 0;
        while (fgets(line, sizeof line, file)) {
            lines++;
        }
        fclose(file);
        benchmark::DoNotOptimize(lines);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    remove(path.c_str());
}
BENCHMARK(readLinesOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

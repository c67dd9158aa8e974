// How a home's import grows with its walls: generated homes of 5,000,
// 20,000 and 100,000 straight walls in rows, each joined to the next, and
// one of 100,000 arched walls (a .sh3d of about 1 MB), each imported whole by
// the real program. The time of each beside its walls shows whether the
// import grows faster than walls times their logarithm; the peak memory
// of the program is beside it. Built on request (scripts/bench).
#include "timed_import.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

namespace {

// Rows of 100 walls 3 m long and 10 cm thick, 3 m apart; an arched wall
// bends by 0.8 radians, which the designer cuts into 18 pieces.
std::string writeHome(int walls, bool arched) {
    std::string path = benchFolder() + "/walls-" + std::to_string(walls) +
                       (arched ? "-arched" : "-straight") + ".sh3d";
    if (access(path.c_str(), R_OK) == 0) {
        return path;
    }
    std::string xml = "<?xml version='1.0'?>\n<home version='6400' wallHeight='250'>\n"
                      "<observerCamera attribute='observerCamera' x='50' y='-300' z='170' "
                      "yaw='0' pitch='0'/>\n";
    const int perRow = 100;
    for (int i = 0; i < walls; i++) {
        int row = i / perRow, column = i % perRow;
        char line[300];
        snprintf(line, sizeof line,
                 "<wall id='w%d'%s%s xStart='%d' yStart='%d' xEnd='%d' yEnd='%d' "
                 "thickness='10'%s/>\n",
                 i, column > 0 ? (" wallAtStart='w" + std::to_string(i - 1) + "'").c_str() : "",
                 column < perRow - 1 && i + 1 < walls
                     ? (" wallAtEnd='w" + std::to_string(i + 1) + "'").c_str()
                     : "",
                 column * 300, row * 300, column * 300 + 300, row * 300,
                 arched ? " arcExtent='0.8'" : "");
        xml += line;
    }
    xml += "</home>\n";
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_source_t* source = zip ? zip_source_buffer(zip, xml.data(), xml.size(), 0) : nullptr;
    bool written = source && zip_file_add(zip, "Home.xml", source, ZIP_FL_OVERWRITE) >= 0;
    if (!written && source) {
        zip_source_free(source);
    }
    if (!zip || zip_close(zip) != 0 || !written) {
        return "";
    }
    return path;
}

// The import's own clock is the one that counts: each run is timed whole,
// and the fastest of the repetitions is the figure (scripts/bench).
void homeImport(benchmark::State& state) {
    int walls = (int)state.range(0);
    std::string home = writeHome(walls, state.range(1) != 0);
    if (home.empty()) {
        state.SkipWithError("the home cannot be written");
        return;
    }
    std::string folder = benchFolder();
    TimedImport last;
    for (auto _ : state) {
        last = timedImport(ROOMWALK_IMPORT, home, folder + "/house", folder + "/time.txt");
        if (last.wall < 0) {
            state.SkipWithError("the home does not import");
            return;
        }
        state.SetIterationTime(last.wall);
    }
    state.counters["cpuSeconds"] = last.cpu;
    state.counters["peakMB"] = last.peakMb;
    // Flat as the walls grow when the import grows as walls times their
    // logarithm.
    state.counters["usPerWallLog"] = 1e6 * last.cpu / (walls * std::log2((double)walls));
}

} // namespace

BENCHMARK(homeImport)
    ->Args({5000, 0})
    ->Args({20000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->ArgNames({"walls", "arched"})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removeTree(benchFolder());
    return 0;
}

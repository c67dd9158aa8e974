// What an import costs beside Assimp's own read of the same file, stage by
// stage, on generated walls of 10,000 and 100,000 triangles: colours only,
// and a texture tiled once per cell. Built on request (scripts/bench).
#include "bake.h"
#include "files.h"
#include "house.h"
#include "merge.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <stb_image_write.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string benchFolder() {
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/roomwalk-import-bench-XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "/tmp";
    }
    return folder;
}

// A wall of square cells in the x-y plane, facing +z, two triangles each,
// corners shared as modellers write them; four materials in bands of
// columns. Textured, each cell shows the tile image once.
std::string writeWall(int triangles, bool textured) {
    int cells = triangles / 2;
    int columns = (int)std::lround(std::sqrt(cells * 2.0));
    int rows = cells / columns;
    std::string name = benchFolder() + "/wall-" + std::to_string(triangles) +
                       (textured ? "-textured" : "-colours");
    std::string obj = name + ".obj", mtl = name + ".mtl";
    FILE* file = fopen(mtl.c_str(), "w");
    for (int m = 0; m < 4; m++) {
        fprintf(file, "newmtl m%d\nKd %g 0.5 0.3\nKs 0.2 0.2 0.2\nNs 10\n", m, 0.2 + 0.2 * m);
        if (textured) {
            fprintf(file, "map_Kd tile.png\n");
        }
    }
    fclose(file);
    if (textured) {
        std::vector<uint8_t> tile(64 * 64 * 3);
        for (int i = 0; i < 64 * 64; i++) {
            tile[i * 3] = (uint8_t)(i % 64 * 4);
            tile[i * 3 + 1] = (uint8_t)(i / 64 * 4);
            tile[i * 3 + 2] = 128;
        }
        stbi_write_png((benchFolder() + "/tile.png").c_str(), 64, 64, 3, tile.data(), 64 * 3);
    }
    file = fopen(obj.c_str(), "w");
    fprintf(file, "mtllib %s\n", mtl.substr(mtl.rfind('/') + 1).c_str());
    for (int j = 0; j <= rows; j++) {
        for (int i = 0; i <= columns; i++) {
            fprintf(file, "v %g %g 0\n", i * 0.5, j * 0.5);
            if (textured) {
                fprintf(file, "vt %d %d\n", i, j);
            }
        }
    }
    for (int band = 0; band < 4; band++) {
        fprintf(file, "usemtl m%d\n", band);
        for (int j = 0; j < rows; j++) {
            for (int i = band * columns / 4; i < (band + 1) * columns / 4; i++) {
                int a = j * (columns + 1) + i + 1, b = a + 1, c = b + columns + 1,
                    d = a + columns + 1;
                if (textured) {
                    fprintf(file, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, a,
                            a, c, c, d, d);
                } else {
                    fprintf(file, "f %d %d %d\nf %d %d %d\n", a, b, c, a, c, d);
                }
            }
        }
    }
    fclose(file);
    return obj;
}

const unsigned readSteps =
    aiProcess_Triangulate | aiProcess_SortByPType | aiProcess_ValidateDataStructure;

void assimpRead(benchmark::State& state) {
    std::string path = writeWall((int)state.range(0), state.range(1) != 0);
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, readSteps);
        if (!scene) {
            state.SkipWithError("Assimp cannot read the wall");
            return;
        }
        benchmark::DoNotOptimize(scene->mNumMeshes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The peak resident memory of one whole import by the real program. GNU
// time runs it: a process forked from this one would count this one's
// memory as its own, one forked from the small time process does not.
double peakResidentMb(const std::string& model, const std::string& out) {
    std::string report = benchFolder() + "/peak.txt";
    pid_t pid = fork();
    if (pid == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execl("/usr/bin/time", "time", "-f", "%M", "-o", report.c_str(), ROOMWALK_IMPORT, "--force",
              model.c_str(), out.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    FILE* file = fopen(report.c_str(), "r");
    long kilobytes = -1024;
    if (!file || fscanf(file, "%ld", &kilobytes) != 1 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        kilobytes = -1024; // no /usr/bin/time, or the import failed
    }
    if (file) {
        fclose(file);
    }
    return kilobytes / 1024.0;
}

// The whole import, stage by stage as runImport does them, into a folder
// made afresh each time.
void import(benchmark::State& state) {
    std::string path = writeWall((int)state.range(0), state.range(1) != 0);
    double read = 0, merge = 0, bake = 0, write = 0;
    size_t quads = 0, images = 0;
    int64_t triangles = 0;
    for (auto _ : state) {
        std::string out = benchFolder() + "/house";
        removeTree(out);
        auto start = std::chrono::steady_clock::now();
        Model model;
        Diagnostic problem;
        if (!readModel(path.c_str(), ImportOptions(), &model, &problem)) {
            state.SkipWithError("the wall does not import");
            return;
        }
        read += seconds(start);
        start = std::chrono::steady_clock::now();
        std::vector<Quad> merged = mergeTriangles(model.triangles, model.looks);
        merge += seconds(start);
        start = std::chrono::steady_clock::now();
        mkdir(out.c_str(), 0755);
        BakeSet set;
        bakeAll(merged, model, BakeLimits(), out, &set, nullptr, &problem);
        bake += seconds(start);
        start = std::chrono::steady_clock::now();
        writeHouseMap((out + "/house.txt").c_str(), path.c_str(), defaultStart(merged), merged,
                      model.looks, set, &problem);
        write += seconds(start);
        quads = merged.size();
        images = set.names.size();
        triangles = model.counts.triangles;
    }
    double total = read + merge + bake + write;
    state.counters["read%"] = 100 * read / total;
    state.counters["merge%"] = 100 * merge / total;
    state.counters["bake%"] = 100 * bake / total;
    state.counters["write%"] = 100 * write / total;
    state.counters["triangles"] = (double)triangles;
    state.counters["surfaces"] = (double)quads;
    state.counters["images"] = (double)images;
    state.counters["peakMB"] = peakResidentMb(path, benchFolder() + "/house-peak");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(assimpRead)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"triangles", "textured"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(import)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->ArgNames({"triangles", "textured"})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    removeTree(benchFolder());
    return 0;
}

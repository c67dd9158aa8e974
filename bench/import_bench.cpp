// What an import costs beside Assimp's own read of the same file, stage by
// stage, on generated walls of 10,000 and 100,000 triangles: colours only,
// and a texture tiled once per cell; and the rewrite of the textured wall
// as gltfpack writes it for the web beside Assimp's read of its plain form.
// Built on request (scripts/bench).
#include "bake.h"
#include "files.h"
#include "house.h"
#include "merge.h"
#include "prepare_model.h"
#include "timed_import.h"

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

// The peak resident memory of one whole import by the real program.
double peakResidentMb(const std::string& model, const std::string& out) {
    return timedImport(ROOMWALK_IMPORT, model, out, benchFolder() + "/peak.txt").peakMb;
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
        bakeAll(merged, model.looks, model.images, bakeLimits(ImportOptions()), out, &set, nullptr,
                &problem);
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

// gltfpack's forms of the textured wall of 100,000 triangles: 0 plain
// (-noq), 1 quantized (its default), 2 meshopt-compressed (-c), 3 more so
// (-cc); empty when gltfpack is not there.
std::string packedWall(int64_t form) {
    const char* const options[] = {"-noq", "", "-c", "-cc"};
    std::string obj = writeWall(100000, true);
    std::string glb = obj + "-packed" + std::to_string(form) + ".glb";
    struct stat info;
    if (stat(glb.c_str(), &info) == 0) {
        return glb;
    }
    std::string command = std::string("gltfpack ") + options[form] + " -i '" + obj + "' -o '" +
                          glb + "' >/dev/null 2>&1";
    return system(command.c_str()) == 0 ? glb : "";
}

std::vector<uint8_t> fileBytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* file = fopen(path.c_str(), "rb");
    uint8_t chunk[65536];
    size_t got;
    while (file && (got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (file) {
        fclose(file);
    }
    return bytes;
}

// The rewrite alone, from the file's bytes in memory to the plain .glb.
void gltfRewrite(benchmark::State& state) {
    std::string path = packedWall(state.range(0));
    std::vector<uint8_t> bytes = fileBytes(path), glb;
    if (bytes.empty()) {
        state.SkipWithError("no gltfpack");
        return;
    }
    GltfSource source;
    source.bytes = bytes.data();
    source.size = bytes.size();
    source.folder = benchFolder() + "/";
    for (auto _ : state) {
        std::string error;
        if (rewriteGltf(source, &glb, &error) != GltfResult::Rewritten) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["fileMB"] = bytes.size() / 1048576.0;
    state.counters["plainMB"] = glb.size() / 1048576.0;
}

// Assimp's read of a form, the rewritten ones through the importer's step
// before it: what the importer's read costs beside Assimp's read of the
// plain form, the least the same geometry costs to read.
void gltfRead(benchmark::State& state) {
    std::string path = packedWall(state.range(0));
    if (path.empty()) {
        state.SkipWithError("no gltfpack");
        return;
    }
    for (auto _ : state) {
        PreparedModel prepared;
        if (!prepareModel(path.c_str(), &prepared)) {
            state.SkipWithError(prepared.error.c_str());
            return;
        }
        Assimp::Importer importer;
        importer.SetIOHandler(newOverlayFileSystem(&prepared.files));
        const aiScene* scene = importer.ReadFile(prepared.readPath, readSteps);
        if (!scene) {
            state.SkipWithError("Assimp cannot read the wall");
            return;
        }
        benchmark::DoNotOptimize(scene->mNumMeshes);
    }
    state.counters["peakMB"] = peakResidentMb(path, benchFolder() + "/house-peak");
}

} // namespace

BENCHMARK(gltfRewrite)->DenseRange(1, 3)->ArgName("form")->Unit(benchmark::kMillisecond);
BENCHMARK(gltfRead)->DenseRange(0, 3)->ArgName("form")->Unit(benchmark::kMillisecond);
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

// How fast large textures load, beside reading the same file into memory
// and beside stb_image's decode of it, and that a file claiming a huge image
// costs only what it holds. Built on request (target roomwalk_bench), never
// by ctest; the GL case needs a display. The reader prints its messages to
// stderr: run with 2>/dev/null for a clean table.
#include "bench_window.h"
#include "bitmap.h"
#include "bmp_fixture.h"
#include "textures.h"

#include <GL/glut.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

namespace {

// A width x height 24-bit BMP holding rowBytes bytes of a pattern in all.
std::string writeBmp(const char* name, int32_t width, int32_t height, int64_t rowBytes) {
    std::string header = bmpFile(sized(width, height));
    std::string path =
        std::string(P_tmpdir) + "/roomwalk-bench-" + std::to_string(getpid()) + "-" + name + ".bmp";
    FILE* file = fopen(path.c_str(), "wb");
    fwrite(header.data(), 1, header.size(), file);
    std::vector<uint8_t> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); i++) {
        chunk[i] = (uint8_t)(i * 7);
    }
    for (int64_t left = rowBytes; left > 0; left -= (int64_t)chunk.size()) {
        fwrite(chunk.data(), 1, (size_t)std::min<int64_t>(left, (int64_t)chunk.size()), file);
    }
    fclose(file);
    return path;
}

std::string squareBmp(int32_t side) {
    return writeBmp("square", side, side, (int64_t)side * ((3 * side + 3) & ~3));
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void loadBitmap(benchmark::State& state) {
    int32_t side = (int32_t)state.range(0);
    int64_t bytes = (int64_t)side * ((3 * side + 3) & ~3);
    std::string path = squareBmp(side);
    for (auto _ : state) {
        Bitmap bitmap(path.c_str());
        if (!bitmap.getData()) {
            state.SkipWithError("the image did not load");
            break;
        }
        benchmark::DoNotOptimize(bitmap.getData());
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    remove(path.c_str());
}
BENCHMARK(loadBitmap)->Arg(512)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// The least any reader must do: the whole file into memory, at once.
void readFileOnly(benchmark::State& state) {
    std::string path = squareBmp((int32_t)state.range(0));
    FILE* probe = fopen(path.c_str(), "rb");
    fseek(probe, 0, SEEK_END);
    long size = ftell(probe);
    fclose(probe);
    for (auto _ : state) {
        uint8_t* buffer = new (std::nothrow) uint8_t[size];
        FILE* file = fopen(path.c_str(), "rb");
        if (!buffer || !file || fread(buffer, 1, (size_t)size, file) != (size_t)size) {
            state.SkipWithError("cannot read the file");
        }
        if (file) {
            fclose(file);
        }
        benchmark::DoNotOptimize(buffer);
        delete[] buffer;
    }
    remove(path.c_str());
}
BENCHMARK(readFileOnly)->Arg(512)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// A well-kept decoder doing the same: file to RGB rows.
void stbiDecode(benchmark::State& state) {
    std::string path = squareBmp((int32_t)state.range(0));
    for (auto _ : state) {
        int width, height, channels;
        stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
        if (!pixels) {
            state.SkipWithError("stb_image refused the file");
            break;
        }
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
    remove(path.c_str());
}
BENCHMARK(stbiDecode)->Arg(512)->Arg(2048)->Arg(4096)->Unit(benchmark::kMillisecond);

// 50000 x 50000 claimed, a few bytes held: must fail as truncated at once,
// with page faults for what was read, not for the 7.5 GB the header claims.
void truncatedHugeClaim(benchmark::State& state) {
    std::string path = writeBmp("claim", 50000, 50000, 6);
    long faults = 0;
    for (auto _ : state) {
        long before = minorFaults();
        Bitmap bitmap(path.c_str());
        faults += minorFaults() - before;
        if (bitmap.getStatus() != Truncated) {
            state.SkipWithError("not refused as truncated");
            break;
        }
    }
    state.counters["pageFaults"] =
        benchmark::Counter((double)faults, benchmark::Counter::kAvgIterations);
    remove(path.c_str());
}
BENCHMARK(truncatedHugeClaim)->Unit(benchmark::kMicrosecond);

// The whole upload, mipmap levels included, as start-up does it.
void loadTextureLevels(benchmark::State& state) {
    if (!ensureBenchWindow()) {
        state.SkipWithError("needs a display");
        return;
    }
    int32_t side = (int32_t)state.range(0);
    std::string path = writeBmp("texture", side, side, (int64_t)side * ((3 * side + 3) & ~3));
    for (auto _ : state) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        loadTexture(path.c_str());
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glDeleteTextures(1, &id);
        if (width != side) {
            state.SkipWithError("level 0 has the wrong size");
            break;
        }
    }
    remove(path.c_str());
}
BENCHMARK(loadTextureLevels)->Arg(4096)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

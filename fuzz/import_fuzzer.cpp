// Any bytes handed to the importer's reading side, as one of the formats
// Assimp reads, end in a refusal or in a model whose triangles are finite
// and whose looks and images are in range; pairing its triangles and baking
// its textured quads then stay inside what they were given.
//
// The first byte of an input picks the format (an index into formats), the
// rest is the file. Files a model refers to (.mtl, .bin, images) are not
// found, as the bytes are read from memory.
//
// Assimp is not ours to mend, and roomwalk-import reads through it in a
// watched child with a memory and a time budget. So does this target: each
// input is first read by Assimp alone in a child with the same kind of
// budgets, and an input that crashes it, outruns the time or the memory is
// refused as the command refuses it. Only an input that Assimp survives is
// read again here, through our whole reading side, so that a fault of ours
// is still a finding, with its coverage seen by the fuzzer.
#include "bake.h"
#include "fuzz_input.h"
#include "merge.h"
#include "watch.h"

#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

static const char* const formats[] = {"obj", "gltf", "glb", "dae", "stl", "off", "3ds", "ply"};
static const int formatCount = sizeof formats / sizeof formats[0];

// Assimp's PLY reader spends time on each element that a header claims and
// the file lacks, after reserving room for them; so the memory budget bounds
// its time too. With 64 MiB the worst of these inputs (5 million elements)
// took 25 s in all on 2 busy cores under ASan, the child's read and ours
// together. The seeds read in milliseconds and a few MiB; 32 MiB already
// refused inputs they lead to.
static const int64_t assimpMemory = 64LL << 20;
// Processor time, not time on the clock: a read must not be refused on a
// busy machine and kept on an idle one, or the fixed runs of scripts/fuzz
// would go different ways. The clock only stops a child that waits without
// working, far below scripts/fuzz's -timeout.
static const rlim_t assimpSeconds = 20;
static const int assimpWaitMilliseconds = 120000;

// libFuzzer's and the sanitizers' reports of a crash in the child would
// write a crash file for what is only a refusal.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

[[noreturn]] static void readInChild(const uint8_t* data, size_t size, const char* format,
                                     int reportFd) {
    int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 2);
    if (__sanitizer_set_death_callback) {
        __sanitizer_set_death_callback(nullptr);
    }
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE, SIGXCPU}) {
        ::signal(signal, SIG_DFL);
    }
    beWatched(reportFd);
    limitAddressSpace(assimpMemory);
    struct rlimit processor = {assimpSeconds, assimpSeconds};
    setrlimit(RLIMIT_CPU, &processor);
    assimpReadFromMemory(data, size, format);
    _exit(0);
}

// True when Assimp reads the bytes (to a scene or to an error) within the
// budgets; false when the child crashed, ran out of memory or of time.
static bool assimpSurvives(const uint8_t* data, size_t size, const char* format) {
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        fuzzFailure("cannot make a pipe");
    }
    pid_t child = fork();
    if (child < 0) {
        fuzzFailure("cannot fork");
    }
    if (child == 0) {
        close(report[0]);
        readInChild(data, size, format, report[1]);
    }
    close(report[1]);
    // The child holds the write end until it ends; a memory record on the
    // way changes nothing, as its exit status says the same.
    struct pollfd end = {report[0], POLLIN, 0};
    char record[256];
    while (poll(&end, 1, assimpWaitMilliseconds) > 0 &&
           read(report[0], record, sizeof record) > 0) {
    }
    kill(child, SIGKILL);
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
    if (!assimpSurvives(data + 1, size - 1, format) ||
        !readModelFromMemory(data + 1, size - 1, format, options, &model, &problem)) {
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
    BakeLimits fuzzLimits = bakeLimits(ImportOptions());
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
    std::vector<Quad> fewer =
        mergeWithinBudget(model.triangles, model.looks, (int64_t)quads.size() / 2 + 1, &simplified)
            .quads;
    if (fewer.size() > quads.size()) {
        fuzzFailure("the surface budget added surfaces");
    }
    sink = sum + (unsigned)fewer.size();
    return 0;
}

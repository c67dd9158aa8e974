// The program around the stages: the command line, the temporary folder
// renamed into place, the progress bar and the summary.
#include "tools/import/import.h"
#include "tools/import/watch.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const helpText =
    "usage: roomwalk-import [OPTIONS] MODEL OUTDIR\n"
    "\n"
    "Reads a model (glTF .gltf/.glb, OBJ with its .mtl and images, Collada,\n"
    "FBX, 3DS, PLY, STL and whatever else Assimp reads) and writes a Roomwalk\n"
    "house to OUTDIR: map_info/house.txt and its BMP textures. Walk it with\n"
    "  cd OUTDIR && roomwalk-windowed\n"
    "\n"
    "  --scale F        metres per model unit (default 1; glTF is in metres)\n"
    "  --up y|z         the model's up axis (default y)\n"
    "  --start \"X Y Z PITCH YAW\"\n"
    "                   start the walk with the eye at X Y Z (model units),\n"
    "                   looking PITCH degrees down and YAW degrees right of -z;\n"
    "                   without it: the model's first camera, or in front of\n"
    "                   the model, eye 1.7 above its lowest point\n"
    "  --force          replace OUTDIR when it exists\n"
    "  --max-side N     largest side of a baked image (default 1024)\n"
    "  --max-memory SIZE  memory budget, e.g. 4G (default: half the RAM, <= 8G)\n"
    "  --max-read-time S  seconds for reading (default: 60, +1 per MiB of model)\n"
    "  --help           print this text\n"
    "\n"
    "Each textured face gets an image of what its texture coordinates show;\n"
    "identical images are shared. Lights, transparency, animation, lines and\n"
    "points are left out, with a note each. Exit status 0 when the house was\n"
    "written, 2 on an error, which leaves nothing behind.\n";

const char* const programName = "roomwalk-import";

// How far the windowed program sees, in map units, with a margin.
const double viewDepth = 95.0;

// The bar: drawn only on a terminal, and only once an import has taken long
// enough for a person to wonder.
struct Progress {
    bool terminal = false;
    bool shown = false;
    std::chrono::steady_clock::time_point started;
    int lastPercent = -1;
    double from = 0.0, to = 1.0; // the share of the whole that the stage covers
    const char* stage = "";
};

Progress progress;

// Set by SIGINT, SIGTERM and SIGHUP: the import stops at the next report,
// removes what it wrote and ends by the same signal.
volatile sig_atomic_t stopSignal = 0;

void onStopSignal(int signal) {
    stopSignal = signal;
}

// Draws the bar; false once the import is to stop.
bool report(double fraction) {
    if (stopSignal || !progress.terminal) {
        return !stopSignal;
    }
    double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - progress.started).count();
    if (elapsed < 0.5) {
        return true;
    }
    fraction = fraction < 0.0 ? 0.0 : (fraction > 1.0 ? 1.0 : fraction);
    int percent = (int)(100.0 * (progress.from + (progress.to - progress.from) * fraction));
    if (percent == progress.lastPercent) {
        return true;
    }
    progress.lastPercent = percent;
    progress.shown = true;
    const int width = 40;
    char bar[width + 1];
    for (int i = 0; i < width; i++) {
        bar[i] = i < percent * width / 100 ? '#' : '.';
    }
    bar[width] = '\0';
    fprintf(stderr, "\r%-8s [%s] %3d%%", progress.stage, bar, percent);
    fflush(stderr);
    return true;
}

void beginStage(const char* stage, double from, double to) {
    progress.stage = stage;
    progress.from = from;
    progress.to = to;
    report(0.0);
}

void clearProgress() {
    if (progress.shown) {
        fprintf(stderr, "\r%60s\r", "");
        progress.shown = false;
    }
}

bool parseNumbers(const char* text, double* values, int count) {
    const char* at = text;
    for (int i = 0; i < count; i++) {
        char* end;
        values[i] = strtod(at, &end);
        if (end == at || !std::isfinite(values[i])) {
            return false;
        }
        at = end;
    }
    while (*at == ' ' || *at == '\t') {
        at++;
    }
    return *at == '\0';
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

std::string parentOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void printNotes(const char* path, const ImportCounts& counts) {
    if (counts.lights > 0) {
        fprintf(stderr, "%s: note: %d lights left out; Roomwalk lights every house with its own\n",
                path, counts.lights);
    }
    if (counts.transparent > 0) {
        fprintf(stderr,
                "%s: note: %d transparent materials drawn opaque; the map has no "
                "transparency\n",
                path, counts.transparent);
    }
    if (counts.animations > 0) {
        fprintf(stderr, "%s: note: %d animations left out; the map holds a still house\n", path,
                counts.animations);
    }
    if (counts.lines + counts.points > 0) {
        fprintf(stderr,
                "%s: note: %lld lines and %lld points left out; the map holds surfaces only\n",
                path, (long long)counts.lines, (long long)counts.points);
    }
}

// Writes the house into a fresh folder beside the target; the caller renames
// it into place.
bool writeHouse(const char* modelPath, const ImportOptions& options, const Model& model,
                const std::string& folder, const std::vector<Quad>& quads, BakeSet* set) {
    std::string mapFolder = folder + "/map_info";
    std::string textures = mapFolder + "/textures";
    for (const std::string& dir : {mapFolder, textures}) {
        if (mkdir(dir.c_str(), 0755) != 0) {
            fprintf(stderr, "cannot create %s: %s\n", dir.c_str(), strerror(errno));
            return false;
        }
    }
    beginStage("baking", 0.5, 0.9);
    if (!bakeAll(quads, model, options.maxBakeSide, textures, set, report)) {
        return false;
    }
    StartPose start;
    if (options.hasStart) {
        start = startFromOptions(options);
    } else if (model.hasCamera) {
        start = model.camera;
    } else {
        start = defaultStart(quads);
    }
    beginStage("writing", 0.9, 1.0);
    return writeMap((mapFolder + "/house.txt").c_str(), modelPath, start, quads, model.looks, *set);
}

// Puts the new folder where the old one was, if any: the old one moves
// aside first, since a folder cannot replace another that holds files.
bool moveIntoPlace(const std::string& folder, const std::string& target) {
    std::string aside;
    if (pathExists(target)) {
        aside = folder + ".old";
        if (rename(target.c_str(), aside.c_str()) != 0) {
            fprintf(stderr, "cannot move %s aside: %s\n", target.c_str(), strerror(errno));
            return false;
        }
        watchMovedAside();
    }
    if (rename(folder.c_str(), target.c_str()) != 0) {
        fprintf(stderr, "cannot rename %s to %s: %s\n", folder.c_str(), target.c_str(),
                strerror(errno));
        if (!aside.empty()) {
            rename(aside.c_str(), target.c_str());
        }
        return false;
    }
    if (!aside.empty()) {
        removeTree(aside);
    }
    return true;
}

} // namespace

void removeTree(const std::string& path) {
    nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool pathExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

StartPose defaultStart(const std::vector<Quad>& quads) {
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const Quad& quad : quads) {
        for (int c = 0; c < 4; c++) {
            for (int i = 0; i < 3; i++) {
                low[i] = std::fmin(low[i], quad.corners[c][i]);
                high[i] = std::fmax(high[i], quad.corners[c][i]);
            }
        }
    }
    StartPose pose = {{0.0f, 1.7f, 0.0f}, 0.0f, 0.0f};
    if (quads.empty()) {
        return pose;
    }
    // Far enough back that the model's front fits the narrower, windowed
    // view: 35 degrees high, 1.25 times as wide.
    const double halfTan = std::tan(17.5 * M_PI / 180.0);
    double halfWidth = (high[0] - low[0]) / 2, halfHeight = (high[1] - low[1]) / 2;
    double distance = std::fmax(halfWidth / (halfTan * 1.25), halfHeight / halfTan);
    distance = std::fmax(distance * 1.1, 1.0);
    // The windowed program draws 100 map units ahead (200 world units): a
    // larger model is better seen in part than not at all.
    distance = std::fmin(distance, std::fmax(1.0, viewDepth - (high[2] - low[2])));
    double centre[3] = {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2};
    pose.eye[0] = (float)centre[0];
    pose.eye[1] = (float)(low[1] + 1.7);
    pose.eye[2] = (float)(high[2] + distance);
    double down = pose.eye[1] - centre[1], ahead = pose.eye[2] - centre[2];
    pose.pitch = (float)(std::atan2(down, ahead) * 180.0 / M_PI);
    return pose;
}

// Everything after the command line; 0 done, 2 on an error or a stop.
static int importStages(const char* modelPath, const ImportOptions& options,
                        const std::string& target) {
    progress = Progress();
    progress.terminal = isatty(2) != 0;
    progress.started = std::chrono::steady_clock::now();
    beginStage("reading", 0.0, 0.4);
    setReadProgress(report);
    watchReading(modelPath);
    Model model;
    bool read = readModel(modelPath, options, &model);
    setReadProgress(nullptr);
    watchReadOver();
    if (!read || stopSignal) {
        clearProgress();
        return 2;
    }
    beginStage("merging", 0.4, 0.5);
    std::vector<Quad> quads = mergeTriangles(model.triangles, model.looks);

    std::string folder = parentOf(target) + "/." + baseOf(target) + ".import-XXXXXX";
    std::vector<char> pattern(folder.begin(), folder.end());
    pattern.push_back('\0');
    if (!mkdtemp(pattern.data())) {
        clearProgress();
        fprintf(stderr, "%s: cannot create a folder beside %s: %s\n", programName, target.c_str(),
                strerror(errno));
        return 2;
    }
    folder = pattern.data();
    watchFolder(folder.c_str());
    BakeSet set;
    // Once renamed into place the house is whole: a stop comes too late.
    bool written = writeHouse(modelPath, options, model, folder, quads, &set) && !stopSignal &&
                   moveIntoPlace(folder, target);
    clearProgress();
    if (!written) {
        removeTree(folder);
        return 2;
    }

    printNotes(modelPath, model.counts);
    const ImportCounts& counts = model.counts;
    int64_t faces = (int64_t)model.triangles.size();
    printf("%s: %lld triangles read, %lld surfaces written (%lld pairs merged)\n", modelPath,
           (long long)counts.triangles, (long long)quads.size(),
           (long long)(faces - (int64_t)quads.size()));
    if (counts.backCopies > 0) {
        printf("  %lld faces of double-sided materials got a back surface\n",
               (long long)counts.backCopies);
    }
    if (set.bakedFaces > 0) {
        printf("  %lld textured surfaces share %d baked images\n", (long long)set.bakedFaces,
               (int)set.names.size());
    }
    if (counts.zeroArea + counts.notFinite > 0) {
        printf("  dropped: %lld faces with no area, %lld with coordinates that are not numbers\n",
               (long long)counts.zeroArea, (long long)counts.notFinite);
    }
    printf("Walk it:  cd %s && roomwalk-windowed\n", target.c_str());
    return 0;
}

int runImport(int argc, char** argv) {
    ImportOptions options;
    const char* operands[2] = {nullptr, nullptr};
    int operandCount = 0;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            fputs(helpText, stdout);
            return 0;
        } else if (strcmp(arg, "--force") == 0) {
            options.force = true;
        } else if (strcmp(arg, "--scale") == 0 && hasValue) {
            if (!parseNumbers(argv[++i], &options.scale, 1) || !(options.scale > 0.0)) {
                fprintf(stderr, "%s: --scale needs a number above 0, not %s\n", programName,
                        argv[i]);
                return 2;
            }
        } else if (strcmp(arg, "--up") == 0 && hasValue) {
            const char* axis = argv[++i];
            if (strcmp(axis, "y") != 0 && strcmp(axis, "z") != 0) {
                fprintf(stderr, "%s: --up takes y or z, not %s\n", programName, axis);
                return 2;
            }
            options.zUp = axis[0] == 'z';
        } else if (strcmp(arg, "--start") == 0 && hasValue) {
            if (!parseNumbers(argv[++i], options.start, 5)) {
                fprintf(stderr, "%s: --start needs five numbers \"X Y Z PITCH YAW\", not %s\n",
                        programName, argv[i]);
                return 2;
            }
            options.hasStart = true;
        } else if (strcmp(arg, "--max-side") == 0 && hasValue) {
            double side;
            if (!parseNumbers(argv[++i], &side, 1) || side < 1 || side > 8192 ||
                side != std::floor(side)) {
                fprintf(stderr, "%s: --max-side takes a whole number from 1 to 8192, not %s\n",
                        programName, argv[i]);
                return 2;
            }
            options.maxBakeSide = (int)side;
        } else if (arg[0] == '-' && arg[1] != '\0') {
            fprintf(stderr, "%s: unknown option %s (try --help)\n", programName, arg);
            return 2;
        } else if (operandCount < 2) {
            operands[operandCount++] = arg;
        } else {
            fprintf(stderr, "%s: unexpected argument %s (try --help)\n", programName, arg);
            return 2;
        }
    }
    if (operandCount != 2) {
        fprintf(stderr, "usage: %s [OPTIONS] MODEL OUTDIR (try --help)\n", programName);
        return 2;
    }
    const char* modelPath = operands[0];
    std::string target = operands[1];
    while (target.size() > 1 && target.back() == '/') {
        target.pop_back();
    }
    if (pathExists(target) && !options.force) {
        fprintf(stderr, "%s: %s exists; add --force to replace it\n", programName, target.c_str());
        return 2;
    }

    // A stop asked for by a signal is taken at the next progress report:
    // what was written is removed, and the process ends by that signal.
    const int stopSignals[3] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction stop = {}, previous[3];
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    stopSignal = 0;
    for (int i = 0; i < 3; i++) {
        sigaction(stopSignals[i], nullptr, &previous[i]);
        // A signal ignored from the start (Ctrl-C for a job in the
        // background) stays ignored.
        if (previous[i].sa_handler != SIG_IGN) {
            sigaction(stopSignals[i], &stop, nullptr);
        }
    }
    int status = importStages(modelPath, options, target);
    for (int i = 0; i < 3; i++) {
        sigaction(stopSignals[i], &previous[i], nullptr);
    }
    if (stopSignal) {
        fprintf(stderr, "%s: stopped; nothing written\n", programName);
        raise(stopSignal);
    }
    return status;
}

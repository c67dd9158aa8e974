// Runs files through a fuzz target without libFuzzer, so the corpus and the
// crashes found replay under any compiler: replay FILE_OR_FOLDER...
#include "fuzz_input.h"

#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

static bool replayFile(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        fprintf(stdout, "cannot open %s\n", path.c_str());
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    fclose(file);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

static int replayPath(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        fprintf(stdout, "cannot open %s\n", path.c_str());
        return -1;
    }
    if (!S_ISDIR(info.st_mode)) {
        return replayFile(path) ? 1 : -1;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        fprintf(stdout, "cannot open %s\n", path.c_str());
        return -1;
    }
    int count = 0;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name[0] == '.') { // ., .. and the .gitkeep of an empty folder
            continue;
        }
        int replayed = replayPath(path + "/" + name);
        if (replayed < 0) {
            closedir(dir);
            return -1;
        }
        count += replayed;
    }
    closedir(dir);
    return count;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stdout, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    // The same set-up as under libFuzzer, which calls it once before the runs.
    LLVMFuzzerInitialize(&argc, &argv);
    int total = 0;
    for (int i = 1; i < argc; i++) {
        int replayed = replayPath(argv[i]);
        if (replayed < 0) {
            return 1;
        }
        total += replayed;
    }
    // A crash ends the process before this line.
    fprintf(stdout, "replayed %d inputs without a fault\n", total);
    return 0;
}

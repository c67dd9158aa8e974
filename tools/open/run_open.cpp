// The program around the pieces: the command line, the import into the
// cache, the walker exec'd in the house, and every problem shown where the
// person who started it can see it.
#include "open.h"

#include "files.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const helpText =
    "usage: roomwalk-open [--fullscreen] [IMPORT OPTIONS] FILE...\n"
    "\n"
    "Walks a house folder (one holding map_info/house.txt) or a map_info/house.txt\n"
    "as it is. Models (glTF, OBJ, Collada, IFC, 3MF, STL and whatever else\n"
    "roomwalk-import reads) are imported together into one house in the cache,\n"
    "$XDG_CACHE_HOME/roomwalk or ~/.cache/roomwalk, and walked from there; the\n"
    "same files open again at once. The least recently walked houses go when\n"
    "the cache outgrows ROOMWALK_CACHE_SIZE (default 2G).\n"
    "\n"
    "  --fullscreen     walk with roomwalk instead of roomwalk-windowed\n"
    "  --reimport       import again even when the house is in the cache\n"
    "  --scale F, --up y|z, --start \"X Y Z PITCH YAW\"\n"
    "                   passed to roomwalk-import (see roomwalk-import --help)\n"
    "  --help           print this text\n"
    "\n"
    "Started without a terminal, it shows a long import and any failure as a\n"
    "desktop notification. Exit status: the walker's, or 2 on an error.\n";

const char* const programName = "roomwalk-open";

const char* const importValues[] = {"--scale", "--up", "--start", nullptr};
const CommandWords openWords = {helpText, nullptr, false, true, nullptr, importValues};

// "a.glb", or "a.glb and 2 more".
std::string namesOf(const std::vector<std::string>& models) {
    std::string names = baseNameOf(models[0]);
    if (models.size() > 1) {
        names += " and " + std::to_string(models.size() - 1) + " more";
    }
    return names;
}

int fail(const Problem& problem) {
    if (problem.file.empty()) {
        fprintf(stderr, "%s: error: %s\n", programName, problem.text.c_str());
    } else {
        fprintf(stderr, "%s: %s: error: %s\n", programName, problem.file.c_str(),
                problem.text.c_str());
    }
    if (onDesktop()) {
        DesktopNote note;
        std::string what = problem.file.empty() ? "the files" : baseNameOf(problem.file);
        showFailure(&note, "Roomwalk could not open " + what, problem.text);
    }
    return 2;
}

// 0 to go on, 1 after --help, 2 with the problem.
int parseArgs(int argc, char** argv, OpenArgs* args, Problem* problem) {
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        SharedWord word = sharedWord(argc, argv, &i, openWords, args);
        if (word == SharedWord::Finished) {
            return 1;
        } else if (word == SharedWord::NeedsValue) {
            *problem = {"", arg + " needs a value (try --help)"};
            return 2;
        } else if (word == SharedWord::Taken) {
            continue;
        } else if (arg == "--fullscreen") {
            args->fullScreen = true;
        } else if (arg == "--reimport") {
            args->reimport = true;
        } else {
            *problem = {"", "unknown option " + arg + " (try --help)"};
            return 2;
        }
    }
    return 0;
}

int walk(const std::string& house, bool fullScreen) {
    const char* walker = fullScreen ? "roomwalk" : "roomwalk-windowed";
    std::string program = findProgram(walker);
    if (program.empty()) {
        return fail(
            {"", std::string("cannot find ") + walker + " beside " + programName + " or on PATH"});
    }
    if (chdir(house.c_str()) != 0) {
        return fail({house, strerror(errno)});
    }
    fflush(stdout);
    execl(program.c_str(), walker, (char*)nullptr);
    return fail({program, strerror(errno)});
}

bool makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

// Imports the models into the cache under the key; 0 done, else the exit
// status. The importer writes the house beside it and renames it into
// place, replacing what is there (--force): a reimport, a house a person
// emptied, or the same files imported by another roomwalk-open meanwhile.
// A stop by signal, which the importer cleans up after, ends this program
// by the same signal.
int importHouse(const std::string& importer, const OpenArgs& args, const OpenPlan& plan,
                const Cache& cache, const std::string& key) {
    if (!makeFolders(cache.folder)) {
        return fail({cache.folder, strerror(errno)});
    }
    std::vector<std::string> importArgs = args.importOptions;
    importArgs.push_back("--force");
    importArgs.insert(importArgs.end(), plan.models.begin(), plan.models.end());
    importArgs.push_back(cache.folder + "/" + key);
    std::string names = namesOf(plan.models), messages;
    DesktopNote note;
    int status = runImporter(importer, importArgs, names, &note, &messages);
    if (status < 0) {
        signal(-status, SIG_DFL);
        raise(-status);
    }
    if (status != 0) {
        std::string file = plan.models.size() == 1 ? plan.models[0] : "";
        fprintf(stderr, "%s: %serror: roomwalk-import could not make a house of %s\n", programName,
                file.empty() ? "" : (file + ": ").c_str(), file.empty() ? names.c_str() : "it");
        if (onDesktop()) {
            showFailure(&note, "Roomwalk could not import " + names,
                        messages.empty() ? "roomwalk-import failed." : messages);
        }
        return 2;
    }
    showImported(&note, names);
    return 0;
}

int openModels(const OpenArgs& args, const OpenPlan& plan) {
    std::string importer = findProgram("roomwalk-import"), version, key;
    if (importer.empty()) {
        return fail(
            {"", std::string("cannot find roomwalk-import beside ") + programName + " or on PATH"});
    }
    if (!programVersion(importer, &version)) {
        return fail({importer, "does not tell its version (--version)"});
    }
    Cache cache;
    Problem problem;
    if (!findCache(&cache, &problem) ||
        !cacheKey(plan.models, version, args.importOptions, &key, &problem)) {
        return fail(problem);
    }
    std::string house = cache.folder + "/" + key;
    struct stat info;
    if (args.reimport || stat((house + "/map_info/house.txt").c_str(), &info) != 0) {
        int status = importHouse(importer, args, plan, cache, key);
        if (status != 0) {
            return status;
        }
    }
    markWalkedAndEvict(cache, key);
    return walk(house, args.fullScreen);
}

} // namespace

int runOpen(int argc, char** argv) {
    OpenArgs args;
    OpenPlan plan;
    Problem problem;
    int parsed = parseArgs(argc, argv, &args, &problem);
    if (parsed != 0) {
        return parsed == 1 ? 0 : fail(problem);
    }
    if (!planOpen(args.files, &plan, &problem)) {
        return fail(problem);
    }
    if (!plan.house.empty()) {
        return walk(plan.house, args.fullScreen);
    }
    return openModels(args, plan);
}

// The program around the stages: the command line, the house written into
// a folder beside the target and renamed into place, the progress, the
// notes and the summary.
#include "bake.h"
#include "files.h"
#include "house.h"
#include "import.h"
#include "merge.h"
#include "progress.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

const char* const programName = "roomwalk-import";

// What the import made on the way, for the steps after it.
struct Import {
    Model model;
    std::vector<Quad> quads;
    BakeSet set;
    std::string folder; // the house being written, beside the target
    Diagnostic problem;
};

bool readStage(const std::string& modelPath, const ImportOptions& options, Import* import) {
    beginStage("reading", 0.0, 0.4);
    setReadProgress(reportProgress);
    bool read = readModel(modelPath.c_str(), options, &import->model, &import->problem);
    setReadProgress(nullptr);
    if (!read) {
        return false;
    }
    beginStage("merging", 0.4, 0.5);
    import->quads = mergeTriangles(import->model.triangles, import->model.looks);
    return true;
}

// The house inside the fresh folder: the baked images, then the map.
bool writeHouse(const std::string& modelPath, const ImportOptions& options, Import* import) {
    std::string mapFolder = import->folder + "/map_info";
    std::string textures = mapFolder + "/textures";
    if (!makeFolder(mapFolder, false, &import->problem) ||
        !makeFolder(textures, false, &import->problem)) {
        return false;
    }
    beginStage("baking", 0.5, 0.9);
    if (!bakeAll(import->quads, import->model, options.maxBakeSide, textures, &import->set,
                 reportProgress, &import->problem)) {
        return false;
    }
    beginStage("writing", 0.9, 1.0);
    StartPose start = chooseStart(options, import->model, import->quads);
    return writeHouseMap((mapFolder + "/house.txt").c_str(), modelPath.c_str(), start,
                         import->quads, import->model.looks, import->set, &import->problem);
}

// Puts the new folder where the old one was, if any: the old one moves
// aside first, since a folder cannot replace another that holds files.
bool moveIntoPlace(const std::string& folder, const std::string& target, Diagnostic* problem) {
    std::string aside;
    if (pathExists(target)) {
        aside = folder + ".old";
        if (rename(target.c_str(), aside.c_str()) != 0) {
            *problem = errorIn(target, "cannot move it aside: %s", systemError(errno).c_str());
            return false;
        }
    }
    if (rename(folder.c_str(), target.c_str()) != 0) {
        *problem = errorIn(target, "cannot rename %s to it: %s", folder.c_str(),
                           systemError(errno).c_str());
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

void printNotes(const std::string& path, const ImportCounts& counts) {
    const Severity note = Severity::Note;
    if (counts.lights > 0) {
        report(note, path, 0, "%d lights left out; Roomwalk lights every house with its own",
               counts.lights);
    }
    if (counts.transparent > 0) {
        report(note, path, 0, "%d transparent materials drawn opaque; the map has no transparency",
               counts.transparent);
    }
    if (counts.animations > 0) {
        report(note, path, 0, "%d animations left out; the map holds a still house",
               counts.animations);
    }
    if (counts.lines + counts.points > 0) {
        report(note, path, 0, "%lld lines and %lld points left out; the map holds surfaces only",
               (long long)counts.lines, (long long)counts.points);
    }
}

void printSummary(const std::string& modelPath, const std::string& target, const Import& import) {
    const ImportCounts& counts = import.model.counts;
    int64_t faces = (int64_t)import.model.triangles.size();
    int64_t quads = (int64_t)import.quads.size();
    printf("%s: %lld triangles read, %lld surfaces written (%lld pairs merged)\n",
           modelPath.c_str(), (long long)counts.triangles, (long long)quads,
           (long long)(faces - quads));
    if (counts.backCopies > 0) {
        printf("  %lld faces of double-sided materials got a back surface\n",
               (long long)counts.backCopies);
    }
    if (import.set.bakedFaces > 0) {
        printf("  %lld textured surfaces share %d baked images\n", (long long)import.set.bakedFaces,
               (int)import.set.names.size());
    }
    if (counts.zeroArea + counts.notFinite > 0) {
        printf("  dropped: %lld faces with no area, %lld with coordinates that are not numbers\n",
               (long long)counts.zeroArea, (long long)counts.notFinite);
    }
    printf("Walk it:  cd %s && roomwalk-windowed\n", target.c_str());
}

// Ends a failed import: its reason, unless a stop asked for the end, which
// the caller reports.
int failed(const Diagnostic& problem) {
    if (!stopRequested()) {
        printDiagnostic(problem);
    }
    return 2;
}

// Everything after the command line; 0 done, 2 on an error or a stop.
int importModel(const ImportCommand& command) {
    startProgress();
    Import import;
    if (!readStage(command.model, command.options, &import) ||
        !makeFolderBeside(command.target, "import", &import.folder, &import.problem)) {
        clearProgress();
        return failed(import.problem);
    }
    // Once renamed into place the house is whole: a stop comes too late.
    bool written = writeHouse(command.model, command.options, &import) && !stopRequested() &&
                   moveIntoPlace(import.folder, command.target, &import.problem);
    clearProgress();
    if (!written) {
        removeTree(import.folder);
        return failed(import.problem);
    }
    printNotes(command.model, import.model.counts);
    printSummary(command.model, command.target, import);
    return 0;
}

} // namespace

int runImport(int argc, char** argv) {
    setToolName(programName);
    ImportCommand command;
    Diagnostic problem;
    if (!parseImportCommand(argc, argv, &command, &problem)) {
        printDiagnostic(problem);
        return 2;
    }
    if (command.help) {
        fputs(importHelp, stdout);
        return 0;
    }
    if (refuseToReplace(command.target, command.options.force, &problem)) {
        printDiagnostic(problem);
        return 2;
    }
    catchStopSignals();
    int status = importModel(command);
    int stop = releaseStopSignals();
    if (stop) {
        report(Severity::Error, "", 0, "stopped; nothing written");
        raise(stop);
    }
    return status;
}

// The program around the stages: the command line, the house written into
// a folder beside the target and renamed into place, the progress, the
// notes and the summary.
#include "bake.h"
#include "files.h"
#include "house.h"
#include "import.h"
#include "merge.h"
#include "progress_internal.h"
#include "sh3d.h"
#include "watch.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

const char* const programName = "roomwalk-import";

// What one model brought, for its notes and its summary line.
struct PartSummary {
    std::string path;
    ImportCounts counts;
    std::vector<std::string> partial, missing;
    std::vector<std::string> notes; // what the read before Assimp left out
    std::string unitNote;
    int64_t faces = 0, quads = 0;
    SimplifyCounts simplified;
};

// What the import made on the way, for the steps after it.
struct Import {
    GatheredHouse house;
    std::vector<PartSummary> parts;
    BudgetOutcome budget;
    BakeSet set;
    std::string folder;    // the house being written, beside the target
    std::string startNote; // where the walk starts, when not where the file says
    Diagnostic problem;
};

// The reader a file is for: a Sweet Home 3D home by its own, any other
// model by Assimp's, through which a home also reads its furniture.
bool readModelOrHome(const char* path, const ImportOptions& options, Model* model,
                     Diagnostic* problem) {
    if (isHomePath(path)) {
        return readHome(path, options, model, problem);
    }
    if (!options.viewpoint.empty()) {
        *problem = errorIn(path, "--viewpoint names a viewpoint of a Sweet Home 3D home (.sh3d)");
        return false;
    }
    return readModel(path, options, model, problem);
}

// Each model in turn is read; false at the first that cannot be read, which
// refuses the whole.
bool readModels(const std::vector<std::string>& models, const ImportOptions& options,
                std::vector<Model>* parts, Diagnostic* problem) {
    double share = 0.4 / (double)models.size();
    parts->resize(models.size());
    for (size_t i = 0; i < models.size(); i++) {
        beginStage("reading", share * (double)i, share * (double)(i + 1));
        setReadProgress(reportProgress);
        watchReading(models[i].c_str());
        bool read = readModelOrHome(models[i].c_str(), options, &(*parts)[i], problem);
        setReadProgress(nullptr);
        watchReadOver();
        if (!read) {
            return false;
        }
    }
    return true;
}

// Each model read, and all of them paired into quads within the house's
// surface budget together, one bound for all their pieces, and added to
// the house.
bool readStage(const std::vector<std::string>& models, const ImportOptions& options,
               Import* import) {
    std::vector<Model> parts;
    if (!readModels(models, options, &parts, &import->problem)) {
        return false;
    }
    decideUnits(&parts);
    beginStage("merging", 0.4, 0.5);
    std::vector<ModelToReduce> toReduce(parts.size());
    for (size_t i = 0; i < parts.size(); i++) {
        toReduce[i].triangles = std::move(parts[i].triangles);
        toReduce[i].looks = &parts[i].looks;
    }
    std::vector<SimplifyCounts> simplified;
    std::vector<Reduced> reduced =
        reduceWithinBudget(std::move(toReduce), options.maxSurfaces, &simplified, &import->budget);
    for (size_t i = 0; i < parts.size(); i++) {
        Model& part = parts[i];
        PartSummary summary;
        summary.path = models[i];
        summary.counts = part.counts;
        summary.partial = part.partial;
        summary.missing = part.missing;
        summary.notes = part.notes;
        summary.unitNote = part.unitNote;
        summary.simplified = simplified[i];
        summary.faces = (int64_t)reduced[i].triangles.size();
        summary.quads = (int64_t)reduced[i].quads.size();
        reduced[i].triangles = std::vector<Triangle>();
        import->parts.push_back(summary);
        answerLights(part.lights, &reduced[i].quads, &part.looks, part.images);
        gatherPart(&import->house, &part, models[i], reduced[i].quads);
    }
    return true;
}

std::string joined(const std::vector<std::string>& names) {
    std::string all;
    for (const std::string& name : names) {
        all += (all.empty() ? "" : ", ") + name;
    }
    return all;
}

// The house inside the fresh folder: the baked images, then the map.
bool writeHouse(const ImportCommand& command, Import* import) {
    std::string mapFolder = import->folder + "/map_info";
    std::string textures = mapFolder + "/textures";
    if (!makeFolder(mapFolder, false, &import->problem) ||
        !makeFolder(textures, false, &import->problem)) {
        return false;
    }
    const GatheredHouse& house = import->house;
    beginStage("baking", 0.5, 0.9);
    if (!bakeAll(house.quads, house.looks, house.images, bakeLimits(command.options), textures,
                 &import->set, reportProgress, &import->problem)) {
        return false;
    }
    beginStage("writing", 0.9, 1.0);
    StartPose start = chooseStart(command.options, house, &import->startNote);
    if (house.hasOverviewCut && !writeOverviewCut((mapFolder + "/overview.txt").c_str(),
                                                  house.overviewCut, &import->problem)) {
        return false;
    }
    return writeHouseMap((mapFolder + "/house.txt").c_str(), joined(command.models).c_str(), start,
                         house.quads, house.looks, import->set, &import->problem);
}

// Puts the new folder where the old one was, if any: the old one moves
// aside first, since a folder cannot replace another that holds files.
bool moveIntoPlace(const std::string& folder, const std::string& target, Diagnostic* problem) {
    std::string aside;
    if (pathExists(target)) {
        aside = asideOf(folder);
        if (rename(target.c_str(), aside.c_str()) != 0) {
            *problem = errorIn(target, "cannot move it aside: %s", systemError(errno).c_str());
            return false;
        }
        watchMovedAside();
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

void printNotes(const PartSummary& part) {
    const std::string& path = part.path;
    for (const std::string& words : part.partial) {
        report(Severity::Warning, path, 0, "Assimp read it only in part: %s", words.c_str());
    }
    for (const std::string& words : part.missing) {
        report(Severity::Warning, path, 0, "%s", words.c_str());
    }
    for (const std::string& words : part.notes) {
        report(Severity::Note, path, 0, "%s", words.c_str());
    }
    const ImportCounts& counts = part.counts;
    const Severity note = Severity::Note;
    if (counts.lights > 0) {
        report(note, path, 0, "%d lights left out; Roomwalk lights every house with its own",
               counts.lights);
    }
    if (counts.glass > 0) {
        report(note, path, 0,
               "%lld faces of glass (mostly transparent materials) left out; the map draws "
               "everything opaque, --keep-glass draws them so",
               (long long)counts.glass);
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

void printSummary(const PartSummary& part) {
    const ImportCounts& counts = part.counts;
    printf("%s: %lld triangles read, %lld surfaces written (%lld pairs merged)\n",
           part.path.c_str(), (long long)counts.triangles, (long long)part.quads,
           (long long)(part.faces - part.quads));
    if (!part.unitNote.empty()) {
        printf("  %s\n", part.unitNote.c_str());
    }
    if (part.simplified.simplified) {
        printf("  simplified: %lld triangles became %lld, %lld surfaces %lld\n",
               (long long)part.simplified.trianglesBefore, (long long)part.faces,
               (long long)part.simplified.surfacesBefore, (long long)part.quads);
    }
    if (part.simplified.crowdPieces > 0) {
        printf(
            "  thinned %lld small flat pieces (leaves and the like) to %lld, each grown to cover "
            "what the crowd covered\n",
            (long long)part.simplified.crowdPieces, (long long)part.simplified.crowdKept);
    }
    if (counts.backCopies > 0) {
        printf("  %lld faces of double-sided materials got a back surface\n",
               (long long)counts.backCopies);
    }
    if (counts.lostImage > 0) {
        printf("  %lld faces show their material's colour: their image is missing\n",
               (long long)counts.lostImage);
    }
    if (counts.zeroArea + counts.notFinite > 0) {
        printf("  dropped: %lld faces with no area, %lld with coordinates that are not numbers\n",
               (long long)counts.zeroArea, (long long)counts.notFinite);
    }
}

// A length as a modeller reads it: millimetres under a centimetre.
std::string lengthWords(double metres) {
    char text[40];
    if (metres < 0.01) {
        snprintf(text, sizeof text, "%.1f mm", metres * 1000.0);
    } else {
        snprintf(text, sizeof text, "%.1f cm", metres * 100.0);
    }
    return text;
}

// What the house's surface budget did, all models together: the one bound
// its heavy pieces were simplified by, and how far over it the house stays
// when meeting it would lose an object.
void printBudget(const BudgetOutcome& budget, const char* lead) {
    if (budget.bound > 0.0) {
        printf("%s%lld heavy pieces simplified for the budget of %lld surfaces, each surface "
               "moving at most %s; %lld pieces of few triangles kept whole\n",
               lead, (long long)budget.simplifiedPieces, (long long)budget.maxSurfaces,
               lengthWords(budget.bound).c_str(), (long long)budget.wholePieces);
    }
    if (budget.maxSurfaces > 0 && budget.surfaces > budget.maxSurfaces) {
        int64_t over = budget.surfaces - budget.maxSurfaces;
        printf("%s%lld surfaces, %lld (%.0f%%) over the budget of %lld: every object kept, since "
               "meeting it would lose some\n",
               lead, (long long)budget.surfaces, (long long)over,
               100.0 * (double)over / (double)budget.maxSurfaces, (long long)budget.maxSurfaces);
    }
}

void printReport(const std::string& target, const Import& import) {
    for (const PartSummary& part : import.parts) {
        printNotes(part);
    }
    if (!import.startNote.empty()) {
        report(Severity::Note, import.parts[0].path, 0, "%s", import.startNote.c_str());
    }
    for (const PartSummary& part : import.parts) {
        printSummary(part);
    }
    // Bakes are shared across the models, so several count them once.
    const char* lead = import.parts.size() > 1 ? "In all: " : "  ";
    printBudget(import.budget, lead);
    const BakeSet& set = import.set;
    if (set.bakedFaces > 0) {
        printf("%s%lld textured surfaces share %d baked images (%lld texels)\n", lead,
               (long long)set.bakedFaces, (int)set.names.size(), (long long)set.texels);
    }
    if (set.flatSmall + set.flatBudget > 0) {
        printf("%s%lld textured surfaces drawn in their mean colour: %lld a few texels or one "
               "colour, %lld over the budget\n",
               lead, (long long)(set.flatSmall + set.flatBudget), (long long)set.flatSmall,
               (long long)set.flatBudget);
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
    if (!readStage(command.models, command.options, &import) ||
        !makeFolderBeside(command.target, "import", &import.folder, &import.problem)) {
        clearProgress();
        return failed(import.problem);
    }
    watchFolder(import.folder.c_str());
    // Once renamed into place the house is whole: a stop comes too late.
    bool written = writeHouse(command, &import) && !stopRequested() &&
                   moveIntoPlace(import.folder, command.target, &import.problem);
    clearProgress();
    if (!written) {
        removeTree(import.folder);
        return failed(import.problem);
    }
    printReport(command.target, import);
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
        fputs(importHelp().c_str(), stdout);
        return 0;
    }
    if (command.version) {
        printf("%s %s\n", programName, ROOMWALK_VERSION);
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
        reportStopped();
        raise(stop);
    }
    return status;
}

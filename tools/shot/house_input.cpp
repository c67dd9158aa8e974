// What is drawn: a house as it is, or models imported by roomwalk-import,
// run as a program and watched as roomwalk-open watches it, into a folder
// removed once they are drawn.
#include "shot.h"

#include "child_process.h"
#include "files.h"
#include "open.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The importer's exit status, 128 + N for its death by signal N, or -1 when
// it could not be started. A stop caught meanwhile is passed on to it: it
// removes what it wrote, then the caller removes the rest.
int importQuietly(const std::string& importer, const std::vector<std::string>& args, double seconds,
                  bool* late, int* stopped) {
    // Its summary and "Walk it" on the standard output are not for a
    // picture; its warnings and errors pass through.
    int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    pid_t child = spawnProgram(importer, args, quiet, 1, seconds > 0.0);
    *late = false;
    int status = child <= 0      ? -1
                 : seconds > 0.0 ? waitForChildWithin(child, seconds, late)
                                 : waitForChild(child);
    if (quiet >= 0) {
        close(quiet);
    }
    *stopped = caughtStop();
    return status;
}

} // namespace

bool houseToDraw(const std::vector<std::string>& inputs, const std::string& work,
                 const std::vector<std::string>& importOptions, double seconds,
                 std::string* house, Diagnostic* problem, int* stopped) {
    OpenPlan plan;
    Problem planProblem;
    if (!planOpen(inputs, &plan, &planProblem)) {
        *problem = errorIn(planProblem.file, "%s", planProblem.text.c_str());
        return false;
    }
    if (!plan.house.empty()) {
        *house = plan.house;
        return true;
    }
    std::string importer = findProgram("roomwalk-import");
    if (importer.empty()) {
        *problem = errorIn("", "roomwalk-import is neither beside this program nor on PATH");
        return false;
    }
    *house = inFolder(work, "house");
    std::vector<std::string> args = importOptions;
    args.insert(args.end(), plan.models.begin(), plan.models.end());
    args.push_back(*house);
    bool late = false;
    int status = importQuietly(importer, args, seconds, &late, stopped);
    if (late) {
        *problem = errorIn(plan.models[0], "not drawn: importing it took longer than %g s", seconds);
        return false;
    }
    if (*stopped) {
        *problem = errorIn("", "stopped");
        return false;
    }
    if (status != 0) {
        // The importer has said why, naming the model.
        *problem = status < 0 ? errorIn("", "%s could not be started", importer.c_str())
                              : errorIn(plan.models[0],
                                        "not drawn: roomwalk-import refused it "
                                        "(exit status %d)",
                                        status);
        return false;
    }
    return true;
}

bool drawInputs(const std::vector<std::string>& inputs, const std::string& work,
                const std::vector<std::string>& importOptions, const ShotView& view,
                Picture* picture, std::vector<Diagnostic>* problems, int* stopped) {
    std::string house;
    Diagnostic problem;
    // Stops are held from the import to the folder's removal, so that one
    // that comes while the house is drawn does not leave it behind.
    CaughtStops caught;
    catchStops(&caught);
    bool drawn = houseToDraw(inputs, work, importOptions, view.importSeconds, &house, &problem,
                             stopped) &&
                 drawHouse(house, view, picture, problems);
    removeTree(work);
    restoreStops(caught);
    *stopped = caughtStop();
    if (!problem.text.empty()) {
        problems->push_back(problem);
    }
    return drawn;
}

// What is drawn: a house as it is, or models imported by roomwalk-import,
// run as a program and watched as roomwalk-open watches it, into a folder
// that the caller removes.
#include "shot.h"

#include "files.h"
#include "open.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

volatile sig_atomic_t stopSignal = 0;

void onStopSignal(int signal) {
    stopSignal = signal;
}

const int stopSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// The importer's exit status, 128 + N for its death by signal N, or -1 when
// it could not be started. A stop meanwhile is passed on to it: it removes
// what it wrote, then the caller removes the rest.
int runImporter(const std::string& importer, const std::vector<std::string>& args) {
    struct sigaction stop = {}, previous[3];
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    for (int i = 0; i < 3; i++) {
        sigaction(stopSignals[i], nullptr, &previous[i]);
        // A signal ignored from the start (a job in the background) stays
        // ignored.
        if (previous[i].sa_handler != SIG_IGN) {
            sigaction(stopSignals[i], &stop, nullptr);
        }
    }
    std::vector<char*> argv = {const_cast<char*>(importer.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    // Its summary and "Walk it" on the standard output are not for a
    // picture; its warnings and errors pass through.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child;
    int status = -1;
    if (posix_spawn(&child, importer.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int waited = 0;
        while (waitpid(child, &waited, 0) < 0) {
            if (errno != EINTR) {
                break;
            }
            if (stopSignal) {
                kill(child, stopSignal);
            }
        }
        status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
    }
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 3; i++) {
        sigaction(stopSignals[i], &previous[i], nullptr);
    }
    return status;
}

} // namespace

bool houseToDraw(const std::vector<std::string>& inputs, const std::string& work,
                 const std::vector<std::string>& importOptions, std::string* house,
                 Diagnostic* problem, int* stopped) {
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
    stopSignal = 0;
    int status = runImporter(importer, args);
    if (stopSignal) {
        *stopped = stopSignal;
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

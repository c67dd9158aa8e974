// The command's side of the watched import: the budgets, the child, and what
// is said and removed when the child does not finish.
#include "watch.h"
#include "files.h"
#include "report.h"
#include "stop_signals.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const programName = "roomwalk-import";

// What the command knows of its child.
struct Watch {
    pid_t child = -1;
    int fd = -1; // the read end of the child's pipe
    std::string model, folder, pending;
    bool reading = false, readOver = false, timedOut = false;
    double givenBudget = 0.0; // --max-read-time; 0: from each model's size
    double readBudget = 0.0, ranFor = 0.0;
    std::chrono::steady_clock::time_point readStart;
    long long memoryAsked = -1, memoryInUse = -1;
    int stoppedWhileReading = 0, forwardedStop = 0;
};

// SIGINT, SIGTERM and SIGHUP reach the command, not the child (it has a
// process group of its own): the handler only wakes the watching loop.
int stopPipe[2] = {-1, -1};

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void takeRecord(Watch* watch, char kind, const std::string& text) {
    if (kind == ModelRecord) {
        watch->model = text;
        watch->reading = true;
        // Several models are read in turn, each with a budget of its own.
        watch->readOver = false;
        watch->readStart = std::chrono::steady_clock::now();
        watch->readBudget = watch->givenBudget;
        if (watch->readBudget <= 0.0) {
            struct stat info;
            int64_t size = stat(text.c_str(), &info) == 0 ? (int64_t)info.st_size : 0;
            watch->readBudget = defaultReadSeconds(size);
        }
    } else if (kind == ReadOverRecord) {
        watch->readOver = true;
    } else if (kind == FolderRecord) {
        watch->folder = text;
    } else if (kind == MemoryRecord) {
        sscanf(text.c_str(), "%lld %lld", &watch->memoryAsked, &watch->memoryInUse);
    }
}

// False once the child has closed its end.
bool readRecords(Watch* watch) {
    char chunk[4096];
    ssize_t got = read(watch->fd, chunk, sizeof chunk);
    if (got < 0) {
        return errno == EINTR || errno == EAGAIN;
    }
    watch->pending.append(chunk, (size_t)got);
    size_t end;
    while ((end = watch->pending.find('\0')) != std::string::npos) {
        takeRecord(watch, watch->pending[0], watch->pending.substr(1, end - 1));
        watch->pending.erase(0, end + 1);
    }
    return got > 0;
}

// While it reads, the child has nothing on disk and may be deep in Assimp,
// so it is stopped at once; later it is our own code, which removes what it
// wrote and ends by the signal, as a single process would.
void takeStop(Watch* watch) {
    char byte;
    if (read(stopPipe[0], &byte, 1) != 1) {
        return;
    }
    if (!watch->readOver) {
        watch->stoppedWhileReading = byte;
        kill(-watch->child, SIGKILL);
    } else {
        watch->forwardedStop = byte;
        kill(watch->child, byte);
    }
}

// Runs until the child closes its pipe, which it does by ending.
void watchChild(Watch* watch) {
    for (;;) {
        int timeout = -1;
        if (watch->reading && !watch->readOver && !watch->timedOut) {
            double left = watch->readBudget - secondsSince(watch->readStart);
            timeout = left <= 0.0 ? 0 : (int)std::ceil(left * 1000.0);
        }
        struct pollfd fds[2] = {{watch->fd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        int ready = poll(fds, 2, timeout);
        if (ready < 0 && errno != EINTR) {
            return;
        }
        if (ready == 0) {
            watch->timedOut = true;
            watch->ranFor = secondsSince(watch->readStart);
            kill(-watch->child, SIGKILL);
            continue;
        }
        // Records first: a stop that comes with them must know the stage.
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !readRecords(watch)) {
            return;
        }
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            takeStop(watch);
        }
    }
}

// A child that ended between moving the old house aside and putting the new
// one in place leaves no house at all: the old one goes back.
void removeLeftovers(const Watch& watch) {
    if (watch.folder.empty()) {
        return;
    }
    std::string aside = asideOf(watch.folder), target = targetOfFolderBeside(watch.folder);
    if (!target.empty() && pathExists(aside) && !pathExists(target)) {
        rename(aside.c_str(), target.c_str());
    }
    removeTree(watch.folder);
    removeTree(aside);
}

void printError(const Watch& watch, const char* text) {
    report(Severity::Error, watch.model, 0, "%s", text);
}

void reportMemory(const Watch& watch, int64_t budget) {
    char asked[128], text[256];
    // A request larger than the whole budget is a size the file made up.
    if (watch.memoryAsked > budget) {
        snprintf(asked, sizeof asked, "it asked for %s at once",
                 describeSize(watch.memoryAsked).c_str());
    } else {
        snprintf(asked, sizeof asked, "it asked for %s more with %s in use",
                 describeSize(watch.memoryAsked).c_str(), describeSize(watch.memoryInUse).c_str());
    }
    snprintf(text, sizeof text, "the model needs more memory than the %s budget (--max-memory): %s",
             describeSize(budget).c_str(), asked);
    printError(watch, text);
}

void reportSignal(const Watch& watch, int signal) {
    char text[256];
    const char* name = sigabbrev_np(signal);
    const char* what = sigdescr_np(signal);
    if (signal == SIGKILL) {
        snprintf(text, sizeof text,
                 "the import was killed (SIGKILL), most likely by the system when memory ran "
                 "out; nothing was written");
    } else if (!watch.readOver) {
        snprintf(text, sizeof text,
                 "the model reader crashed on this file (SIG%s, %s); the file is probably "
                 "damaged",
                 name ? name : "?", what ? what : "unknown signal");
    } else {
        snprintf(text, sizeof text, "the import crashed (SIG%s, %s); nothing was written",
                 name ? name : "?", what ? what : "unknown signal");
    }
    printError(watch, text);
}

// The command's exit status from how the child ended; a negative one is a
// stop signal to end by.
int judge(const Watch& watch, int status, int64_t memoryBudget) {
    if (watch.stoppedWhileReading) {
        reportStopped();
        return -watch.stoppedWhileReading;
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == watch.forwardedStop) {
        return -watch.forwardedStop;
    }
    char text[256];
    if (watch.timedOut) {
        snprintf(text, sizeof text,
                 "reading the model took longer than its %g s budget (--max-read-time); "
                 "stopped after %.1f s",
                 watch.readBudget, watch.ranFor);
        printError(watch, text);
    } else if (watch.memoryAsked >= 0) {
        reportMemory(watch, memoryBudget);
    } else if (WIFSIGNALED(status)) {
        reportSignal(watch, WTERMSIG(status));
    } else if (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 2) {
        snprintf(text, sizeof text, "the import ended with status %d; nothing was written",
                 WEXITSTATUS(status));
        printError(watch, text);
    } else {
        return WEXITSTATUS(status);
    }
    return 2;
}

// Takes the budgets off the command line; the rest is the import's.
bool takeBudgets(int argc, char** argv, Budgets* budgets, std::vector<char*>* rest) {
    rest->push_back(argv[0]);
    for (int i = 1; i < argc; i++) {
        bool memory = strcmp(argv[i], "--max-memory") == 0;
        bool time = strcmp(argv[i], "--max-read-time") == 0;
        if (!memory && !time) {
            rest->push_back(argv[i]);
            continue;
        }
        const char* value = i + 1 < argc ? argv[++i] : "nothing";
        if (memory && !parseSize(value, &budgets->memory)) {
            report(Severity::Error, "", 0, "--max-memory takes a size such as 512M or 4G, not %s",
                   value);
            return false;
        }
        if (time && !parseSeconds(value, &budgets->readSeconds)) {
            report(Severity::Error, "", 0, "--max-read-time takes seconds above 0, not %s", value);
            return false;
        }
    }
    rest->push_back(nullptr);
    return true;
}

[[noreturn]] void runChild(int fd, pid_t parent, int64_t memoryBudget, std::vector<char*>& args,
                           WatchedRun run) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) {
        _exit(2);
    }
    // The command's stop handlers came with the fork: back to the defaults,
    // which the import's handlers stand in for and end by. A signal ignored
    // from the start stays ignored.
    close(stopPipe[0]);
    close(stopPipe[1]);
    for (int signal : stopSignals) {
        struct sigaction previous;
        sigaction(signal, nullptr, &previous);
        if (previous.sa_handler != SIG_IGN) {
            ::signal(signal, SIG_DFL);
        }
    }
    // A sanitizer's handler would turn a crash in Assimp into an exit
    // status; the command names signals.
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        ::signal(signal, SIG_DFL);
    }
    beWatched(fd);
    limitAddressSpace(memoryBudget);
    exit(run((int)args.size() - 1, args.data()));
}

} // namespace

void reportStopped() {
    report(Severity::Error, "", 0, "stopped; nothing written");
}

int watchImport(int argc, char** argv, WatchedRun run) {
    setToolName(programName);
    Budgets budgets;
    std::vector<char*> args;
    if (!takeBudgets(argc, argv, &budgets, &args)) {
        return 2;
    }
    if (budgets.memory <= 0) {
        budgets.memory = defaultMemoryBudget();
    }
    int records[2];
    if (pipe2(records, O_CLOEXEC) != 0 || pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        report(Severity::Error, "", 0, "cannot make a pipe: %s", systemError(errno).c_str());
        return 2;
    }
    CaughtStops caught;
    catchStops(&caught, stopPipe[1]);
    fflush(nullptr);
    Watch watch;
    watch.givenBudget = budgets.readSeconds;
    pid_t parent = getpid();
    watch.child = fork();
    if (watch.child == 0) {
        close(records[0]);
        runChild(records[1], parent, budgets.memory, args, run);
    }
    close(records[1]);
    int status = 0;
    if (watch.child < 0) {
        report(Severity::Error, "", 0, "cannot start the import: %s", systemError(errno).c_str());
        status = 2;
    } else {
        // Set here too, so that a stop before the child has run reaches its group.
        setpgid(watch.child, watch.child);
        watch.fd = records[0];
        watchChild(&watch);
        int ended;
        while (waitpid(watch.child, &ended, 0) < 0 && errno == EINTR) {
        }
        removeLeftovers(watch);
        status = judge(watch, ended, budgets.memory);
    }
    close(records[0]);
    restoreStops(caught);
    close(stopPipe[0]);
    close(stopPipe[1]);
    if (status < 0) {
        raise(-status);
    }
    return status;
}

#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

pid_t spawnProgram(const std::string& program, const std::vector<std::string>& args, int fd,
                   int to, bool ownGroup) {
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, fd, to);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    pid_t child;
    int failed = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : child;
}

int waitForChild(pid_t child) {
    int status = 0;
    bool passedOn = false;
    // A stop caught before the wait began interrupts nothing: look first.
    while (true) {
        if (caughtStop() && !passedOn) {
            kill(child, caughtStop());
            passedOn = true;
        }
        if (waitpid(child, &status, 0) >= 0) {
            break;
        }
        if (errno != EINTR) {
            return 127;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int waitForChildWithin(pid_t child, double seconds, bool* late) {
    *late = false;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    bool passedOn = false;
    int status = 0;
    // Polled: a blocking wait has no time-out, and a stop must still pass on.
    while (true) {
        if (caughtStop() && !passedOn) {
            kill(child, caughtStop());
            passedOn = true;
        }
        pid_t got = waitpid(child, &status, WNOHANG);
        if (got == child) {
            break;
        }
        if (got < 0 && errno != EINTR) {
            return 127;
        }
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        double spent = (double)(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9;
        if (!*late && spent > seconds) {
            kill(child, SIGTERM);
            *late = true;
        }
        // A child busy where it does not look for stops is not waited for.
        const double grace = 1.0;
        if (*late && spent > seconds + grace) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
        }
        const timespec pause = {0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

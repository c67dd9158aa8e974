// The benchmarks that run the real roomwalk-import: a folder of their own
// for what they write, and one whole import timed by GNU time, so that the
// program's own peak memory is measured (a process forked from the
// benchmark would count the benchmark's memory as its own).
#pragma once

#include "files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// A temporary folder made once, named after the benchmark's program; /tmp
// when it cannot be made.
inline std::string benchFolder() {
    static std::string folder;
    if (folder.empty()) {
        Diagnostic problem;
        if (!makeTemporaryFolder(program_invocation_short_name, &folder, &problem)) {
            folder = "/tmp";
        }
    }
    return folder;
}

// Seconds of wall and processor time and megabytes at the peak; all -1 when
// there is no /usr/bin/time or the import failed.
struct TimedImport {
    double wall = -1, cpu = -1, peakMb = -1;
};

// Imports `input` into `out` (replacing it), GNU time writing its figures
// into `report`, the program's output thrown away.
inline TimedImport timedImport(const char* program, const std::string& input,
                               const std::string& out, const std::string& report) {
    pid_t pid = fork();
    if (pid == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, STDOUT_FILENO);
            dup2(quiet, STDERR_FILENO);
        }
        execl("/usr/bin/time", "time", "-f", "%e %U %S %M", "-o", report.c_str(), program,
              "--force", input.c_str(), out.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    TimedImport run;
    FILE* file = fopen(report.c_str(), "r");
    double wall = 0, user = 0, system = 0, kilobytes = 0;
    if (file && fscanf(file, "%lf %lf %lf %lf", &wall, &user, &system, &kilobytes) == 4 &&
        WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        run = {wall, user + system, kilobytes / 1024};
    }
    if (file) {
        fclose(file);
    }
    return run;
}

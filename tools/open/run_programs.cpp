// The programs roomwalk-open runs: where they are, the importer's version,
// and the import itself, watched for its messages, its time and a stop.
#include "open.h"

#include "child_process.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// An import that takes longer shows on a desktop that it is working.
const int quietMillis = 1000;
// Enough of the importer's messages for a person to read.
const size_t keptMessages = 64 * 1024;

long long monotonicMillis() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// Reads the importer's messages until it closes its end, copying them to
// the standard error stream; shows the working note once it has run for a
// while.
void collect(int fd, pid_t child, const std::string& names, DesktopNote* note,
             std::string* messages) {
    long long deadline = monotonicMillis() + quietMillis;
    bool shown = false;
    for (;;) {
        pollfd entry = {fd, POLLIN, 0};
        int wait = shown ? -1 : (int)std::max(0LL, deadline - monotonicMillis());
        int ready = poll(&entry, 1, wait);
        if (ready < 0 && errno == EINTR) {
            if (caughtStop()) {
                kill(child, caughtStop());
            }
            continue;
        }
        if (ready == 0) {
            showImporting(note, names);
            shown = true;
            continue;
        }
        char buffer[4096];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        if (write(2, buffer, (size_t)got) < 0) {
            // The messages are kept for the note all the same.
        }
        messages->append(buffer, std::min((size_t)got, keptMessages - messages->size()));
    }
}

} // namespace

std::string findProgram(const char* name) {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        std::string path(self, (size_t)length);
        path = path.substr(0, path.find_last_of('/') + 1) + name;
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
    }
    const char* searched = getenv("PATH");
    std::string list = searched ? searched : "/usr/bin:/bin";
    for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(':', start);
        end = end == std::string::npos ? list.size() : end;
        std::string dir = end > start ? list.substr(start, end - start) : ".";
        std::string path = dir + "/" + name;
        if (access(path.c_str(), X_OK) == 0) {
            return path;
        }
        start = end + 1;
    }
    return "";
}

bool programVersion(const std::string& program, std::string* version) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return false;
    }
    pid_t child = spawnProgram(program, {"--version"}, fds[1], 1);
    close(fds[1]);
    std::string out;
    char buffer[256];
    ssize_t got;
    while (child > 0 && out.size() < 4096 &&
           ((got = read(fds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))) {
        out.append(buffer, got > 0 ? (size_t)got : 0);
    }
    close(fds[0]);
    if (child < 0 || waitForChild(child) != 0 || out.empty()) {
        return false;
    }
    *version = out.substr(0, out.find('\n'));
    return true;
}

int runImporter(const std::string& importer, const std::vector<std::string>& args,
                const std::string& names, DesktopNote* note, std::string* messages) {
    CaughtStops caught;
    catchStops(&caught);
    int fds[2] = {-1, -1};
    bool desktop = onDesktop() && pipe2(fds, O_CLOEXEC) == 0;
    pid_t child = spawnProgram(importer, args, fds[1], 2);
    if (desktop) {
        close(fds[1]);
        if (child > 0) {
            collect(fds[0], child, names, note, messages);
        }
        close(fds[0]);
    }
    int status = child > 0 ? waitForChild(child) : 127;
    restoreStops(caught);
    if (caughtStop()) {
        return -caughtStop();
    }
    return status;
}

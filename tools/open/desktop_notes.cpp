// What a person who started roomwalk-open from a file manager sees of an
// import: the desktop's notifications (notify-send of libnotify-bin), or a
// small xmessage window when there is no notify-send for a failure, which
// must never end in a silent nothing.
#include "open.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Notification servers may read the body as markup.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

// Runs a program found on PATH; with `out`, collects what it prints. Waits
// for it unless told not to. False when it is missing or failed.
bool run(const char* program, const std::vector<std::string>& args, std::string* out, bool wait) {
    std::vector<char*> argv = {const_cast<char*>(program)};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out && pipe2(fds, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    }
    pid_t child;
    bool started = posix_spawnp(&child, program, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (fds[1] >= 0) {
        close(fds[1]);
        char buffer[256];
        ssize_t got;
        while (started && (got = read(fds[0], buffer, sizeof buffer)) > 0) {
            out->append(buffer, (size_t)got);
        }
        close(fds[0]);
    }
    if (!started || !wait) {
        return started;
    }
    int status = 0;
    pid_t ended;
    while ((ended = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> noteArgs(const DesktopNote& note) {
    std::vector<std::string> args = {"--app-name=Roomwalk", "--icon=roomwalk"};
    if (!note.id.empty()) {
        args.push_back("--replace-id=" + note.id);
    }
    return args;
}

} // namespace

bool onDesktop() {
    const char* x = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return !isatty(2) && ((x && *x) || (wayland && *wayland));
}

void showImporting(DesktopNote* note, const std::string& names) {
    std::vector<std::string> args = noteArgs(*note);
    args.insert(args.end(), {"--print-id", "Importing " + names + "\u2026",
                             "Roomwalk walks it as soon as it is ready."});
    std::string id;
    if (run("notify-send", args, &id, true)) {
        note->id = id.substr(0, id.find('\n'));
    }
}

void showImported(DesktopNote* note, const std::string& names) {
    // Only to take the working note away; a quick import had none.
    if (note->id.empty()) {
        return;
    }
    std::vector<std::string> args = noteArgs(*note);
    args.insert(args.end(), {"--transient", "--expire-time=3000", "Imported " + names,
                             "Opening it in Roomwalk."});
    run("notify-send", args, nullptr, true);
}

void showFailure(DesktopNote* note, const std::string& title, const std::string& body) {
    std::vector<std::string> args = noteArgs(*note);
    args.insert(args.end(), {"--urgency=critical", title, escaped(body)});
    if (!run("notify-send", args, nullptr, true)) {
        run("xmessage", {"-center", "-title", "Roomwalk", title + "\n\n" + body}, nullptr, false);
    }
}

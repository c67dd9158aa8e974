// Other programs' windows coming and going, for window_churn.sh: each round
// forks a program that shows a window on a connection of its own, takes it
// to a stage (shown, focused through the window manager, or focused with the
// pointer over it) and ends it there: the program killed, its connection cut
// by the server (XKillClient), or the window closed through the window
// manager. Every step waits for the server's event that it is done, so a
// round leaves nothing behind for the next; the rounds go through every
// combination of stage, end and place in turn.
//
//   e2e_churn ROUNDS
//
// Exit status 0 after all rounds, 1 when a step never completed.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum Stage { Shown, Focused, Hovered };
enum End { Killed, Cut, Closed };

// Away from Roomwalk's window (10, 10, 400 x 320), over its corner, and
// over most of it.
const int places[3][2] = {{600, 400}, {300, 250}, {60, 40}};
const int side = 120;
// Only a broken server or window manager takes this long for one step.
const int timeoutMillis = 60000;

int endQuietly(Display*) {
    _exit(0);
}

// The other program: shows its window, tells the parent its id once the
// window manager has mapped it, and destroys it when asked to close. A cut
// connection ends it without Xlib's report, and without flushing the
// parent's buffers that the fork copied.
[[noreturn]] void runOther(int idPipe, int x, int y) {
    XSetIOErrorHandler(endQuietly);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        _exit(3);
    }
    Window root = DefaultRootWindow(display);
    Window window = XCreateSimpleWindow(display, root, x, y, side, side, 0, 0,
                                        WhitePixel(display, DefaultScreen(display)));
    XStoreName(display, window, "roomwalk-churn");
    XWMHints hints = {};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify) {
            if (write(idPipe, &window, sizeof window) != sizeof window) {
                _exit(4);
            }
        } else if (event.type == ClientMessage && (Atom)event.xclient.data.l[0] == deleteWindow) {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
            _exit(0);
        }
    }
}

// False when nothing came within the time-out.
bool readable(int fd) {
    pollfd entry = {fd, POLLIN, 0};
    int ready;
    while ((ready = poll(&entry, 1, timeoutMillis)) < 0 && errno == EINTR) {
    }
    return ready > 0;
}

// The next event of the connection; false after the time-out.
bool nextEvent(Display* display, XEvent* event) {
    while (!XPending(display)) {
        if (!readable(ConnectionNumber(display))) {
            return false;
        }
    }
    XNextEvent(display, event);
    return true;
}

// The child of the root that holds the window: the window manager's frame.
Window frameOf(Display* display, Window window) {
    for (;;) {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
            return None;
        }
        if (children) {
            XFree(children);
        }
        if (parent == root) {
            return window;
        }
        window = parent;
    }
}

void sendToRoot(Display* display, Window window, const char* type, long first) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = first;
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

bool hasFocus(Display* display, Window window) {
    Window focus;
    int revertTo;
    XGetInputFocus(display, &focus, &revertTo);
    return focus == window;
}

// Asks the window manager for the focus, as a pager does, and waits until
// the server gives it.
bool focus(Display* display, Window window) {
    sendToRoot(display, window, "_NET_ACTIVE_WINDOW", 2);
    while (!hasFocus(display, window)) {
        XEvent event;
        if (!nextEvent(display, &event)) {
            return false;
        }
    }
    return true;
}

// Waits for the DestroyNotify of the window and of its frame.
bool destroyed(Display* display, Window window, Window frame) {
    bool windowGone = false, frameGone = frame == window;
    while (!windowGone || !frameGone) {
        XEvent event;
        if (!nextEvent(display, &event)) {
            return false;
        }
        if (event.type == DestroyNotify) {
            windowGone = windowGone || event.xdestroywindow.window == window;
            frameGone = frameGone || event.xdestroywindow.window == frame;
        }
    }
    return true;
}

void end(Display* display, pid_t other, Window window, End how) {
    if (how == Killed) {
        kill(other, SIGKILL);
    } else if (how == Cut) {
        XKillClient(display, window);
        XFlush(display);
    } else {
        sendToRoot(display, window, "_NET_CLOSE_WINDOW", 0);
    }
}

// The other program started and its window shown; None on failure.
Window showOther(int round, pid_t* other) {
    int fds[2];
    if (pipe(fds) != 0) {
        return None;
    }
    const int* place = places[round / 9 % 3];
    *other = fork();
    if (*other == 0) {
        close(fds[0]);
        runOther(fds[1], place[0], place[1]);
    }
    close(fds[1]);
    Window window = None;
    if (*other < 0 || !readable(fds[0]) || read(fds[0], &window, sizeof window) != sizeof window) {
        window = None;
    }
    close(fds[0]);
    return window;
}

// One round; the text of the step that failed, or null.
const char* churnRound(Display* display, int round) {
    pid_t other = -1;
    Window window = showOther(round, &other);
    if (window == None) {
        if (other > 0) {
            kill(other, SIGKILL);
            waitpid(other, nullptr, 0);
        }
        return "the other window never showed";
    }
    // Watched from now on: nothing but the round's end destroys them.
    Window frame = frameOf(display, window);
    XSelectInput(display, window, StructureNotifyMask | FocusChangeMask);
    XSelectInput(display, frame, StructureNotifyMask);
    // At the server before the end comes, or it would find them gone.
    XSync(display, False);
    Stage stage = (Stage)(round % 3);
    const char* failed = nullptr;
    if (stage >= Focused && !focus(display, window)) {
        failed = "the other window never got the focus";
    }
    if (!failed && stage == Hovered) {
        XWarpPointer(display, None, window, 0, 0, 0, 0, side / 2, side / 2);
        XSync(display, False);
    }
    end(display, other, window, failed ? Killed : (End)(round / 3 % 3));
    if (!destroyed(display, window, frame) && !failed) {
        failed = "the other window was never destroyed";
    }
    waitpid(other, nullptr, 0);
    return failed;
}

} // namespace

int main(int argc, char** argv) {
    int rounds = argc == 2 ? atoi(argv[1]) : 0;
    if (rounds <= 0) {
        fprintf(stderr, "usage: %s ROUNDS\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    for (int round = 0; round < rounds; round++) {
        if (const char* failed = churnRound(display, round)) {
            fprintf(stderr, "%s: round %d: %s\n", argv[0], round, failed);
            return 1;
        }
    }
    printf("%d rounds\n", rounds);
    return 0;
}

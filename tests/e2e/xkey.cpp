// Presses or releases physical keys by keycode through XTest, for the
// end-to-end tests: xdotool presses Control_L with Control_R and Shift_L
// with Shift_R, which would hide a program that reads only one of the two.
// Exits 1 unless afterwards the named keys are in the state asked for and,
// after "down", the other key of each pair is up unless it was named too.
//
//   e2e_xkey down|up KEYSYM...
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <cstdio>
#include <cstring>

static bool isDown(const char keys[32], KeyCode code) {
    return (keys[code / 8] & (1 << (code % 8))) != 0;
}

static const char* partnerOf(const char* name) {
    static const char* const pairs[][2] = {
        {"Control_L", "Control_R"},
        {"Control_R", "Control_L"},
        {"Shift_L", "Shift_R"},
        {"Shift_R", "Shift_L"},
    };
    for (const auto& pair : pairs) {
        if (strcmp(pair[0], name) == 0) {
            return pair[1];
        }
    }
    return nullptr;
}

static bool named(int count, char** names, const char* name) {
    for (int i = 0; i < count; i++) {
        if (strcmp(names[i], name) == 0) {
            return true;
        }
    }
    return false;
}

int main(int argc, char** argv) {
    if (argc < 3 || (strcmp(argv[1], "down") != 0 && strcmp(argv[1], "up") != 0)) {
        fprintf(stderr, "usage: %s down|up KEYSYM...\n", argv[0]);
        return 2;
    }
    bool down = strcmp(argv[1], "down") == 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 2;
    }
    int count = argc - 2;
    char** names = argv + 2;
    for (int i = 0; i < count; i++) {
        KeySym sym = XStringToKeysym(names[i]);
        KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (code == 0) {
            fprintf(stderr, "%s: no key %s\n", argv[0], names[i]);
            return 2;
        }
        XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    }
    XSync(display, False);
    char keys[32];
    XQueryKeymap(display, keys);
    int status = 0;
    for (int i = 0; i < count; i++) {
        if (isDown(keys, XKeysymToKeycode(display, XStringToKeysym(names[i]))) != down) {
            fprintf(stderr, "%s: %s is not %s\n", argv[0], names[i], argv[1]);
            status = 1;
        }
        const char* partner = partnerOf(names[i]);
        if (down && partner && !named(count, names, partner) &&
            isDown(keys, XKeysymToKeycode(display, XStringToKeysym(partner)))) {
            fprintf(stderr, "%s: %s is down with %s\n", argv[0], partner, names[i]);
            status = 1;
        }
    }
    XCloseDisplay(display);
    return status;
}

// What one frame's input costs on the real X11 backend (beginInputFrame,
// the walking keys, the pointer, the crouch test), beside the single
// XQueryKeymap that no key poll can do without. scripts/bench runs it on a
// bare server and under a window manager, which puts a frame around the
// window. Each frame's X requests are counted by the connection itself.
#include "bench_window.h"
#include "movement.h"
#include "platform.h"
#include "ratio_report.h"
#include "state.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <unistd.h>

namespace {

Display* display;
Window window;

// Our window focused and the anchor where the pointer stands, so that a
// frame measures a still mouse, as in most frames of a walk.
bool prepare(benchmark::State& state) {
    if (!ensureBenchWindow()) {
        state.SkipWithError("needs a display");
        return false;
    }
    display = glXGetCurrentDisplay();
    window = glXGetCurrentDrawable();
    for (int i = 0; i < 500; i++) {
        glutMainLoopEvent();
        XWindowAttributes attributes;
        XGetWindowAttributes(display, window, &attributes);
        if (attributes.map_state == IsViewable) {
            break;
        }
        usleep(2000);
    }
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    beginInputFrame();
    CursorPoint point;
    if (!GetCursorPos(&point)) {
        state.SkipWithError("the window did not get the focus");
        return false;
    }
    anchorX = point.x;
    anchorY = point.y;
    return true;
}

void inputFrame(benchmark::State& state) {
    if (!prepare(state)) {
        return;
    }
    unsigned long before = NextRequest(display);
    for (auto _ : state) {
        beginInputFrame();
        updateMovement();
        benchmark::DoNotOptimize(GetKeyState(VK_CONTROL));
    }
    state.counters["requests"] = benchmark::Counter((double)(NextRequest(display) - before),
                                                    benchmark::Counter::kAvgIterations);
}
BENCHMARK(inputFrame)->Unit(benchmark::kMicrosecond);

void queryKeymapOnly(benchmark::State& state) {
    if (!prepare(state)) {
        return;
    }
    for (auto _ : state) {
        char keys[32];
        XQueryKeymap(display, keys);
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(queryKeymapOnly)->Unit(benchmark::kMicrosecond);

const RatioPair pairs[] = {{"inputFrame", "queryKeymapOnly"}};

} // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, pairs, 1);
}

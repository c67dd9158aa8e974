/* Preloaded into an unchanged roomwalk by scripts/bench: times the process
 * from its start (ROOMWALK_BENCH_START_NS, CLOCK_REALTIME, set just before
 * exec) to its first glXSwapBuffers, and then ROOMWALK_BENCH_FRAMES frames,
 * prints both on standard error and ends the process. */
#define _GNU_SOURCE
#include <GL/glx.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static long long nowNs(void) {
    struct timespec t;
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static void (*real)(Display*, GLXDrawable);
    static long long first;
    static long frames;
    if (!real) {
        real = (void (*)(Display*, GLXDrawable))dlsym(RTLD_NEXT, "glXSwapBuffers");
    }
    real(display, drawable);
    long long now = nowNs();
    const char* want = getenv("ROOMWALK_BENCH_FRAMES");
    long total = want ? atol(want) : 300;
    if (frames++ == 0) {
        first = now;
        const char* start = getenv("ROOMWALK_BENCH_START_NS");
        fprintf(stderr, "first frame %.1f ms\n", start ? (now - atoll(start)) / 1e6 : -1.0);
        return;
    }
    if (frames > total) {
        fprintf(stderr, "frame time %.3f ms over %ld frames\n", (now - first) / 1e6 / total, total);
        _exit(0);
    }
}

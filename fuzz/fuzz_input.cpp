#include "fuzz_input.h"

#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

const char* inputFile(const uint8_t* data, size_t size) {
    static int fd = -1;
    static char path[64];
    if (fd < 0) {
        fd = memfd_create("roomwalk-fuzz-input", 0);
        if (fd < 0) {
            perror("memfd_create");
            abort();
        }
        snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    }
    // Opening /proc/self/fd/N opens the file afresh, at offset 0, so the
    // readers see exactly these bytes.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size) {
        perror("writing the fuzz input");
        abort();
    }
    return path;
}

void silenceReaders() {
    // Replacing the stream rather than descriptor 2 keeps libFuzzer's output:
    // it captured the original stderr stream before this runs.
    FILE* devNull = fopen("/dev/null", "w");
    if (devNull) {
        stderr = devNull;
    }
}

void fuzzFailure(const char* why) {
    dprintf(2, "fuzz target: %s\n", why);
    abort();
}

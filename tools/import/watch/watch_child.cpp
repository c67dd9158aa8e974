// The watched child's side: the records it sends, its memory limit, and the
// operator new that tells the command how much was asked when memory ran out.
#include "watch.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define ROOMWALK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ROOMWALK_ASAN 1
#endif
#endif

namespace {

int reportFd = -1;             // the pipe to the command; -1 when not watched
int64_t startAddressSpace = 0; // what the child mapped before the import began

void sendRecord(char kind, const char* text) {
    if (reportFd < 0) {
        return;
    }
    char record[4096 + 2];
    size_t length = strnlen(text, 4096);
    record[0] = kind;
    memcpy(record + 1, text, length);
    record[length + 1] = '\0';
    const char* at = record;
    size_t left = length + 2;
    while (left > 0) {
        ssize_t written = write(reportFd, at, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        at += written;
        left -= (size_t)written;
    }
}

// The address space mapped now, read without allocating: this runs inside a
// failed operator new.
int64_t addressSpace() {
    int fd = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    char text[64];
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) {
        return 0;
    }
    text[got] = '\0';
    return strtoll(text, nullptr, 10) * (int64_t)sysconf(_SC_PAGESIZE);
}

void passStage(const char* stage) {
    if (watchStageHook) {
        watchStageHook(stage);
    }
}

} // namespace

void (*watchStageHook)(const char* stage) = nullptr;

void beWatched(int fd) {
    reportFd = fd;
    startAddressSpace = addressSpace();
    // A hostile file that crashes the reader would otherwise leave a core
    // as large as the memory it made the reader take.
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

void limitAddressSpace(int64_t budget) {
    int64_t now = addressSpace();
    struct rlimit limit;
    limit.rlim_cur = limit.rlim_max = (rlim_t)(now + budget);
    setrlimit(RLIMIT_AS, &limit);
}

void watchReading(const char* modelPath) {
    sendRecord(ModelRecord, modelPath);
    passStage("read");
}

void watchReadOver() {
    if (reportFd < 0) {
        return;
    }
    // While reading, nothing is on disk, so a child whose command is gone
    // can go too; from here it finishes the house or removes it itself.
    prctl(PR_SET_PDEATHSIG, 0);
    sendRecord(ReadOverRecord, "");
}

void watchFolder(const char* folder) {
    sendRecord(FolderRecord, folder);
    passStage("write");
}

void watchScratchFolder(const char* folder) {
    sendRecord(FolderRecord, folder);
}

void watchMovedAside() {
    if (reportFd >= 0) {
        passStage("replace");
    }
}

void watchOutOfMemory(size_t size) {
    if (reportFd < 0) {
        return;
    }
    char text[64];
    snprintf(text, sizeof text, "%llu %lld", (unsigned long long)size,
             (long long)(addressSpace() - startAddressSpace));
    sendRecord(MemoryRecord, text);
    // Not exit(): the heap is full and the handlers run at exit allocate.
    _exit(2);
}

// A sanitizer brings its own operator new; it reports a failed one itself.
#ifndef ROOMWALK_ASAN
void* operator new(std::size_t size) {
    void* block = malloc(size ? size : 1);
    if (!block) {
        watchOutOfMemory(size);
        throw std::bad_alloc();
    }
    return block;
}

// libstdc++'s own forms without exceptions call the one above and would end
// a watched child; these hand back null as the callers expect.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return malloc(size ? size : 1);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return malloc(size ? size : 1);
}
#endif

// roomwalk-import reads models through Assimp, code we do not control: a
// hostile file can make it allocate without end, loop for ever or crash. So
// the import runs in a child process with a limit on its memory, and the
// command watches it: it stops a read that runs past its time, removes what
// a child that did not finish left behind, and turns the child's death into
// a message naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct Budgets {
    int64_t memory = 0;       // bytes the import may take beyond the program itself
    double readSeconds = 0.0; // 0: from the model's size
};
// The budgets' defaults, as the help and the manual state them: half of the
// machine's memory up to mostDefaultMemory, and baseReadSeconds to read a
// model with readSecondsPerMebibyte more for each MiB of its file.
const int64_t mostDefaultMemory = (int64_t)8 << 30;
const double baseReadSeconds = 60.0;
const double readSecondsPerMebibyte = 1.0;

// What the watched child runs: the import (run/), given the command line
// less the budgets; its exit status. The watch knows the import only by
// this, and the import calls the watch* functions below as it goes.
using WatchedRun = int (*)(int argc, char** argv);

// The whole command: takes --max-memory and --max-read-time off the command
// line and runs `run` with the rest in a watched child.
int watchImport(int argc, char** argv, WatchedRun run);
// Says that a stop signal ended the import before its house was whole.
void reportStopped();

// A size with a binary unit, "512M", "4G", "1.5GiB"; false when it is not one.
bool parseSize(const char* text, int64_t* bytes);
// Seconds, "90" or "2.5s"; false when not above 0.
bool parseSeconds(const char* text, double* seconds);
// "8 GiB", "1.5 MiB", "700 bytes".
std::string describeSize(int64_t bytes);
// Half of the machine's memory, at most mostDefaultMemory.
int64_t defaultMemoryBudget();
// baseReadSeconds, and readSecondsPerMebibyte more for each MiB of the model.
double defaultReadSeconds(int64_t modelBytes);

// Limits this process to `budget` bytes of address space beyond what it
// maps now, so what the program itself maps (a sanitizer's shadow too) is
// not counted against the model.
void limitAddressSpace(int64_t budget);

// Called by the import as it goes; they do nothing when it is not watched.
void watchReading(const char* modelPath);
void watchReadOver();
void watchFolder(const char* folder);
// A folder the read unpacks into and removes itself: when the read ends
// otherwise (a budget, a crash), the watch removes it.
void watchScratchFolder(const char* folder);
void watchMovedAside(); // the house being replaced is out of place
// Called by operator new when an allocation fails: a watched child reports
// the size to the command and ends; otherwise it returns.
void watchOutOfMemory(size_t size);

// Called in the child as it reaches the stages "read", "write" and
// "replace" (the old house moved aside, the new one not yet in place). Null
// in roomwalk-import; the tests' build of it sets a hook that crashes there,
// which is how they show what a crash does to the command.
extern void (*watchStageHook)(const char* stage);

// What the child sends over its pipe: a kind byte, text, a NUL.
enum WatchRecord : char {
    ModelRecord = 'm',    // reading starts: the model's path
    ReadOverRecord = 'r', // reading is over
    FolderRecord = 'f',   // the temporary folder
    MemoryRecord = 'o',   // an allocation failed: "ASKED IN_USE" in bytes
};

// For the child: where the records go, and the address space it had at the
// start; a crash leaves no core.
void beWatched(int reportFd);

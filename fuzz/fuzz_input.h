// What the fuzz targets share: the readers open a path, so each input is
// handed to them as a file.
#pragma once

#include <cstddef>
#include <cstdint>

// Rewrites this process's input file with the bytes and returns its path.
// The file lives in memory and has no name on disk, so nothing is left
// behind when a run is killed.
const char* inputFile(const uint8_t* data, size_t size);

// Sends what the readers print to /dev/null. The fuzzer's own reports and
// the sanitizers' write to file descriptor 2 directly and stay visible.
void silenceReaders();

// Reports a broken promise of a reader and crashes, so the fuzzer keeps the
// input; the message goes past silenceReaders.
[[noreturn]] void fuzzFailure(const char* why);

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Any file handed to Bitmap ends loaded or empty, never in between, and a
// loaded image owns every byte of its rows.
#include "bitmap.h"
#include "fuzz_input.h"

static volatile unsigned sink; // keeps the reads

static uint8_t* (*systemAllocate)(size_t bytes);

// A header may ask for up to 30 GB. Under AddressSanitizer every buffer
// costs a shadow write of an eighth of its size when it is freed, which
// slowed the fuzzer tenfold at a 64 MB limit, so buffers above 1 MB are
// refused as a system short of memory would refuse them. No input of
// -max_len fills more than its first rows, whatever the buffer's size, and
// the refusal path is fuzzed as well.
static uint8_t* allocateUpTo1Mb(size_t bytes) {
    return bytes <= ((size_t)1 << 20) ? systemAllocate(bytes) : nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceReaders();
    systemAllocate = allocateBitmapBuffer;
    allocateBitmapBuffer = allocateUpTo1Mb;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Bitmap bitmap(inputFile(data, size));
    const uint8_t* pixels = bitmap.getData();
    int32_t width = bitmap.getWidth();
    int32_t height = bitmap.getHeight();
    if (!pixels) {
        if (width != 0 || height != 0) {
            fuzzFailure("a failed load left a size behind");
        }
        if (bitmap.getStatus() == Ok) {
            fuzzFailure("a failed load reported Ok");
        }
        return 0;
    }
    if (width < 1 || width > 100000 || height < 1 || height > 100000 || bitmap.getStatus() != Ok ||
        bitmap.rowSize() < 3 * width) {
        fuzzFailure("a loaded image with an impossible size or status");
    }
    // Touches the first and last byte of every row, so that AddressSanitizer
    // sees a buffer shorter than the rows, and checks the pad bytes are 0.
    unsigned sum = 0;
    for (int32_t row = 0; row < height; row++) {
        const uint8_t* rowStart = pixels + (int64_t)row * bitmap.rowSize();
        sum += rowStart[0];
        for (int32_t pad = 3 * width; pad < bitmap.rowSize(); pad++) {
            if (rowStart[pad] != 0) {
                fuzzFailure("a pad byte is not 0");
            }
        }
        sum += rowStart[bitmap.rowSize() - 1];
    }
    sink = sum;
    return 0;
}

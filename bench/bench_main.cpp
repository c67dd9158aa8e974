// The benchmarks' main: the usual table, then each figure as a multiple of
// its limit (ratio_report.h).
#include "ratio_report.h"

namespace {

const RatioPair pairs[] = {
    {"loadBitmap/512", "readFileOnly/512"},
    {"loadBitmap/2048", "readFileOnly/2048"},
    {"loadBitmap/4096", "readFileOnly/4096"},
    {"loadBitmap/512", "stbiDecode/512"},
    {"loadBitmap/2048", "stbiDecode/2048"},
    {"loadBitmap/4096", "stbiDecode/4096"},
    {"readLargeMap/1000", "readLinesOnly/1000"},
    {"readLargeMap/10000", "readLinesOnly/10000"},
    {"readLargeMap/100000", "readLinesOnly/100000"},
    {"drawWorldFrames/0", "flatCallFrames/0"},
    {"drawWorldFrames/10000", "flatCallFrames/10000"},
    {"drawWorldFrames/100000", "flatCallFrames/100000"},
};

} // namespace

int main(int argc, char** argv) {
    return runWithRatios(argc, argv, pairs, (int)(sizeof pairs / sizeof pairs[0]));
}

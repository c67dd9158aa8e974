// The benchmarks' figures are read beside a limit: the same work done by
// the simplest code that can do it, measured in the same run, so that a
// shared and noisy machine slows both alike. After the usual table the
// bench prints each subject as a multiple of its limit, from the fastest of
// the repetitions of each.
#pragma once

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

struct RatioPair {
    const char* subject; // benchmark names as Google Benchmark prints them
    const char* limit;
};

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0) {
                // The fastest repetition: what the machine can do when the
                // other programs on it leave it alone.
                double each = run.real_accumulated_time / (double)run.iterations;
                auto known = seconds.find(run.benchmark_name());
                if (known == seconds.end() || each < known->second) {
                    seconds[run.benchmark_name()] = each;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios(const RatioPair* pairs, int count) const {
        printf("\n%-44s %12s %12s %8s\n", "subject / limit", "subject ms", "limit ms", "ratio");
        for (int i = 0; i < count; i++) {
            auto subject = seconds.find(pairs[i].subject);
            auto limit = seconds.find(pairs[i].limit);
            if (subject == seconds.end() || limit == seconds.end()) {
                continue; // filtered out or skipped
            }
            printf("%-44s %12.3f %12.3f %8.2f\n",
                   (std::string(pairs[i].subject) + " / " + pairs[i].limit).c_str(),
                   subject->second * 1e3, limit->second * 1e3, subject->second / limit->second);
        }
    }

  private:
    std::map<std::string, double> seconds; // wall time per iteration
};

inline int runWithRatios(int argc, char** argv, const RatioPair* pairs, int count) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(pairs, count);
    benchmark::Shutdown();
    return 0;
}

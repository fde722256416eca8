// Shared pieces of the benchmarks: where their scratch files go, and a run
// that prints our call's time against its baseline's as a ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// A mkstemp/mkdtemp pattern under $TMPDIR (else /tmp) for `stem`.
inline std::string scratch_pattern(const char* stem) {
    const char* base = getenv("TMPDIR");
    return std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/" + stem + "-XXXXXX";
}

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

// Runs the benchmarks asked for and prints "<what> ratio: N.NNx (target <target>)"
// of ours against baseline (benchmark names).
inline void run_and_print_ratio(const char* baseline, const char* ours, const char* what,
                                const char* target) {
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times[baseline];
    if (base > 0)
        printf("%s ratio: %.2fx (target %s)\n", what, reporter.times[ours] / base, target);
}

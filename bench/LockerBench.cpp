// BLocker against std::recursive_mutex: the uncontended lock/unlock pair that
// every looper and list lock pays, and a nested (recursive) lock.

#include <Locker.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace {

// Each of the four loops times one lock and unlock pair per iteration on a single thread, so no
// lock is ever contended. The plain loops take a free lock; the nested ones run while the thread
// already holds it and so time only the re-entry. RatioReporter stores the times under the
// benchmarks' function names, and main looks those names up after the run to divide BLocker's time
// by the mutex's.
void BM_BLocker(benchmark::State& state) {
    BLocker locker("bench");
    for (auto _ : state) {
        locker.Lock();
        benchmark::ClobberMemory();
        locker.Unlock();
    }
}
BENCHMARK(BM_BLocker);

void BM_RecursiveMutex(benchmark::State& state) {
    std::recursive_mutex mutex;
    for (auto _ : state) {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
}
BENCHMARK(BM_RecursiveMutex);

void BM_BLockerNested(benchmark::State& state) {
    BLocker locker("bench");
    // The outer lock is taken before the timed loop, so each timed Lock is a second-level one.
    locker.Lock();
    for (auto _ : state) {
        locker.Lock();
        benchmark::ClobberMemory();
        locker.Unlock();
    }
    locker.Unlock();
}
BENCHMARK(BM_BLockerNested);

void BM_RecursiveMutexNested(benchmark::State& state) {
    std::recursive_mutex mutex;
    mutex.lock();
    for (auto _ : state) {
        mutex.lock();
        benchmark::ClobberMemory();
        mutex.unlock();
    }
    // Balances the outer lock; destroying a recursive_mutex that is still held is undefined
    // behaviour.
    mutex.unlock();
}
BENCHMARK(BM_RecursiveMutexNested);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the mean stands for the benchmark.
        for (const Run& run : runs) {
            // Single runs are stored as they come, and a later mean overwrites them: repetitions
            // of 10, 12 and 14 leave 12. Other aggregates, such as the median or the deviation,
            // are passed over.
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "mean")
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* ours, const char* baseline) {
        // A command-line filter can leave a benchmark out, and indexing the map would then insert
        // a zero time.
        if (reporter.times.count(ours) != 0 && reporter.times.count(baseline) != 0)
            std::printf("%s / %s = %.2f\n", ours, baseline,
                        reporter.times[ours] / reporter.times[baseline]);
    };
    ratio("BM_BLocker", "BM_RecursiveMutex");
    ratio("BM_BLockerNested", "BM_RecursiveMutexNested");
    benchmark::Shutdown();
    return 0;
}

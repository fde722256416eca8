// BDirectory::GetNextRef over a 100,000-entry folder against a plain
// opendir/readdir loop over the same folder; prints the ratio and the peak
// RSS growth of the GetNextRef walks (it must stay flat in the folder size).

#include "BenchSupport.h"

#include <Directory.h>
#include <EntryRef.h>
#include <Errors.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Times two walks over one generated folder, a plain directory read and BDirectory::GetNextRef,
// and checks that each sees kEntries entries. The folder has to exist before the benchmarks run,
// since both reach it through gFolder, and it is removed once the results are printed. The
// GetNextRef benchmark also leaves its memory growth in gRssGrowth for main to print.
constexpr int kEntries = 100000;
std::string gFolder;

// Linux gives ru_maxrss in KiB. It is a high-water mark for the whole process and never falls when
// memory is freed.
long peak_rss_kib() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void make_folder() {
    gFolder = make_entry_folder("corvane-dirbench", kEntries);
}

void BM_ReaddirLoop(benchmark::State& state) {
    for (auto _ : state) {
        const int64 count = count_entries(gFolder.c_str());
        if (count != kEntries)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ReaddirLoop)->Unit(benchmark::kMillisecond);

long gRssGrowth = 0;

void BM_GetNextRef(benchmark::State& state) {
    const long before = peak_rss_kib();
    for (auto _ : state) {
        // A new BDirectory per iteration starts again at the first entry.
        BDirectory dir(gFolder.c_str());
        entry_ref ref;
        int64 count = 0;
        while (dir.GetNextRef(&ref) == B_OK)
            ++count;
        if (count != kEntries)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(count);
    }
    // The library may call this function several times while it settles the iteration count. Once
    // the peak is raised, later calls can measure 0, so the largest growth is kept: 400 followed
    // by 0 stays 400.
    gRssGrowth = std::max(gRssGrowth, peak_rss_kib() - before);
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_GetNextRef)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    make_folder();
    run_and_print_ratio("BM_ReaddirLoop", "BM_GetNextRef", "GetNextRef / readdir", "<= 1.3x");
    printf("peak RSS growth over the GetNextRef walks: %ld KiB\n", gRssGrowth);
    std::error_code ignored;
    std::filesystem::remove_all(gFolder, ignored);
    benchmark::Shutdown();
    return 0;
}

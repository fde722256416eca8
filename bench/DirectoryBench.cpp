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

constexpr int kEntries = 100000;
std::string gFolder;

long peak_rss_kib() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void make_folder() {
    std::string pattern = scratch_pattern("corvane-dirbench");
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("mkdtemp");
        exit(1);
    }
    gFolder = pattern;
    const int dir = open(gFolder.c_str(), O_RDONLY | O_DIRECTORY);
    char name[32];
    for (int i = 0; i < kEntries; ++i) {
        snprintf(name, sizeof(name), "entry-%06d.txt", i);
        const int fd = openat(dir, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0) {
            perror("openat");
            exit(1);
        }
        close(fd);
    }
    close(dir);
}

void BM_ReaddirLoop(benchmark::State& state) {
    for (auto _ : state) {
        DIR* dir = opendir(gFolder.c_str());
        int64 count = 0;
        while (const struct dirent* entry = readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            ++count;
        }
        closedir(dir);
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
        BDirectory dir(gFolder.c_str());
        entry_ref ref;
        int64 count = 0;
        while (dir.GetNextRef(&ref) == B_OK)
            ++count;
        if (count != kEntries)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(count);
    }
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

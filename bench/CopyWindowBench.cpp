// The "File Copy..." window against the copy thread it drives, on the trees
// of the copy benchmark (one large file, a tree of small files): the window
// decodes every report and moves its bars, the baseline drops the reports.
// Both copy the same trees with warm caches, in alternating turns.

#include "BenchSupport.h"
#include "CopyTrees.h"

#include <Entry.h>
#include <EntryRef.h>
#include <KActionRecursiveCopy.h>
#include <KEncapsuledEntry.h>
#include <KMultipleCopy.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace copy_trees;

constexpr int kPairs = 10;

// A drop of what into a fresh folder `into`.
BMessage Drop(const std::string& what, const std::string& into, entry_ref* folderRef) {
    std::filesystem::create_directory(into);
    entry_ref ref;
    get_ref_for_path(what.c_str(), &ref);
    get_ref_for_path(into.c_str(), folderRef);
    BMessage drop(B_SIMPLE_DATA);
    drop.AddRef("refs", &ref);
    return drop;
}

// One copy of what by the copy thread alone; its time.
double EngineOnce(const char* what) {
    const std::string into = gRoot + "/engine";
    entry_ref folderRef;
    BMessage drop = Drop(gRoot + "/" + what, into, &folderRef);
    KEncapsuledEntry folder(&folderRef);
    KActionRecursiveCopy copy(nullptr);
    if (copy.SetTo(&drop, folder.Entry()) != B_OK)
        Fail("SetTo");
    const bigtime_t start = system_time();
    if (copy.Run() != B_OK)
        Fail("Run");
    copy.WaitFor();
    const bigtime_t took = system_time() - start;
    if (copy.CountFailed() != 0)
        Fail("copy");
    Remove(into);
    return static_cast<double>(took) / 1e6;
}

// One copy of what through the window, from its Run until it has closed.
double WindowOnce(const char* what) {
    const std::string into = gRoot + "/window";
    entry_ref folderRef;
    BMessage drop = Drop(gRoot + "/" + what, into, &folderRef);
    KEncapsuledEntry folder(&folderRef);
    auto* window = new KMultipleCopy(); // deletes itself when it quits
    const BMessenger messenger(window);
    const bigtime_t start = system_time();
    if (window->Run(drop, folder.Entry()) != B_OK)
        Fail("Run");
    while (messenger.IsValid())
        snooze(200);
    const bigtime_t took = system_time() - start;
    Remove(into);
    return static_cast<double>(took) / 1e6;
}

// The two run in turns, the window first in every other pair, so that the
// machine's changing load falls on both alike; each benchmark reports the
// time of its own runs.
struct Pairs {
    std::vector<double> engine;
    std::vector<double> window;
};

Pairs& PairsOf(const char* what) {
    static std::map<std::string, Pairs> pairs;
    Pairs& found = pairs[what];
    if (found.engine.empty()) {
        for (int pair = 0; pair < kPairs; ++pair) {
            if (pair % 2 == 0) {
                found.engine.push_back(EngineOnce(what));
                found.window.push_back(WindowOnce(what));
            } else {
                found.window.push_back(WindowOnce(what));
                found.engine.push_back(EngineOnce(what));
            }
        }
    }
    return found;
}

void Report(benchmark::State& state, const std::vector<double>& times) {
    size_t next = 0;
    for (auto _ : state)
        state.SetIterationTime(times[next++ % times.size()]);
}

void BM_EngineFile(benchmark::State& state) {
    Report(state, PairsOf("big").engine);
}
void BM_WindowFile(benchmark::State& state) {
    Report(state, PairsOf("big").window);
}
void BM_EngineTree(benchmark::State& state) {
    Report(state, PairsOf("tree").engine);
}
void BM_WindowTree(benchmark::State& state) {
    Report(state, PairsOf("tree").window);
}

// One untimed copy of each kind first: the first window of the run also
// starts the display server, and the first copy meets cold caches.
void WarmUp() {
    EngineOnce("tree");
    WindowOnce("tree");
}

} // namespace

BENCHMARK(BM_EngineFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairs);
BENCHMARK(BM_WindowFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairs);
BENCHMARK(BM_EngineTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairs);
BENCHMARK(BM_WindowTree)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kPairs);

int main(int argc, char** argv) {
    if (QuickRun()) {
        gFileBytes = int64(64) << 20;
        gTreeFolders = 10;
    }
    benchmark::Initialize(&argc, argv);
    MakeData();
    sync();
    WarmUp();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The total times give the ratio; the ratios of the pairs, each run
    // next to its baseline, give its spread.
    auto print = [&](const char* what, const char* kind, const char* ours, const char* baseline) {
        const double base = reporter.times[baseline];
        if (base <= 0)
            return;
        const Pairs& pairs = PairsOf(kind);
        std::vector<double> ratios;
        for (size_t i = 0; i < pairs.engine.size(); ++i)
            ratios.push_back(pairs.window[i] / pairs.engine[i]);
        std::sort(ratios.begin(), ratios.end());
        printf("%s: the copy window takes %.3fx the time of the copy thread alone (pairs "
               "%.3fx to %.3fx, median %.3fx; target <= 1.05x)\n",
               what, reporter.times[ours] / base, ratios.front(), ratios.back(),
               ratios[ratios.size() / 2]);
    };
    const std::string big = "one " + std::to_string(gFileBytes >> 20) + " MiB file";
    const std::string tree = std::to_string(gTreeFolders * gFilesPerFolder) + " small files";
    print(big.c_str(), "big", "BM_WindowFile/iterations:10/manual_time",
          "BM_EngineFile/iterations:10/manual_time");
    print(tree.c_str(), "tree", "BM_WindowTree/iterations:10/manual_time",
          "BM_EngineTree/iterations:10/manual_time");
    Remove(gRoot);
    benchmark::Shutdown();
    return 0;
}

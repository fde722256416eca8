// The "File Copy..." window against the copy thread it drives, on the trees
// of the copy benchmark (one large file, a tree of small files): the window
// decodes every report and moves its bars, the baseline drops the reports.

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

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using namespace copy_trees;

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

void Engine(benchmark::State& state, const char* what) {
    const std::string into = gRoot + "/engine";
    for (auto _ : state) {
        state.PauseTiming();
        entry_ref folderRef;
        BMessage drop = Drop(gRoot + "/" + what, into, &folderRef);
        KEncapsuledEntry folder(&folderRef);
        KActionRecursiveCopy copy(nullptr);
        if (copy.SetTo(&drop, folder.Entry()) != B_OK)
            Fail("SetTo");
        state.ResumeTiming();
        if (copy.Run() != B_OK)
            Fail("Run");
        copy.WaitFor();
        state.PauseTiming();
        if (copy.CountFailed() != 0)
            Fail("copy");
        Remove(into);
        state.ResumeTiming();
    }
}

void Window(benchmark::State& state, const char* what) {
    const std::string into = gRoot + "/window";
    for (auto _ : state) {
        state.PauseTiming();
        entry_ref folderRef;
        BMessage drop = Drop(gRoot + "/" + what, into, &folderRef);
        KEncapsuledEntry folder(&folderRef);
        auto* window = new KMultipleCopy(); // deletes itself when it quits
        const BMessenger messenger(window);
        state.ResumeTiming();
        if (window->Run(drop, folder.Entry()) != B_OK)
            Fail("Run");
        while (messenger.IsValid())
            snooze(500);
        state.PauseTiming();
        Remove(into);
        state.ResumeTiming();
    }
}

void BM_EngineFile(benchmark::State& state) {
    Engine(state, "big");
}
void BM_WindowFile(benchmark::State& state) {
    Window(state, "big");
}
void BM_EngineTree(benchmark::State& state) {
    Engine(state, "tree");
}
void BM_WindowTree(benchmark::State& state) {
    Window(state, "tree");
}

} // namespace

BENCHMARK(BM_EngineFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WindowFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EngineTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WindowTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
    if (QuickRun()) {
        gFileBytes = int64(64) << 20;
        gTreeFolders = 10;
    }
    benchmark::Initialize(&argc, argv);
    MakeData();
    sync();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* baseline) {
        const double base = reporter.times[baseline];
        return base > 0 ? reporter.times[ours] / base : 0.0;
    };
    printf("one %lld MiB file: the copy window takes %.3fx the time of the copy thread alone "
           "(target <= 1.05x)\n",
           static_cast<long long>(gFileBytes >> 20),
           ratio("BM_WindowFile/iterations:3/real_time", "BM_EngineFile/iterations:3/real_time"));
    printf("%d small files: the copy window takes %.3fx the time of the copy thread alone "
           "(target <= 1.05x)\n",
           gTreeFolders * gFilesPerFolder,
           ratio("BM_WindowTree/iterations:3/real_time", "BM_EngineTree/iterations:3/real_time"));
    Remove(gRoot);
    benchmark::Shutdown();
    return 0;
}

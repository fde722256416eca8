// The copy engine, local to local, against /bin/cp in the same run: one
// large file (throughput at least 0.8x that of `cp`), and a tree of 10,000
// small files with one attribute each (at least 0.5x `cp -a`). The data lives
// under $TMPDIR and is removed at the end. CORVANE_BENCH_QUICK=1 shrinks the
// sizes for a quick run (64 MiB, 1,000 files).

#include "BenchSupport.h"
#include "CopyTrees.h"

#include <Entry.h>
#include <EntryRef.h>
#include <Errors.h>
#include <KActionRecursiveCopy.h>
#include <KEncapsuledEntry.h>
#include <KFeedBack.h>
#include <KThread.h>
#include <Message.h>
#include <Node.h>
#include <TypeConstants.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Times each kind of copy twice, once by a spawned cp process and once by a KActionRecursiveCopy
// thread, both reading the same source data under gRoot. Each benchmark deletes its copy with the
// clock paused before the next iteration, so every run writes to a fresh target. The main function
// sizes and makes the data before any benchmark runs, then looks up the collected times by
// benchmark name to print the ratios. A copy that fails ends the program, so no ratio rests on
// partial work.
extern char** environ;

namespace {

using namespace copy_trees;

// /bin/cp, started without a shell.
void RunCp(std::vector<std::string> arguments) {
    // The pointers go into the strings of arguments, so "cp" is inserted before they are
    // collected: a later insert could move the strings and leave them dangling.
    std::vector<char*> argv;
    arguments.insert(arguments.begin(), "cp");
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, "/bin/cp", nullptr, nullptr, argv.data(), environ) != 0)
        Fail("posix_spawn");
    int status = 0;
    // The exit status means something only after a normal exit, so WIFEXITED is tested first; a cp
    // killed by a signal counts as failed too.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "cp failed\n");
        exit(1);
    }
}

// A copy thread started and waited for, the way a progress window runs one.
void RunEngine(KActionRecursiveCopy& copy) {
    if (copy.Run() != B_OK) {
        fprintf(stderr, "copy did not start\n");
        exit(1);
    }
    // The failure count is read only once the thread has ended, and the caller's copy object, a
    // local, must outlive the thread.
    copy.WaitFor();
    if (copy.CountFailed() != 0) {
        fprintf(stderr, "copy failed on %d files\n", static_cast<int>(copy.CountFailed()));
        exit(1);
    }
}

void BM_CpFile(benchmark::State& state) {
    const std::string target = gRoot + "/big-cp";
    for (auto _ : state) {
        RunCp({gRoot + "/big", target});
        // Remove also calls sync, which can take long; the pause keeps both out of the measured
        // time.
        state.PauseTiming();
        Remove(target);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * gFileBytes);
}

void BM_EngineFile(benchmark::State& state) {
    entry_ref source;
    entry_ref target;
    get_ref_for_path((gRoot + "/big").c_str(), &source);
    get_ref_for_path((gRoot + "/big-engine").c_str(), &target);
    for (auto _ : state) {
        KActionRecursiveCopy copy(nullptr);
        if (copy.SetTo(&source, &target) != B_OK)
            Fail("SetTo");
        RunEngine(copy);
        state.PauseTiming();
        Remove(gRoot + "/big-engine");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * gFileBytes);
}

void BM_CpTree(benchmark::State& state) {
    for (auto _ : state) {
        // The target must not exist yet: cp would otherwise put the tree inside it, as
        // tree-cp/tree.
        RunCp({"-a", gRoot + "/tree", gRoot + "/tree-cp"});
        state.PauseTiming();
        Remove(gRoot + "/tree-cp");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * gTreeFolders * gFilesPerFolder);
}

void BM_EngineTree(benchmark::State& state) {
    const std::string into = gRoot + "/tree-engine";
    for (auto _ : state) {
        state.PauseTiming();
        // The drop needs an existing folder to land in, so it is made anew each time, untimed, and
        // removed with the copy.
        std::filesystem::create_directory(into);
        entry_ref tree;
        entry_ref folderRef;
        get_ref_for_path((gRoot + "/tree").c_str(), &tree);
        get_ref_for_path(into.c_str(), &folderRef);
        BMessage drop(B_SIMPLE_DATA);
        drop.AddRef("refs", &tree);
        KEncapsuledEntry folder(&folderRef);
        KActionRecursiveCopy copy(nullptr);
        if (copy.SetTo(&drop, folder.Entry()) != B_OK)
            Fail("SetTo");
        state.ResumeTiming();
        RunEngine(copy);
        state.PauseTiming();
        Remove(into);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * gTreeFolders * gFilesPerFolder);
}

} // namespace

// Real time is used because the work happens in a child process or another thread, which this
// thread's CPU time would miss. The fixed count becomes part of the reported name, so changing it
// means changing the "/iterations:3/real_time" lookups in main.
BENCHMARK(BM_CpFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EngineFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CpTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EngineTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
    // Throughput is the inverse of time, so the baseline is divided by ours: 2000 ms for cp and
    // 2500 ms for the engine give 0.80x. A benchmark that was filtered out has no time, and a
    // missing engine time gives 0.
    auto ratio = [&](const char* ours, const char* baseline) {
        const double mine = reporter.times[ours];
        return mine > 0 ? reporter.times[baseline] / mine : 0.0;
    };
    printf("one %lld MiB file: engine throughput %.2fx that of cp (target >= 0.80x)\n",
           static_cast<long long>(gFileBytes >> 20),
           ratio("BM_EngineFile/iterations:3/real_time", "BM_CpFile/iterations:3/real_time"));
    printf("%d small files with an attribute: engine throughput %.2fx that of cp -a (target >= "
           "0.50x)\n",
           gTreeFolders * gFilesPerFolder,
           ratio("BM_EngineTree/iterations:3/real_time", "BM_CpTree/iterations:3/real_time"));
    Remove(gRoot);
    benchmark::Shutdown();
    return 0;
}

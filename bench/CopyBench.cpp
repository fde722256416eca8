// The copy engine, local to local, against /bin/cp in the same run: one
// large file (throughput at least 0.8x that of `cp`), and a tree of 10,000
// small files with one attribute each (at least 0.5x `cp -a`). The data lives
// under $TMPDIR and is removed at the end. CORVANE_BENCH_QUICK=1 shrinks the
// sizes for a quick run (64 MiB, 1,000 files).

#include "BenchSupport.h"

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

// Measures /bin/cp and KActionRecursiveCopy over the same source data and prints how their
// throughputs compare. The sizes are settled before MakeData builds the sources, and the
// benchmarks run after it because they find their sources through gRoot. Each iteration makes one
// copy and removes it with the clock paused, so the next starts without an old target. A failure
// in building, spawning or copying ends the process, so no ratio is printed from a partial copy.
extern char** environ;

namespace {

std::string gRoot;
// 1 << 30 bytes is 1 GiB; main lowers it before any data is written. It should stay a multiple of
// MakeData's 1 MiB block, as the file is written in whole blocks.
int64 gFileBytes = int64(1) << 30;
int gTreeFolders = 100;
int gFilesPerFolder = 100;

// Unset, empty or starting with '0' means a full run, so "0" and "01" both leave the sizes alone
// while "1" or "yes" shrinks them.
bool QuickRun() {
    const char* quick = getenv("CORVANE_BENCH_QUICK");
    return quick != nullptr && quick[0] != '\0' && quick[0] != '0';
}

void Fail(const char* what) {
    perror(what);
    exit(1);
}

void MakeData() {
    std::string pattern = scratch_pattern("corvane-copybench");
    // mkdtemp writes the final name into the buffer it is given, so the pattern has to be a
    // writable string and is only worth keeping in gRoot afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        Fail("mkdtemp");
    gRoot = pattern;

    const std::string file = gRoot + "/big";
    const int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        Fail("open");
    std::vector<char> block(1 << 20);
    // The narrowing keeps the low eight bits: index 2 gives 269, stored as 13. The bytes repeat
    // every 256 positions.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 131 + 7);
    // Writes 1,024 blocks for 1 GiB, or 64 in a quick run. A short write counts as a failure, so
    // the file has exactly gFileBytes bytes when the loop ends.
    for (int64 done = 0; done < gFileBytes; done += static_cast<int64>(block.size()))
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            Fail("write");
    close(fd);

    const std::string tree = gRoot + "/tree";
    std::filesystem::create_directory(tree);
    const std::string text(900, 't');
    char name[64];
    for (int folder = 0; folder < gTreeFolders; ++folder) {
        snprintf(name, sizeof(name), "/folder-%03d", folder);
        const std::string sub = tree + name;
        std::filesystem::create_directory(sub);
        for (int i = 0; i < gFilesPerFolder; ++i) {
            snprintf(name, sizeof(name), "/file-%04d.txt", i);
            const std::string path = sub + name;
            const int out = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
            if (out < 0 ||
                write(out, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
                Fail("write");
            close(out);
            BNode node(path.c_str());
            // The length of 6 takes in the terminating null of "bench". WriteAttr answers the
            // number of bytes written, so any other result means the attribute was not stored
            // whole.
            if (node.WriteAttr("META:keywords", B_STRING_TYPE, 0, "bench", 6) != 6)
                Fail("attribute");
        }
    }
}

// Removes a copy and lets the disk settle, so that no run pays for the
// write-back of the one before.
void Remove(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    sync();
}

// /bin/cp, started without a shell.
void RunCp(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    // Goes in before the pointers are collected: inserting can move the strings, which would leave
    // argv pointing at their old places.
    arguments.insert(arguments.begin(), "cp");
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, "/bin/cp", nullptr, nullptr, argv.data(), environ) != 0)
        Fail("posix_spawn");
    int status = 0;
    // The exit code is only meaningful after a normal exit, so a cp ended by a signal is caught by
    // WIFEXITED first.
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
    copy.WaitFor();
    // Read only after WaitFor, when the copy thread has ended and the count can no longer change.
    if (copy.CountFailed() != 0) {
        fprintf(stderr, "copy failed on %d files\n", static_cast<int>(copy.CountFailed()));
        exit(1);
    }
}

void BM_CpFile(benchmark::State& state) {
    const std::string target = gRoot + "/big-cp";
    for (auto _ : state) {
        RunCp({gRoot + "/big", target});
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
    // The target does not exist yet; the ref names where the copy will go, and so serves every
    // iteration although the file is removed after each.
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
        // The tree is dropped into a folder that must already be there, whereas cp -a creates
        // tree-cp itself. Making it is kept out of the measured time.
        std::filesystem::create_directory(into);
        entry_ref tree;
        entry_ref folderRef;
        get_ref_for_path((gRoot + "/tree").c_str(), &tree);
        get_ref_for_path(into.c_str(), &folderRef);
        BMessage drop(B_SIMPLE_DATA);
        drop.AddRef("refs", &tree);
        // Declared before the copy, so it is destroyed after it and the entry handed to SetTo
        // stays alive throughout the run.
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

// Real time is needed because the work happens in a child process or another thread, whose CPU
// time the benchmark thread does not show. The fixed iterations and the real time both add to the
// reported name, which the lookups in main must match.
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
    // Flushes the new sources to disk, so that the first benchmark does not share the disk with
    // their write-back.
    sync();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Throughput is the inverse of time, so the baseline goes on top: 1,000 ms for cp and 1,250 ms
    // for the engine give 0.80. A time of zero gives 0.0 instead of a division by zero.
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

// The "Move Files..." window within one file system, where a move is a
// rename: a folder of 100,000 files against an empty folder (the window must
// not walk what it moves), and a drop of 10,000 files against a drop of
// 1,000 (each entry costs the same however many come with it). Everything
// moves between two folders of one scratch folder, to and fro.
// CORVANE_BENCH_QUICK=1 shrinks the folder to 10,000 files.

#include "BenchSupport.h"

#include <Entry.h>
#include <EntryRef.h>
#include <KEncapsuledEntry.h>
#include <KMultipleMove.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string gRoot;
int gFolderFiles = 100000;

void Fail(const char* what) {
    perror(what);
    exit(1);
}

void MakeFiles(const std::string& folder, const char* stem, int count) {
    std::filesystem::create_directories(folder);
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        Fail("open");
    char name[64];
    for (int i = 0; i < count; ++i) {
        snprintf(name, sizeof(name), "%s-%06d.txt", stem, i);
        const int fd = openat(dir, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            Fail("openat");
        close(fd);
    }
    close(dir);
}

// One side of a to-and-fro move: "a" and "b" under gRoot/<name>; what is
// in one moves to the other.
struct Shuttle {
    std::string a;
    std::string b;
    bool inA = true;
    const std::string& From() const { return inA ? a : b; }
    const std::string& To() const { return inA ? b : a; }
};

Shuttle MakeShuttle(const char* name) {
    Shuttle shuttle{gRoot + "/" + name + "/a", gRoot + "/" + name + "/b"};
    std::filesystem::create_directories(shuttle.a);
    std::filesystem::create_directories(shuttle.b);
    return shuttle;
}

// Moves the drop into the shuttle's other folder through the window and
// waits until it has closed.
void MoveThrough(benchmark::State& state, Shuttle& shuttle, BMessage& drop) {
    entry_ref folderRef;
    get_ref_for_path(shuttle.To().c_str(), &folderRef);
    KEncapsuledEntry folder(&folderRef);
    auto* window = new KMultipleMove(); // deletes itself when it quits
    const BMessenger messenger(window);
    state.ResumeTiming();
    if (window->Run(drop, folder.Entry()) != B_OK)
        Fail("Run");
    while (messenger.IsValid())
        snooze(200);
    state.PauseTiming();
    shuttle.inA = !shuttle.inA;
}

// A drop of every entry of the shuttle's current folder.
BMessage DropAll(const Shuttle& shuttle) {
    BMessage drop(B_SIMPLE_DATA);
    for (const auto& entry : std::filesystem::directory_iterator(shuttle.From())) {
        entry_ref ref;
        if (get_ref_for_path(entry.path().c_str(), &ref) != B_OK)
            Fail("get_ref_for_path");
        drop.AddRef("refs", &ref);
    }
    return drop;
}

void MoveFolders(benchmark::State& state, Shuttle& shuttle) {
    for (auto _ : state) {
        state.PauseTiming();
        BMessage drop = DropAll(shuttle);
        MoveThrough(state, shuttle, drop);
        state.ResumeTiming();
    }
}

void BM_MoveEmptyFolder(benchmark::State& state) {
    static Shuttle shuttle = [] {
        Shuttle made = MakeShuttle("empty");
        std::filesystem::create_directory(made.a + "/folder");
        return made;
    }();
    MoveFolders(state, shuttle);
}

void BM_MoveFullFolder(benchmark::State& state) {
    static Shuttle shuttle = [] {
        Shuttle made = MakeShuttle("full");
        MakeFiles(made.a + "/folder", "entry", gFolderFiles);
        return made;
    }();
    MoveFolders(state, shuttle);
}

void MoveFiles(benchmark::State& state, int count) {
    Shuttle shuttle = MakeShuttle(count == 1000 ? "files-1000" : "files-10000");
    MakeFiles(shuttle.a, "file", count);
    MoveFolders(state, shuttle);
    state.SetItemsProcessed(state.iterations() * count);
}

// One untimed move first: the first window of the run also starts the
// display server and loads what every window shares.
void WarmUp() {
    Shuttle shuttle = MakeShuttle("warm-up");
    std::filesystem::create_directory(shuttle.a + "/folder");
    BMessage drop = DropAll(shuttle);
    entry_ref folderRef;
    get_ref_for_path(shuttle.To().c_str(), &folderRef);
    KEncapsuledEntry folder(&folderRef);
    auto* window = new KMultipleMove();
    const BMessenger messenger(window);
    if (window->Run(drop, folder.Entry()) != B_OK)
        Fail("Run");
    while (messenger.IsValid())
        snooze(200);
}

void BM_MoveFiles1000(benchmark::State& state) {
    MoveFiles(state, 1000);
}
void BM_MoveFiles10000(benchmark::State& state) {
    MoveFiles(state, 10000);
}

} // namespace

BENCHMARK(BM_MoveEmptyFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_MoveFullFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_MoveFiles1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);
BENCHMARK(BM_MoveFiles10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

int main(int argc, char** argv) {
    const char* quick = getenv("CORVANE_BENCH_QUICK");
    if (quick != nullptr && quick[0] != '\0' && quick[0] != '0')
        gFolderFiles = 10000;
    benchmark::Initialize(&argc, argv);
    std::string pattern = scratch_pattern("corvane-movebench");
    if (mkdtemp(pattern.data()) == nullptr)
        Fail("mkdtemp");
    gRoot = pattern;
    WarmUp();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* baseline) {
        const double base = reporter.times[baseline];
        return base > 0 ? reporter.times[ours] / base : 0.0;
    };
    printf("a folder of %d files: the move window takes %.2fx the time of moving an empty "
           "folder (target <= 1.2x)\n",
           gFolderFiles,
           ratio("BM_MoveFullFolder/iterations:20/real_time",
                 "BM_MoveEmptyFolder/iterations:20/real_time"));
    printf("10,000 dropped files take %.2fx the time of 1,000 (target <= 12x)\n",
           ratio("BM_MoveFiles10000/iterations:6/real_time",
                 "BM_MoveFiles1000/iterations:6/real_time"));
    std::error_code error;
    std::filesystem::remove_all(gRoot, error);
    benchmark::Shutdown();
    return 0;
}

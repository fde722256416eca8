// Opening a 100,000-entry folder in the browser window on the headless
// screen, built as the application builds it (switchable pane, header, list
// in its scroll view, status strip, shown), from SetDirectory until the last
// batch is merged and the window has drawn, against `ls -l` of the same
// folder to /dev/null (a child process started without a shell) in the same
// run. Prints three ratios: the open against ls -l (target <= 1.5x), 100k
// rows against 10k rows (n log n: target <= 13x) and the memory per row (RSS
// growth; target <= 1.5 KiB). Every open starts in a new window (the old one
// and its rows are deleted with the clock stopped: leaving a folder is not
// opening one), and each figure is the median of five runs, since a shared
// machine's file system times vary from run to run.

#include "BenchSupport.h"

#include <KMainTeam.h>

#include <Entry.h>
#include <EntryRef.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Window.h>

#include <MyWindow.h>

#include "BrowserProbe.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kLarge = 100000;
constexpr int kSmall = 10000;

std::string gLarge;
std::string gSmall;

// The browser window as the application opens it: its switchable pane with
// the list pane (header, list in its scroll view, status strip), shown on
// the headless screen. A new one is made for every open.
MyWindow* gWindow = nullptr; // owned by its own thread once shown

void FreshWindow() {
    if (gWindow != nullptr && gWindow->Lock()) {
        const thread_id thread = gWindow->Thread();
        gWindow->Quit();
        status_t ignored;
        wait_for_thread(thread, &ignored);
    }
    gWindow = new MyWindow("bench", nullptr);
    gWindow->Show();
    bench_probe::Settle(gWindow);
}

// Opens folder in the window and waits until its rows are merged and
// drawn; the number of rows, or -1.
int32 OpenAndWait(const std::string& folder) {
    BEntry entry(folder.c_str());
    if (!gWindow->Lock())
        return -1;
    const status_t status = gWindow->SetDirectory(&entry, false, true);
    gWindow->Unlock();
    if (status != B_OK)
        return -1;
    for (;;) {
        const int32 rows = bench_probe::LandedRows(gWindow);
        if (rows == -2)
            return -1;
        if (rows >= 0) {
            bench_probe::Settle(gWindow);
            return rows;
        }
        snooze(500);
    }
}

long ResidentBytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = fopen("/proc/self/statm", "r")) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

void BM_LsL(benchmark::State& state) {
    for (auto _ : state) {
        if (!run_ls_l(gLarge)) {
            state.SkipWithError("ls could not be started");
            break;
        }
    }
}

void Open(benchmark::State& state, const std::string& folder, int expected) {
    for (auto _ : state) {
        state.PauseTiming();
        FreshWindow();
        state.ResumeTiming();
        if (OpenAndWait(folder) != expected) {
            state.SkipWithError("the list did not show the folder");
            break;
        }
    }
}

void BM_Open100k(benchmark::State& state) {
    Open(state, gLarge, kLarge);
}

void BM_Open10k(benchmark::State& state) {
    Open(state, gSmall, kSmall);
}

} // namespace

BENCHMARK(BM_Open10k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Open100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_LsL)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

int main(int argc, char** argv) {
    setenv("CORVANE_DISPLAY", "headless", 0);
    // The window reads and writes the settings of a home of its own.
    std::string home = scratch_pattern("corvane-openbench-home");
    if (mkdtemp(home.data()) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    setenv("HOME", home.c_str(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(variable, (home + "/" + variable).c_str(), 1);
    benchmark::Initialize(&argc, argv);
    gLarge = make_entry_folder("corvane-openbench-large", kLarge);
    gSmall = make_entry_folder("corvane-openbench-small", kSmall);
    // The listing first waits half the double-click interval (so that the
    // second click of a double-click lands first); that fixed pause is not
    // listing work and is left out, as the listing job's own bench does.
    set_click_speed(1);

    // Memory per row: the resident growth of the first open of the large
    // folder, before any row memory is there to be reused.
    FreshWindow();
    const long before = ResidentBytes();
    const int32 rows = OpenAndWait(gLarge);
    const long after = ResidentBytes();

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ls = reporter.MedianOf("BM_LsL");
    const double small = reporter.MedianOf("BM_Open10k");
    const double large = reporter.MedianOf("BM_Open100k");
    if (ls > 0)
        printf("opening 100,000 entries ratio: %.2fx ls -l (target <= 1.5x)\n", large / ls);
    if (small > 0)
        printf("100,000 against 10,000 entries ratio: %.2fx (target <= 13x)\n", large / small);
    if (rows > 0)
        printf("memory per row: %.0f bytes (target <= 1536)\n",
               static_cast<double>(after - before) / rows);

    if (gWindow->Lock())
        gWindow->Quit();
    KMainTeam::Stop(true);
    std::error_code ignored;
    std::filesystem::remove_all(gLarge, ignored);
    std::filesystem::remove_all(gSmall, ignored);
    std::filesystem::remove_all(home, ignored);
    return 0;
}

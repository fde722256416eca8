// A burst of 20,000 creations in a folder shown in the browser window on the
// headless screen (built as the application builds it), against opening a
// fresh window on the same folder once it holds them, in the same run.
//
// The burst: a helper thread makes the files with plain open/close as fast
// as it can while the window shows the empty folder. The window has settled
// once it shows every row, its count says so and it is idle (no listing, no
// rows or notices waiting). What is timed is how long it takes to settle
// after the last file is made, when a fresh listing could start: the
// baseline is a new window opened on the full folder, from SetDirectory
// until its listing is merged and drawn. Prints that against the baseline
// (target <= 2x), and the time from the first creation for comparison; each
// figure is the median of five runs, each burst in a folder of its own.

#include "BenchSupport.h"

#include <KMainTeam.h>

#include <Entry.h>
#include <OS.h>
#include <Window.h>

#include <MyWindow.h>
#include <PaneInfoView.h>

#include "BrowserProbe.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kBurst = 20000;

// The window of the run, remade for every burst and every open.
MyWindow* gWindow = nullptr; // owned by its own thread once shown
// The folder the last burst filled: the baseline opens it.
std::string gFilled;
std::vector<std::string> gFolders;
// Per burst, in ms: the creations alone, and from the first creation until
// the window settled.
std::vector<double> gCreations;
std::vector<double> gTotals;

double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void CloseWindow() {
    if (gWindow != nullptr && gWindow->Lock()) {
        const thread_id thread = gWindow->Thread();
        gWindow->Quit();
        status_t ignored;
        wait_for_thread(thread, &ignored);
    }
    gWindow = nullptr;
}

void FreshWindow() {
    CloseWindow();
    gWindow = new MyWindow("bench", nullptr);
    gWindow->Show();
    bench_probe::Settle(gWindow);
}

// The rows in the list now, or -1.
int32 ShownRows() {
    if (!gWindow->Lock())
        return -1;
    KOutlineEntryListView* list = bench_probe::ListOf(gWindow);
    const int32 rows = list != nullptr ? list->FullListCountItems() : -1;
    gWindow->Unlock();
    return rows;
}

// The rows shown once the pane is idle and its count agrees; -1 while not,
// -2 when the window is gone.
int32 IdleRows() {
    const int32 rows = bench_probe::LandedRows(gWindow);
    if (rows < 0)
        return rows;
    if (!gWindow->Lock())
        return -2;
    KOutlineEntryListView* list = bench_probe::ListOf(gWindow);
    const bool agrees = list != nullptr && list->CountPendingNotices() == 0 &&
                        list->PaneInfoView()->Contents() == rows;
    gWindow->Unlock();
    return agrees ? rows : -1;
}

// Waits until the window shows `expected` rows and is idle; false when the
// window went, or after two minutes without.
bool WaitForRows(int32 expected) {
    const bigtime_t deadline = system_time() + 120000000;
    for (;;) {
        const int32 rows = IdleRows();
        if (rows == -2 || system_time() > deadline) {
            fprintf(stderr, "waited for %d rows, %d shown\n", expected, ShownRows());
            return false;
        }
        if (rows == expected) {
            bench_probe::Settle(gWindow);
            if (IdleRows() == expected)
                return true;
        }
        snooze(500);
    }
}

// Shows folder in the window and waits until it is listed.
bool Show(const std::string& folder, int32 expected) {
    BEntry entry(folder.c_str());
    if (!gWindow->Lock())
        return false;
    const status_t status = gWindow->SetDirectory(&entry, false, true);
    gWindow->Unlock();
    return status == B_OK && WaitForRows(expected);
}

// Makes count files in folder with plain open/close, as fast as it can.
void MakeFiles(const std::string& folder, int count) {
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    char name[32];
    for (int i = 0; i < count; ++i) {
        snprintf(name, sizeof(name), "burst-%06d.txt", i);
        const int fd = openat(dir, name, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            close(fd);
    }
    close(dir);
}

void BM_Burst(benchmark::State& state) {
    for (auto _ : state) {
        FreshWindow();
        std::string folder = make_entry_folder("corvane-burstbench", 0);
        gFolders.push_back(folder);
        if (!Show(folder, 0)) {
            state.SkipWithError("the window did not show the empty folder");
            break;
        }
        const bigtime_t start = system_time();
        std::atomic<bigtime_t> made{0};
        std::thread maker([&] {
            MakeFiles(folder, kBurst);
            made = system_time();
        });
        const bool shown = WaitForRows(kBurst);
        const bigtime_t settled = system_time();
        maker.join();
        if (!shown) {
            state.SkipWithError("the window did not show the burst");
            break;
        }
        state.SetIterationTime(std::max<bigtime_t>(settled - made, 0) / 1e6);
        gCreations.push_back((made - start) / 1e3);
        gTotals.push_back((settled - start) / 1e3);
        gFilled = folder;
    }
}

void BM_OpenFilled(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        FreshWindow();
        state.ResumeTiming();
        if (gFilled.empty() || !Show(gFilled, kBurst)) {
            state.SkipWithError("the list did not show the folder");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_Burst)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_OpenFilled)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);

int main(int argc, char** argv) {
    setenv("CORVANE_DISPLAY", "headless", 0);
    // The window reads and writes the settings of a home of its own.
    std::string home = scratch_pattern("corvane-burstbench-home");
    if (mkdtemp(home.data()) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    setenv("HOME", home.c_str(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        setenv(variable, (home + "/" + variable).c_str(), 1);
    benchmark::Initialize(&argc, argv);
    // The listing first waits half the double-click interval; that fixed
    // pause is not listing work and is left out, as the open bench does.
    set_click_speed(1);

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double burst = reporter.MedianOf("BM_Burst");
    const double open = reporter.MedianOf("BM_OpenFilled");
    printf("creations alone: %.0f ms; from the first creation until settled: %.0f ms (%.2fx "
           "opening afresh)\n",
           Median(gCreations), Median(gTotals), open > 0 ? Median(gTotals) / open : 0.0);
    if (open > 0)
        printf("20,000 creations in a shown folder settled after the last one ratio: %.2fx "
               "opening it afresh (target <= 2x)\n",
               burst / open);

    CloseWindow();
    KMainTeam::Stop(true);
    std::error_code ignored;
    for (const std::string& folder : gFolders)
        std::filesystem::remove_all(folder, ignored);
    std::filesystem::remove_all(home, ignored);
    return 0;
}

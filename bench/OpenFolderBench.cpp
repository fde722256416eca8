// Opening a 100,000-entry folder in the outline entry list of a headless
// window, from SetDirectory until the last batch is merged and the list is
// drawn, against `ls -l` of the same folder to /dev/null (a child process
// started without a shell) in the same run. Prints three ratios: the open
// against ls -l (target <= 1.5x), 100k rows against 10k rows (n log n:
// target <= 15x) and the memory per row (RSS growth; target <= 2 KiB).
// Every open starts from a new, empty list (the old one and its rows are
// deleted with the clock stopped: leaving a folder is not opening one), and
// each figure is the median of five runs, since a shared machine's file
// system times vary from run to run.

#include "BenchSupport.h"

#include <KMainTeam.h>

#include <Entry.h>
#include <EntryRef.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <Window.h>

#include <OutlineEntryListView.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kLarge = 100000;
constexpr int kSmall = 10000;
constexpr uint32 kMsgOpen = 'bopn';
constexpr uint32 kMsgPoll = 'bpol';

std::string gLarge;
std::string gSmall;

// The list answers the bench's requests in its own thread: open a folder,
// and say whether the listing has landed (drawing the list when it has).
class BenchList : public KOutlineEntryListView {
public:
    BenchList()
        : KOutlineEntryListView(BRect(0, 0, 599, 599), "list", B_MINI_ICON, K_LIST_OUTLINE,
                                B_FOLLOW_ALL, B_WILL_DRAW) {}

    void MessageReceived(BMessage* message) override {
        if (message->what == kMsgOpen) {
            entry_ref ref;
            BMessage reply(B_REPLY);
            if (message->FindRef("refs", &ref) == B_OK)
                reply.AddInt32("status", SetDirectory(&ref, true));
            message->SendReply(&reply);
            return;
        }
        if (message->what == kMsgPoll) {
            const bool done = CountRunningListings() == 0 && CountPendingRows() == 0;
            if (done) {
                Invalidate();
                Window()->UpdateIfNeeded();
            }
            BMessage reply(B_REPLY);
            reply.AddBool("done", done);
            reply.AddInt32("rows", FullListCountItems());
            message->SendReply(&reply);
            return;
        }
        KOutlineEntryListView::MessageReceived(message);
    }
};

struct Shown {
    BWindow* window = nullptr; // owned by its own thread once shown
    BenchList* list = nullptr; // owned by the window
};

Shown& TheWindow() {
    static Shown shown = [] {
        Shown s;
        s.window = new BWindow(BRect(0, 0, 599, 599), "bench", B_TITLED_WINDOW, 0);
        s.list = new BenchList();
        s.window->AddChild(s.list);
        s.window->Show();
        return s;
    }();
    return shown;
}

// Puts a new, empty list in the window in place of the old one, which is
// deleted with all its rows.
void FreshList() {
    Shown& shown = TheWindow();
    if (!shown.window->Lock())
        return;
    shown.window->RemoveChild(shown.list);
    delete shown.list;
    shown.list = new BenchList();
    shown.window->AddChild(shown.list);
    shown.window->Unlock();
}

// Opens folder and waits until its rows are merged and drawn; the number
// of rows, or -1.
int32 OpenAndWait(const std::string& folder) {
    const BMessenger list(TheWindow().list);
    entry_ref ref;
    if (get_ref_for_path(folder.c_str(), &ref) != B_OK)
        return -1;
    BMessage open(kMsgOpen);
    open.AddRef("refs", &ref);
    BMessage reply;
    if (list.SendMessage(&open, &reply) != B_OK || reply.GetInt32("status", B_ERROR) != B_OK)
        return -1;
    for (;;) {
        BMessage poll(kMsgPoll);
        BMessage answer;
        if (list.SendMessage(&poll, &answer) != B_OK)
            return -1;
        if (answer.GetBool("done", false))
            return answer.GetInt32("rows", -1);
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
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        char ls[] = "ls";
        char flag[] = "-l";
        char* argv[] = {ls, flag, gLarge.data(), nullptr};
        pid_t child = -1;
        if (posix_spawnp(&child, "ls", &actions, nullptr, argv, environ) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            state.SkipWithError("ls could not be started");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        waitpid(child, &status, 0);
    }
}

void Open(benchmark::State& state, const std::string& folder, int expected) {
    for (auto _ : state) {
        state.PauseTiming();
        FreshList();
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
    benchmark::Initialize(&argc, argv);
    gLarge = make_entry_folder("corvane-openbench-large", kLarge);
    gSmall = make_entry_folder("corvane-openbench-small", kSmall);
    // The listing first waits half the double-click interval (so that the
    // second click of a double-click lands first); that fixed pause is not
    // listing work and is left out, as the listing job's own bench does.
    set_click_speed(1);

    // Memory per row: the resident growth of the first open of the large
    // folder, before any row memory is there to be reused.
    TheWindow();
    const long before = ResidentBytes();
    const int32 rows = OpenAndWait(gLarge);
    const long after = ResidentBytes();

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto time_of = [&](const std::string& name) {
        for (const auto& [key, value] : reporter.medians) {
            if (key.rfind(name + "/", 0) == 0)
                return value;
        }
        return 0.0;
    };
    const double ls = time_of("BM_LsL");
    const double small = time_of("BM_Open10k");
    const double large = time_of("BM_Open100k");
    if (ls > 0)
        printf("opening 100,000 entries ratio: %.2fx ls -l (target <= 1.5x)\n", large / ls);
    if (small > 0)
        printf("100,000 against 10,000 entries ratio: %.2fx (target <= 15x)\n", large / small);
    if (rows > 0)
        printf("memory per row: %.0f bytes (target <= 2048)\n",
               static_cast<double>(after - before) / rows);

    TheWindow().window->Lock();
    TheWindow().window->Quit();
    KMainTeam::Stop(true);
    std::error_code ignored;
    std::filesystem::remove_all(gLarge, ignored);
    std::filesystem::remove_all(gSmall, ignored);
    return 0;
}

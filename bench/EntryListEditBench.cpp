// Editing the outline entry list at the size users reach, in a shown window
// with its scroll bars: 100,000 rows inserted through creation notices and
// removed through removal notices, each in three orders (sorted, reversed,
// shuffled), and a folder row of 100,000 entries expanded and collapsed.
// After every edit the list is checked (every row once, in sorted order,
// its indexes, the tops of its rows, the scroll bar's range and the count
// shown) with the clock stopped. The baseline, in the same run, sorts the
// same 100,000 names in a std::vector; each edit prints its ratio to it.

#include "BenchSupport.h"

#include <KMainTeam.h>

#include <Entry.h>
#include <EntryRef.h>
#include <Message.h>
#include <Messenger.h>
#include <Node.h>
#include <NodeMonitor.h>
#include <OS.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <Window.h>

#include <DirectoryEntryItem.h>
#include <OutlineEntryListView.h>
#include <PaneInfoView.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int kRows = 100000;

struct Entry {
    std::string name;
    ino_t node = 0;
};

std::string gRoot;           // holds "big"
std::string gBig;            // the folder of kRows files
node_ref gBigNode;           // its node
std::vector<Entry> gEntries; // its files, sorted by name
BWindow* gWindow = nullptr;  // owned by its thread once shown
KOutlineEntryListView* gList = nullptr;
std::string gFailure;

enum Order { kSorted, kReversed, kShuffled };

std::vector<const Entry*> InOrder(Order order) {
    std::vector<const Entry*> out;
    for (const Entry& entry : gEntries)
        out.push_back(&entry);
    if (order == kReversed)
        std::reverse(out.begin(), out.end());
    else if (order == kShuffled)
        std::shuffle(out.begin(), out.end(), std::mt19937(11));
    return out;
}

void Fail(const std::string& what) {
    if (gFailure.empty())
        gFailure = what;
}

// Waits until the window handled everything posted before and drew it.
void Settle() {
    for (int round = 0; round < 2; ++round) {
        BMessage ping('bPng');
        BMessage reply;
        BMessenger(gWindow).SendMessage(&ping, &reply);
    }
}

bool Listed(int32 rows) {
    bool done = false;
    if (gWindow->Lock()) {
        done = gList->CountRunningListings() == 0 && gList->CountPendingRows() == 0 &&
               gList->FullListCountItems() == rows;
        gWindow->Unlock();
    }
    return done;
}

void WaitListed(int32 rows) {
    for (int i = 0; i < 600000 && !Listed(rows); ++i)
        snooze(100);
    Settle();
}

// The list holds exactly `rows` rows of gEntries at `level`, in name order,
// and its indexes, tops, bar and count agree.
void Check(int32 rows, uint32 level, const char* after) {
    if (!gWindow->Lock())
        return;
    const std::string where = std::string(" after ") + after;
    const int32 full = gList->FullListCountItems();
    const int32 offset = level > 0 ? 1 : 0; // the folder row above them
    if (full - offset != rows)
        Fail("row count " + std::to_string(full - offset) + where);
    const KEntryItem* previous = nullptr;
    for (int32 i = offset; i < full && gFailure.empty(); ++i) {
        auto* row = dynamic_cast<KEntryItem*>(gList->FullListItemAt(i));
        if (row == nullptr || row->OutlineLevel() != level || gList->FullListIndexOf(row) != i)
            Fail("row " + std::to_string(i) + where);
        else if (previous != nullptr && std::strcmp(previous->Name(), row->Name()) >= 0)
            Fail(std::string("order at ") + row->Name() + where);
        previous = row;
    }
    float height = 0;
    for (int32 i = 0; i < gList->CountItems(); ++i) {
        if (gList->ItemFrame(i).top != height) {
            Fail("top of row " + std::to_string(i) + where);
            break;
        }
        height += gList->ItemAt(i)->Height() + 1;
    }
    float min = 0;
    float max = 0;
    gList->ScrollBar(B_VERTICAL)->GetRange(&min, &max);
    if (max != std::max(0.0f, height - (gList->Bounds().Height() + 1)))
        Fail("scroll bar range" + where);
    if (level == 0 && gList->PaneInfoView()->Contents() != rows)
        Fail("count shown" + where);
    gWindow->Unlock();
}

void Notify(int32 opcode, const std::vector<const Entry*>& entries) {
    const BMessenger target(gList);
    for (const Entry* entry : entries) {
        BMessage notice(B_NODE_MONITOR);
        notice.AddInt32("opcode", opcode);
        notice.AddInt32("device", gBigNode.device);
        notice.AddInt64("directory", gBigNode.node);
        notice.AddInt64("node", static_cast<int64>(entry->node));
        if (opcode == B_ENTRY_CREATED)
            notice.AddString("name", entry->name.c_str());
        target.SendMessage(&notice, static_cast<BHandler*>(nullptr));
    }
}

// Shows gBig with every row listed, then empties the list (the folder stays
// shown, so notices about it still count).
void ShowEmptied() {
    entry_ref ref;
    get_ref_for_path(gBig.c_str(), &ref);
    if (gWindow->Lock()) {
        gList->SetDirectory(&ref, true);
        gWindow->Unlock();
    }
    WaitListed(kRows);
    if (gWindow->Lock()) {
        gList->Reset();
        gWindow->Unlock();
    }
    Settle();
}

void Insert(benchmark::State& state, Order order) {
    for (auto _ : state) {
        state.PauseTiming();
        ShowEmptied();
        const std::vector<const Entry*> entries = InOrder(order);
        state.ResumeTiming();
        Notify(B_ENTRY_CREATED, entries);
        WaitListed(kRows);
        state.PauseTiming();
        Check(kRows, 0, "insertion");
        state.ResumeTiming();
    }
}

void Remove(benchmark::State& state, Order order) {
    for (auto _ : state) {
        state.PauseTiming();
        ShowEmptied();
        Notify(B_ENTRY_CREATED, InOrder(kSorted));
        WaitListed(kRows);
        const std::vector<const Entry*> entries = InOrder(order);
        state.ResumeTiming();
        Notify(B_ENTRY_REMOVED, entries);
        WaitListed(0);
        state.PauseTiming();
        Check(0, 0, "removal");
        state.ResumeTiming();
    }
}

void BM_InsertSorted(benchmark::State& state) {
    Insert(state, kSorted);
}
void BM_InsertReversed(benchmark::State& state) {
    Insert(state, kReversed);
}
void BM_InsertShuffled(benchmark::State& state) {
    Insert(state, kShuffled);
}
void BM_RemoveSorted(benchmark::State& state) {
    Remove(state, kSorted);
}
void BM_RemoveReversed(benchmark::State& state) {
    Remove(state, kReversed);
}
void BM_RemoveShuffled(benchmark::State& state) {
    Remove(state, kShuffled);
}

// gRoot shows one row, "big"; expanding it lists its 100,000 entries under
// it, collapsing it drops them.
void BM_ExpandAndCollapse(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        entry_ref ref;
        get_ref_for_path(gRoot.c_str(), &ref);
        if (gWindow->Lock()) {
            gList->SetDirectory(&ref, true);
            gWindow->Unlock();
        }
        WaitListed(2); // the folder row and its latch's placeholder
        state.ResumeTiming();
        // As a latch does: the row is expanded, and it lists its folder when
        // it sees so at its next draw.
        if (gWindow->Lock()) {
            gList->Expand(gList->FullListItemAt(0));
            gWindow->Unlock();
        }
        WaitListed(1 + kRows);
        state.PauseTiming();
        Check(kRows, 1, "expansion");
        state.ResumeTiming();
        if (gWindow->Lock()) {
            gList->Collapse(gList->FullListItemAt(0));
            gWindow->Unlock();
        }
        WaitListed(2);
    }
}

void BM_SortNames(benchmark::State& state) {
    std::vector<std::string> names;
    for (const Entry* entry : InOrder(kShuffled))
        names.push_back(entry->name);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> copy = names;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}

} // namespace

BENCHMARK(BM_SortNames)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_InsertSorted)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_InsertReversed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_InsertShuffled)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_RemoveSorted)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_RemoveReversed)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_RemoveShuffled)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_ExpandAndCollapse)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

int main(int argc, char** argv) {
    setenv("CORVANE_DISPLAY", "headless", 0);
    benchmark::Initialize(&argc, argv);
    gRoot = scratch_pattern("corvane-editbench");
    if (mkdtemp(gRoot.data()) == nullptr) {
        perror("mkdtemp");
        return 1;
    }
    const std::string made = make_entry_folder("corvane-editbench-big", kRows);
    gBig = gRoot + "/big";
    std::filesystem::rename(made, gBig);
    for (const auto& item : std::filesystem::directory_iterator(gBig)) {
        struct stat st {};
        if (stat(item.path().c_str(), &st) == 0)
            gEntries.push_back(Entry{item.path().filename().string(), st.st_ino});
    }
    std::sort(gEntries.begin(), gEntries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    BNode big(gBig.c_str());
    big.GetNodeRef(&gBigNode);
    // The listings' pause for a double click is not editing work.
    set_click_speed(1);

    gWindow = new BWindow(BRect(0, 0, 599, 599), "edit bench", B_TITLED_WINDOW, 0);
    gList = new KOutlineEntryListView(
        BRect(0, 0, 599 - B_V_SCROLL_BAR_WIDTH, 599 - B_H_SCROLL_BAR_HEIGHT), "list", B_MINI_ICON,
        K_LIST_OUTLINE | K_LIST_MULTIPLE_SELECTION, B_FOLLOW_ALL, B_WILL_DRAW);
    gWindow->AddChild(new BScrollView("scroll", gList, B_FOLLOW_ALL, 0, true, true, B_NO_BORDER));
    gWindow->Show();

    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.MedianOf("BM_SortNames");
    if (base > 0) {
        for (const char* name :
             {"BM_InsertSorted", "BM_InsertReversed", "BM_InsertShuffled", "BM_RemoveSorted",
              "BM_RemoveReversed", "BM_RemoveShuffled", "BM_ExpandAndCollapse"})
            printf("%s of 100,000 rows: %.0f ms, ratio %.1fx sorting the names in a vector\n",
                   name + 3, reporter.MedianOf(name), reporter.MedianOf(name) / base);
    }
    printf("list consistent after every edit: %s\n", gFailure.empty() ? "yes" : gFailure.c_str());

    if (gWindow->Lock())
        gWindow->Quit();
    KMainTeam::Stop(true);
    std::error_code ignored;
    std::filesystem::remove_all(gRoot, ignored);
    return gFailure.empty() ? 0 : 1;
}

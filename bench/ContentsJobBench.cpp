// Listing a 100,000-entry local folder with KContentsJob into a looper
// consumer, from the end of the job's initial wait to K_FEED_DONE, against a
// plain readdir loop over the same folder; prints the ratios (target: at most
// 2x for batches of 10, as the list panes use).

#include "BenchSupport.h"

#include <KActualEntry.h>
#include <KContentsJob.h>
#include <KMainTeam.h>

#include <AppDefs.h>
#include <Entry.h>
#include <EntryRef.h>
#include <Errors.h>
#include <Looper.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <OS.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

constexpr int kEntries = 100000;
std::string gFolder;

// The trivial row of the bench: one per child.
struct BenchRow {
    int32 index;
};

// The view: takes every batch, frees its rows, and tells the bench when the
// listing ended.
class BenchConsumer : public BLooper {
public:
    BenchConsumer() : BLooper("bench consumer") {}

    void MessageReceived(BMessage* message) override {
        if (message->what == K_FEED_ITEMS) {
            void* item = nullptr;
            for (int32 i = 0; message->FindPointer("items", i, &item) == B_OK; i++) {
                fRows++;
                delete static_cast<BenchRow*>(item);
            }
            if (message->IsSourceWaiting()) {
                BMessage reply(B_REPLY);
                message->SendReply(&reply);
            }
        } else if (message->what == K_FEED_DONE) {
            std::lock_guard<std::mutex> lock(fLock);
            fDoneAt = system_time();
            fCondition.notify_all();
        }
    }

    // Waits for K_FEED_DONE; answers its time and the rows received.
    bigtime_t WaitDone(int64* rows) {
        std::unique_lock<std::mutex> lock(fLock);
        fCondition.wait(lock, [this] { return fDoneAt != 0; });
        const bigtime_t at = fDoneAt;
        fDoneAt = 0;
        *rows = fRows.exchange(0);
        return at;
    }

private:
    std::mutex fLock;
    std::condition_variable fCondition;
    bigtime_t fDoneAt = 0;
    std::atomic<int64> fRows{0};
};

std::atomic<bigtime_t> gListingStart{0};

class BenchJob : public KContentsJob {
public:
    BenchJob(const BMessenger& target, KPureEntry* folder, int32 batchSize)
        : KContentsJob(target, nullptr, folder, batchSize) {}

    // Explore asks before the first child: the end of the job's wait.
    bool Continue() override {
        if (!fStarted) {
            fStarted = true;
            gListingStart.store(system_time());
        }
        return KContentsJob::Continue();
    }
    void* MakeItem(entry_ref*, KPureEntry*) override { return new BenchRow{fIndex++}; }
    void FreeItem(void* item) override { delete static_cast<BenchRow*>(item); }

private:
    int32 fIndex = 0;
    bool fStarted = false;
};

void BM_ReaddirLoop(benchmark::State& state) {
    for (auto _ : state) {
        const int64 count = count_entries(gFolder.c_str());
        if (count != kEntries)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}
BENCHMARK(BM_ReaddirLoop)->Unit(benchmark::kMillisecond);

void BM_ContentsJob(benchmark::State& state) {
    auto* consumer = new BenchConsumer;
    consumer->Run();
    BMessenger target(consumer);
    entry_ref ref;
    if (get_ref_for_path(gFolder.c_str(), &ref) != B_OK) {
        state.SkipWithError("no folder");
        return;
    }
    for (auto _ : state) {
        if (KMainTeam::AssignJob(new BenchJob(target, new KActualEntry(&ref),
                                              static_cast<int32>(state.range(0)))) != 0) {
            state.SkipWithError("job refused");
            break;
        }
        int64 rows = 0;
        const bigtime_t end = consumer->WaitDone(&rows);
        state.SetIterationTime((end - gListingStart.load()) / 1e6);
        if (rows != kEntries)
            state.SkipWithError("wrong count");
        stop_watching(target);
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
    if (consumer->Lock())
        consumer->Quit();
}
// 10 is the list panes' batch and the target; 100 shows what the synchronous
// round trip per full batch costs.
BENCHMARK(BM_ContentsJob)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    gFolder = make_entry_folder("corvane-contentsbench", kEntries);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double base = reporter.times["BM_ReaddirLoop"];
    if (base > 0) {
        for (const char* batch : {"10", "100"}) {
            const std::string name = std::string("BM_ContentsJob/") + batch + "/manual_time";
            printf("KContentsJob listing (batches of %s) vs readdir ratio: %.2fx (target <= 2x)\n",
                   batch, reporter.times[name] / base);
        }
    }
    std::filesystem::remove_all(gFolder);
    return 0;
}

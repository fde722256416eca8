// Helpers for the listing tests: a looper that plays the view of a listing
// job (it takes current batches, refuses stale ones and records everything
// with a deadline, so a broken job fails a test instead of hanging it), a
// job that makes one counted row per child, and scratch folders.
#pragma once

#include <KContentsJob.h>

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace listing_test {

// How long a test waits for a message or an event before it fails.
constexpr bigtime_t kWaitTimeout = 5000000;

// One row made by the test job; the count of live rows shows leaks.
struct Row {
    explicit Row(std::string rowName);
    ~Row();
    std::string name;
    static std::atomic<int32> live;
};

// What the view saw of one K_FEED_ITEMS batch.
struct Batch {
    int32 momentum = -1;
    bool synchronous = false;
    bool accepted = false;
    std::vector<std::string> names;
};

// The view: a running looper that keeps the rows of the batches of its
// current generation and answers older ones with K_FEED_STOP.
class FeedConsumer : public BLooper {
public:
    FeedConsumer();
    ~FeedConsumer() override;

    void MessageReceived(BMessage* message) override;

    void SetGeneration(int32 generation) { fGeneration.store(generation); }
    // The next message that is not a batch (K_FEED_DONE, B_NODE_MONITOR),
    // or NULL after the timeout.
    std::unique_ptr<BMessage> NextOther(bigtime_t timeout = kWaitTimeout);
    // Waits for the next message whose what is `what`, dropping others.
    std::unique_ptr<BMessage> WaitFor(uint32 what, bigtime_t timeout = kWaitTimeout);
    std::vector<Batch> Batches() const;
    // Names of all rows kept, in arrival order.
    std::vector<std::string> KeptNames() const;

    // Runs on the looper thread for each batch before it is answered.
    std::function<void(const BMessage*)> onBatch;

private:
    mutable std::mutex fLock;
    std::condition_variable fCondition;
    std::deque<std::unique_ptr<BMessage>> fOthers;
    std::vector<Batch> fBatches;
    std::vector<std::unique_ptr<Row>> fKept;
    std::atomic<int32> fGeneration{0};
    BMessenger fSelf;
};

// Starts a FeedConsumer and quits it when the guard goes.
class ConsumerGuard {
public:
    ConsumerGuard();
    ~ConsumerGuard();
    FeedConsumer* operator->() const { return fConsumer; }
    FeedConsumer* Get() const { return fConsumer; }
    // Quits the looper now (the guard then does nothing).
    void Quit();

private:
    FeedConsumer* fConsumer; // owned by its thread once running; quit by the guard
};

// Set when a job is destroyed, so a test can wait for the end of its run.
class JobEnd {
public:
    void Signal();
    bool Wait(bigtime_t timeout = kWaitTimeout);

private:
    std::mutex fLock;
    std::condition_variable fCondition;
    bool fEnded = false;
};

// A job making one Row per child; `keep` (when set) leaves children out.
class RowJob : public KContentsJob {
public:
    RowJob(const BMessenger& target, int32 momentum, KPureEntry* folder, int32 batchSize,
           std::shared_ptr<JobEnd> end);
    ~RowJob() override;

    void* MakeItem(entry_ref* ref, KPureEntry* entry) override;
    void FreeItem(void* item) override;

    std::function<bool(const char* name)> keep;

private:
    std::shared_ptr<JobEnd> fEnd;
};

// A fresh folder under the test's temporary folder.
std::string make_folder(const std::string& name);
// Creates `count` empty files named f000, f001, ... in folder.
void make_files(const std::string& folder, int32 count);
void touch(const std::string& path);

} // namespace listing_test

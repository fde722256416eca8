/*
 * Plays the receiving end of a listing job and records what it saw for the test thread to check.
 * MakeItem allocates each Row, the job sends it as a raw pointer in a batch, and MessageReceived
 * wraps it in an owner again. Rows of batches that were never handled are reclaimed through
 * KBatchLedger when the looper is destroyed. The looper thread writes the records and the test
 * thread reads them, so both go through fLock.
 */
#include "ListingFixture.h"

#include <gtest/gtest.h>

#include <AppDefs.h>
#include <KBatchLedger.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace listing_test {

std::atomic<int32> Row::live{0};

Row::Row(std::string rowName) : name(std::move(rowName)) {
    live.fetch_add(1);
}

Row::~Row() {
    live.fetch_sub(1);
}

FeedConsumer::FeedConsumer() : BLooper("feed consumer"), fSelf(this) {}

FeedConsumer::~FeedConsumer() {
    // As a view does: batches on their way die unread with the looper.
    for (void* row : KBatchLedger::DropFor(fSelf))
        delete static_cast<Row*>(row);
}

void FeedConsumer::MessageReceived(BMessage* message) {
    if (message->what != K_FEED_ITEMS) {
        {
            std::lock_guard<std::mutex> lock(fLock);
            fOthers.push_back(std::make_unique<BMessage>(*message));
        }
        fCondition.notify_all();
        return;
    }
    // Without a successful Take the row pointers are left untouched and no reply is sent.
    if (!KBatchLedger::Take(message))
        return;
    Batch batch;
    message->FindInt32("momentum", &batch.momentum);
    batch.synchronous = message->IsSourceWaiting();
    // The generation is read once, so storing and answering agree even if onBatch changes it.
    // Momentum 1 against generation 2 is refused.
    batch.accepted = batch.momentum == fGeneration.load();
    if (onBatch)
        onBatch(message);
    std::vector<std::unique_ptr<Row>> rows;
    void* item = nullptr;
    for (int32 i = 0; message->FindPointer("items", i, &item) == B_OK; i++) {
        rows.emplace_back(static_cast<Row*>(item));
        batch.names.push_back(rows.back()->name);
    }
    {
        // Recorded before the reply goes out, so a job that has its answer finds the batch already
        // in Batches().
        std::lock_guard<std::mutex> lock(fLock);
        fBatches.push_back(batch);
        // A refused batch's rows are deleted here, as a view does.
        if (batch.accepted) {
            for (auto& row : rows)
                fKept.push_back(std::move(row));
        }
    }
    fCondition.notify_all();
    if (message->IsSourceWaiting()) {
        BMessage reply(batch.accepted ? uint32(B_REPLY) : uint32(K_FEED_STOP));
        message->SendReply(&reply);
    }
}

std::unique_ptr<BMessage> FeedConsumer::NextOther(bigtime_t timeout) {
    std::unique_lock<std::mutex> lock(fLock);
    if (!fCondition.wait_for(lock, std::chrono::microseconds(timeout),
                             [this] { return !fOthers.empty(); }))
        return nullptr;
    std::unique_ptr<BMessage> message = std::move(fOthers.front());
    fOthers.pop_front();
    return message;
}

std::unique_ptr<BMessage> FeedConsumer::WaitFor(uint32 what, bigtime_t timeout) {
    // One deadline covers every dropped message: if an unrelated one arrives 3 s into a 5 s
    // timeout, the next wait gets only 2 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return nullptr;
        std::unique_ptr<BMessage> message = NextOther(left.count());
        if (!message || message->what == what)
            return message;
    }
}

std::vector<Batch> FeedConsumer::Batches() const {
    std::lock_guard<std::mutex> lock(fLock);
    return fBatches;
}

std::vector<std::string> FeedConsumer::KeptNames() const {
    std::lock_guard<std::mutex> lock(fLock);
    std::vector<std::string> names;
    for (const auto& row : fKept)
        names.push_back(row->name);
    return names;
}

ConsumerGuard::ConsumerGuard() : fConsumer(new FeedConsumer) {
    fConsumer->Run();
}

ConsumerGuard::~ConsumerGuard() {
    Quit();
}

void ConsumerGuard::Quit() {
    if (fConsumer == nullptr)
        return;
    // BLooper::Quit needs the looper locked and deletes it, so the pointer is cleared afterwards
    // and a second call returns early.
    if (fConsumer->Lock())
        fConsumer->Quit();
    fConsumer = nullptr;
}

void JobEnd::Signal() {
    {
        // Setting the flag under the lock keeps a waiter from missing it between its check and its
        // sleep. It is never reset, so a later Wait returns at once.
        std::lock_guard<std::mutex> lock(fLock);
        fEnded = true;
    }
    fCondition.notify_all();
}

bool JobEnd::Wait(bigtime_t timeout) {
    std::unique_lock<std::mutex> lock(fLock);
    return fCondition.wait_for(lock, std::chrono::microseconds(timeout), [this] { return fEnded; });
}

namespace {

BMessage make_template(int32 momentum) {
    BMessage message(K_FEED_ITEMS);
    message.AddInt32("momentum", momentum);
    return message;
}

} // namespace

RowJob::RowJob(const BMessenger& target, int32 momentum, KPureEntry* folder, int32 batchSize,
               std::shared_ptr<JobEnd> end)
    : KContentsJob(target, std::make_unique<BMessage>(make_template(momentum)).get(), folder,
                   batchSize),
      fEnd(std::move(end)) {}

RowJob::~RowJob() {
    if (fEnd)
        fEnd->Signal();
}

void* RowJob::MakeItem(entry_ref* ref, KPureEntry*) {
    const char* name = ref != nullptr && ref->name != nullptr ? ref->name : "";
    // A null item leaves the child out, and no Row is counted for it.
    if (keep && !keep(name))
        return nullptr;
    return new Row(name);
}

void RowJob::FreeItem(void* item) {
    delete static_cast<Row*>(item);
}

std::string make_folder(const std::string& name) {
    // The serial keeps folders of one run apart, such as stale-0 and stale-1. It restarts at 0 in
    // each process, so leftovers under the same name are removed first.
    static std::atomic<int32> serial{0};
    std::filesystem::path path = std::filesystem::path(::testing::TempDir()) /
                                 (name + "-" + std::to_string(serial.fetch_add(1)));
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path.string();
}

void make_files(const std::string& folder, int32 count) {
    for (int32 i = 0; i < count; i++) {
        char name[32];
        std::snprintf(name, sizeof(name), "f%03d", static_cast<int>(i));
        touch(folder + "/" + name);
    }
}

void touch(const std::string& path) {
    std::ofstream file(path);
}

} // namespace listing_test

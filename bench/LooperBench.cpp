// Message throughput between two loopers, against a plain mutex and
// condition-variable queue carrying the same payload (what + int32) between
// two threads. Prints the ratio of the two times.

#include <Looper.h>
#include <Message.h>
#include <Messenger.h>

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <queue>
#include <semaphore>
#include <thread>

namespace {

// The bench thread resets the receiver and posts one message to the sender, whose thread sends the
// numbered messages. The receiver's thread adds them up and releases a semaphore at the last one,
// which wakes the bench thread. The baseline moves the same numbers through a locked queue to a
// consumer thread. Both benchmarks take their own times and keep the best in two globals, which
// main divides after the runs.
constexpr int32 kMessages = 1000000;

// The best run of each: the machine's other load only ever adds time.
double sLooperSeconds = 0;
// Zero means that no run has been timed yet; main prints the ratio only when both values are
// positive.
double sBaselineSeconds = 0;

// A stored 0 counts as unset, so the first time is always taken: 0.90, 0.85 and 0.87 seconds leave
// 0.85.
void keep_best(double* best, double seconds) {
    if (*best == 0 || seconds < *best)
        *best = seconds;
}

class Receiver : public BLooper {
public:
    Receiver() : BLooper("receiver") {}
    void MessageReceived(BMessage* message) override {
        int32 value = 0;
        if (message->what != 'data' || message->FindInt32("i", &value) != B_OK) {
            BLooper::MessageReceived(message);
            return;
        }
        // The values 0 to 999,999 add up to 499,999,500,000, far beyond an int32, hence the 64-bit
        // sum.
        fSum += value;
        // The test for equality releases the semaphore once per Expect. A binary semaphore holds
        // at most one release, so each must be acquired before the next round ends.
        if (++fCount == fExpected)
            fDone.release();
    }
    // Call this with the looper locked: the counters are otherwise changed by MessageReceived,
    // which runs under that lock. It must also come before the sender is started, or early
    // messages would be lost from the count.
    void Expect(int32 count) {
        fCount = 0;
        fSum = 0;
        fExpected = count;
    }
    std::binary_semaphore fDone{0};
    int64 fSum = 0;

private:
    int32 fCount = 0;
    int32 fExpected = 0;
};

class Sender : public BLooper {
public:
    explicit Sender(BMessenger target) : BLooper("sender"), fTarget(target) {}
    void MessageReceived(BMessage* message) override {
        if (message->what != 'go!') {
            BLooper::MessageReceived(message);
            return;
        }
        for (int32 i = 0; i < kMessages; ++i) {
            BMessage data('data');
            data.AddInt32("i", i);
            fTarget.SendMessage(&data);
        }
    }

private:
    BMessenger fTarget;
};

void BM_LooperToLooper(benchmark::State& state) {
    auto* receiver = new Receiver;
    receiver->Run();
    auto* sender = new Sender(BMessenger(receiver));
    sender->Run();
    for (auto _ : state) {
        receiver->Lock();
        receiver->Expect(kMessages);
        receiver->Unlock();
        // The clock covers the whole trip, from the starting post to the last message handled, but
        // not the reset above. system_time counts microseconds, so 1e6 turns the difference into
        // seconds.
        const bigtime_t start = system_time();
        sender->PostMessage('go!');
        receiver->fDone.acquire();
        const double seconds = double(system_time() - start) / 1e6;
        keep_best(&sLooperSeconds, seconds);
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
    // Quit needs the looper locked and deletes it, so neither pointer may be used afterwards. The
    // sender goes first because it holds the messenger to the receiver.
    sender->Lock();
    sender->Quit();
    receiver->Lock();
    receiver->Quit();
}
// Manual time makes the library report the seconds passed to SetIterationTime. The five iterations
// are the "best of 5" that main prints.
BENCHMARK(BM_LooperToLooper)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

struct Item {
    uint32 what;
    int32 value;
};

void BM_MutexQueueBaseline(benchmark::State& state) {
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable condition;
        std::queue<Item> queue;
        int64 sum = 0;
        const bigtime_t start = system_time();
        std::thread consumer([&] {
            for (int32 received = 0; received < kMessages; ++received) {
                std::unique_lock<std::mutex> lock(mutex);
                // The predicate is tested before sleeping and after each wakeup, so a notification
                // sent before the wait began is not missed and a spurious wakeup does not pop an
                // empty queue.
                condition.wait(lock, [&] { return !queue.empty(); });
                const Item item = queue.front();
                queue.pop();
                // The lock is dropped before the sum so the producer can push meanwhile. Only this
                // thread touches sum until it is joined.
                lock.unlock();
                if (item.what == 'data')
                    sum += item.value;
            }
        });
        for (int32 i = 0; i < kMessages; ++i) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                queue.push(Item{'data', i});
            }
            // Notifying outside the lock's scope lets the woken consumer take the mutex without
            // first waiting for this thread to let go.
            condition.notify_one();
        }
        // Waits until every item is consumed and makes the final sum visible here, so the time
        // includes draining the queue.
        consumer.join();
        benchmark::DoNotOptimize(sum);
        const double seconds = double(system_time() - start) / 1e6;
        keep_best(&sBaselineSeconds, seconds);
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_MutexQueueBaseline)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (sBaselineSeconds > 0 && sLooperSeconds > 0)
        std::printf("best of 5: looper %.0f ms, mutex queue %.0f ms, ratio %.2f (target <= 3)\n",
                    sLooperSeconds * 1e3, sBaselineSeconds * 1e3,
                    sLooperSeconds / sBaselineSeconds);
    return 0;
}

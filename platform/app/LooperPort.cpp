// The message queue of one looper.

#include "LooperPort.h"

#include <private/kernel/ThreadWait.h>

#include "MessageInternals.h"
#include "SpinWait.h"

#include <sched.h>

namespace BPrivate {

namespace {

// How long the looper looks again before it sleeps (see Receive): pause
// instructions, no system call.
constexpr bigtime_t kSpinTime = 50;
constexpr int kClockEvery = 16;

} // namespace

class LooperPort::SpinGuard {
public:
    explicit SpinGuard(std::atomic<bool>& spin) : fSpin(spin) {
        for (int round = 0; fSpin.exchange(true, std::memory_order_acquire);) {
            while (fSpin.load(std::memory_order_relaxed)) {
                // The holder may have been preempted: give way after a while.
                if (++round < 64)
                    cpu_relax();
                else
                    sched_yield();
            }
        }
    }
    ~SpinGuard() { fSpin.store(false, std::memory_order_release); }

    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    std::atomic<bool>& fSpin;
};

LooperPort::LooperPort(int32 capacity) : fCapacity(capacity > 0 ? capacity : 1) {}

LooperPort::~LooperPort() = default;

int32 LooperPort::Pending() const {
    return fQueued.load() + fBatchTaken.load() - fBatchDone.load();
}

status_t LooperPort::Push(BMessage& message, bigtime_t timeout) {
    return PushWith(timeout, [&message](Batch& queue) { queue.push_back(std::move(message)); });
}

status_t LooperPort::PushCopy(const BMessage& source, const SendInfo& info, bigtime_t timeout) {
    // The copy is made in its queue slot: no second move and destruction.
    return PushWith(timeout, [&](Batch& queue) {
        BMessage& slot = queue.emplace_back(source);
        MessageInternals::SetTarget(&slot, info.target);
        if (info.replyTo != nullptr)
            MessageInternals::SetReplyTo(&slot, *info.replyTo);
        if (info.waiter != nullptr)
            MessageInternals::SetWaiter(&slot, info.waiter);
    });
}

template <typename Fill> status_t LooperPort::PushWith(bigtime_t timeout, Fill fill) {
    const bool fromOwner = find_thread(NULL) == Owner();
    const bigtime_t deadline =
        timeout == B_INFINITE_TIMEOUT || timeout <= 0 ? timeout : system_time() + timeout;
    while (true) {
        bool full = false;
        bool notify = false;
        {
            SpinGuard guard(fSpin);
            if (fClosed.load())
                return B_BAD_PORT_ID;
            // The looper's count is only read when the queue may be full.
            const int32 queued = static_cast<int32>(fQueue.size());
            full = !fromOwner &&
                   queued + fBatchTaken.load(std::memory_order_relaxed) >= fCapacity &&
                   Pending() >= fCapacity;
            if (!full) {
                fill(fQueue);
                fQueued.store(queued + 1, std::memory_order_relaxed);
                // One wake-up per sleep of the looper is enough. The flag is
                // set and cleared under the spin lock, which orders it with
                // the queue: no fence on this path.
                notify = fReceiverWaiting.load(std::memory_order_relaxed);
                if (notify)
                    fReceiverWaiting.store(false, std::memory_order_relaxed);
            }
        }
        if (!full) {
            if (notify) {
                { std::lock_guard<std::mutex> lock(fMutex); }
                fReceiveCondition.notify_one();
            }
            return B_OK;
        }
        if (timeout <= 0)
            return B_WOULD_BLOCK;
        std::unique_lock<std::mutex> lock(fMutex);
        // Registered before the test, so the looper either sees us waiting
        // or we see the room it made.
        fSendersWaiting.fetch_add(1);
        status_t status;
        try {
            status = interruptible_wait(fRoomCondition, lock, deadline, [this] {
                // Cleared before every test, not only the first: a sender
                // woken to find the room taken by others sleeps again and
                // needs the next signal as much as a newcomer does.
                fRoomSignalled.store(false);
                return fClosed.load() || Pending() < fCapacity;
            });
        } catch (...) {
            fSendersWaiting.fetch_sub(1);
            throw;
        }
        fSendersWaiting.fetch_sub(1);
        if (status != B_OK)
            return fClosed.load() ? B_BAD_PORT_ID : status;
    }
}

status_t LooperPort::Receive(Batch& batch) {
    // A sender that keeps up with the looper would otherwise wake it (a
    // system call on each side) for nearly every message: look again for a
    // few microseconds before going to sleep. Looking costs nothing while no
    // one writes the line, and a synchronous sender waits for this look; the
    // clock is read only every few looks.
    const bigtime_t spinEnd = system_time() + (spinning_helps() ? kSpinTime : 0);
    for (int spin = 1;; ++spin) {
        if (fQueued.load(std::memory_order_relaxed) > 0)
            break;
        if (spin % kClockEvery == 0 && system_time() >= spinEnd)
            break;
        cpu_relax();
    }
    while (true) {
        {
            SpinGuard guard(fSpin);
            const bool wake = fWakeRequested.exchange(false);
            if (fClosed.load())
                return B_BAD_PORT_ID;
            if (!fQueue.empty() || wake) {
                batch.swap(fQueue);
                fQueued.store(0, std::memory_order_relaxed);
                fBatchDone.store(0);
                fBatchTaken.store(static_cast<int32>(batch.size()));
                fConsumerDone = 0;
                fConsumerTaken = static_cast<int32>(batch.size());
                break;
            }
            // Found empty under the spin lock: the next sender sees the flag.
            fReceiverWaiting.store(true, std::memory_order_relaxed);
        }
        std::unique_lock<std::mutex> lock(fMutex);
        status_t status = interruptible_wait(fReceiveCondition, lock, B_INFINITE_TIMEOUT, [this] {
            return !fReceiverWaiting.load() || fClosed.load() || fWakeRequested.load();
        });
        if (status != B_OK) {
            lock.unlock();
            SpinGuard guard(fSpin);
            fReceiverWaiting.store(false, std::memory_order_relaxed);
            return status;
        }
    }
    if (fSendersWaiting.load() > 0 && Pending() <= fCapacity / 2)
        SignalRoom();
    return B_OK;
}

void LooperPort::Consumed() {
    const int32 done = ++fConsumerDone;
    fBatchDone.store(done);
    if (fSendersWaiting.load() == 0)
        return;
    // Waiting senders are let in once the queue is down to half (or empty),
    // not at every message: a sender that outruns the looper would otherwise
    // cost a wake-up per message.
    const int32 pending = fQueued.load() + fConsumerTaken - done;
    if (pending > fCapacity / 2 && pending > 0)
        return;
    SignalRoom();
}

void LooperPort::SignalRoom() {
    if (fRoomSignalled.exchange(true))
        return;
    // Taking the mutex orders this with a sender between its test and its wait.
    { std::lock_guard<std::mutex> lock(fMutex); }
    fRoomCondition.notify_all();
}

void LooperPort::Wake() {
    fWakeRequested.store(true);
    { std::lock_guard<std::mutex> lock(fMutex); }
    fReceiveCondition.notify_all();
}

void LooperPort::Close() {
    Batch dropped;
    {
        SpinGuard guard(fSpin);
        fClosed.store(true);
        dropped.swap(fQueue);
        fQueued.store(0);
    }
    { std::lock_guard<std::mutex> lock(fMutex); }
    fReceiveCondition.notify_all();
    fRoomCondition.notify_all();
    // Deleted outside the lock: a waiting sender's B_NO_REPLY goes out here.
    dropped.clear();
}

} // namespace BPrivate

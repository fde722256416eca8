// The message queue of one looper.
//
// Messages are held by value (a move, no allocation per message). The queue
// itself is guarded by a spin lock held only for a push or a swap, so a
// sender and the looper never put each other to sleep over it; the looper
// takes everything queued in one swap and dispatches it without the lock.
// Sleeping (the looper on an empty queue, senders on a full one) uses a
// mutex and condition variables, signalled only when someone sleeps. The
// bound counts messages queued plus those of the looper's current batch not
// yet dispatched; a sender waiting for room is let in once the looper has
// worked the queue down to half. The port outlives its looper (messengers
// hold it) and refuses messages once closed.
#pragma once

#include <Message.h>
#include <Messenger.h>
#include <OS.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace BPrivate {

class ReplySlot;

class LooperPort {
public:
    typedef std::vector<BMessage> Batch;

    explicit LooperPort(int32 capacity);
    ~LooperPort();

    // Queues the message (moved from on success). The looper's own thread
    // never waits for room; others wait up to timeout: B_WOULD_BLOCK (0
    // timeout) or B_TIMED_OUT when full, B_BAD_PORT_ID once closed.
    status_t Push(BMessage& message, bigtime_t timeout);
    // What a sender adds to its copy of a message.
    struct SendInfo {
        int32 target = -1; // handler token; -1 for the preferred handler
        const BMessenger* replyTo = nullptr;
        std::shared_ptr<ReplySlot> waiter;
    };
    // Queues a copy of source with the send's delivery state.
    status_t PushCopy(const BMessage& source, const SendInfo& info, bigtime_t timeout);
    // Waits (killable) until messages are queued, Wake() or Close(), then
    // moves the queued messages into the empty batch. B_OK, or
    // B_BAD_PORT_ID once closed.
    status_t Receive(Batch& batch);
    // One message of the current batch was taken off.
    void Consumed();
    // Makes a waiting Receive return with whatever is queued (maybe nothing).
    void Wake();
    // Refuses further messages and deletes those queued (senders that wait
    // for replies get B_NO_REPLY).
    void Close();

    bool IsClosed() const { return fClosed.load(); }
    bool IsMessageWaiting() const { return fQueued.load() > 0; }
    int32 Capacity() const { return fCapacity; }

    void SetOwner(thread_id thread) { fOwner.store(thread, std::memory_order_release); }
    thread_id Owner() const { return fOwner.load(std::memory_order_acquire); }

private:
    class SpinGuard;

    template <typename Fill> status_t PushWith(bigtime_t timeout, Fill fill);

    // Messages queued plus those of the current batch not yet dispatched.
    int32 Pending() const;
    void SignalRoom();

    const int32 fCapacity;
    std::atomic<thread_id> fOwner{-1};

    // Guards fQueue; held for a push or a swap only.
    alignas(64) std::atomic<bool> fSpin{false};
    Batch fQueue;

    // Sleeping.
    std::mutex fMutex;
    std::condition_variable fReceiveCondition;
    std::condition_variable fRoomCondition;

    // Written by senders (mirror of fQueue.size()), on a line of its own.
    alignas(64) std::atomic<int32> fQueued{0};
    // Rarely written.
    alignas(64) std::atomic<bool> fClosed{false};
    std::atomic<bool> fWakeRequested{false};
    std::atomic<bool> fReceiverWaiting{false};
    std::atomic<int32> fSendersWaiting{0};
    // Set once waiting senders were signalled, until one starts waiting again.
    std::atomic<bool> fRoomSignalled{false};
    std::atomic<int32> fBatchTaken{0};
    // Written by the looper alone: messages of the current batch dispatched.
    alignas(64) std::atomic<int32> fBatchDone{0};
    int32 fConsumerDone = 0;
    int32 fConsumerTaken = 0;
};

} // namespace BPrivate

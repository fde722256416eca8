// Where the reply to a synchronous send arrives.

#include "ReplySlot.h"

#include "SpinWait.h"

#include <private/kernel/ThreadWait.h>

#include <algorithm>

namespace BPrivate {

namespace {

constexpr bigtime_t kSpinTime = 50;
constexpr int kClockEvery = 16;

} // namespace

status_t ReplySlot::Deliver(std::unique_ptr<BMessage> reply) {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fDone)
            return B_DUPLICATE_REPLY;
        fDone = true;
        fReply = std::move(reply);
        fArrived.store(true, std::memory_order_release);
    }
    fCondition.notify_all();
    return B_OK;
}

status_t ReplySlot::Wait(bigtime_t timeout, BMessage* reply) {
    const bigtime_t deadline = timeout == B_INFINITE_TIMEOUT
                                   ? B_INFINITE_TIMEOUT
                                   : system_time() + std::max<bigtime_t>(timeout, 0);
    // A synchronous round trip to a looper on another core usually ends
    // within a few microseconds: spin a little before going to sleep.
    const bigtime_t spinEnd =
        system_time() + (spinning_helps() ? std::min<bigtime_t>(kSpinTime, timeout) : 0);
    for (int spin = 1; !fArrived.load(std::memory_order_acquire); ++spin) {
        if (spin % kClockEvery == 0 && system_time() >= spinEnd)
            break;
        cpu_relax();
    }
    std::unique_lock<std::mutex> lock(fMutex);
    status_t status = interruptible_wait(fCondition, lock, deadline, [this] { return fDone; });
    if (status != B_OK)
        return status;
    if (fReply == nullptr)
        return B_BAD_REPLY;
    std::unique_ptr<BMessage> answer = std::move(fReply);
    lock.unlock();
    // Outside the lock: what *reply held may itself owe someone a reply.
    *reply = std::move(*answer);
    return B_OK;
}

bool ReplySlot::HasReply() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fDone;
}

} // namespace BPrivate

// Where the reply to a synchronous send arrives.

#include "ReplySlot.h"

#include <private/kernel/ThreadWait.h>

namespace BPrivate {

status_t ReplySlot::Deliver(std::unique_ptr<BMessage> reply) {
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fDone)
            return B_DUPLICATE_REPLY;
        fDone = true;
        fReply = std::move(reply);
    }
    fCondition.notify_all();
    return B_OK;
}

status_t ReplySlot::Wait(bigtime_t deadline, std::unique_ptr<BMessage>* reply) {
    std::unique_lock<std::mutex> lock(fMutex);
    status_t status = interruptible_wait(fCondition, lock, deadline, [this] { return fDone; });
    if (status != B_OK)
        return status;
    if (fReply == nullptr)
        return B_BAD_REPLY;
    *reply = std::move(fReply);
    return B_OK;
}

bool ReplySlot::HasReply() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fDone;
}

} // namespace BPrivate

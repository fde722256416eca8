// Where the reply to a synchronous send arrives.
//
// Shared by the waiting sender and the message it sent, so either may go
// first: a sender that timed out leaves, and a late reply lands in a slot
// nobody reads. Only the first reply is taken.
#pragma once

#include <Message.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace BPrivate {

class ReplySlot {
public:
    ReplySlot() = default;
    // B_OK, or B_DUPLICATE_REPLY when a reply arrived already.
    status_t Deliver(std::unique_ptr<BMessage> reply);
    // Waits (killable) for the reply up to timeout (B_INFINITE_TIMEOUT: for
    // ever); B_OK with the reply moved into *reply, or B_TIMED_OUT.
    status_t Wait(bigtime_t timeout, BMessage* reply);
    bool HasReply() const;

private:
    mutable std::mutex fMutex;
    std::condition_variable fCondition;
    std::unique_ptr<BMessage> fReply;
    bool fDone = false;
    // Mirrors fDone for the short spin before a waiter sleeps: most replies
    // come within microseconds, and a sleep and wake-up cost more than that.
    std::atomic<bool> fArrived{false};
};

} // namespace BPrivate

// BMessenger: an address of a looper, or of one handler in a looper.
//
// A messenger names its target by token, never by pointer: the process keeps
// one table of the tokens of live loopers and handlers, so a messenger whose
// looper is gone answers B_BAD_PORT_ID and one whose handler is gone (or left
// the looper) answers B_BAD_HANDLER, instead of touching freed memory. A
// messenger to a looper without a handler reaches the looper's preferred
// handler of the moment of delivery. Only this process takes part: a
// signature reaches be_app when it is be_app's own, nothing else.
#pragma once

#include <OS.h>

#include <memory>

class BHandler;
class BLooper;
class BMessage;

namespace BPrivate {
class LooperPort;
class MessengerInternals;
} // namespace BPrivate

class BMessenger {
public:
    BMessenger();
    BMessenger(const char* signature, team_id team = -1, status_t* result = NULL);
    // Targets handler (in its looper, or in looper when handler is NULL: then
    // the looper's preferred handler). B_MISMATCHED_VALUES when handler is
    // not in looper, B_BAD_HANDLER when the handler is in no looper.
    BMessenger(const BHandler* handler, const BLooper* looper = NULL, status_t* result = NULL);
    BMessenger(const BMessenger& other);
    BMessenger(BMessenger&& other) noexcept;
    ~BMessenger();

    BMessenger& operator=(const BMessenger& other);
    BMessenger& operator=(BMessenger&& other) noexcept;
    bool operator==(const BMessenger& other) const;
    bool operator!=(const BMessenger& other) const { return !(*this == other); }
    bool operator<(const BMessenger& other) const;

    // Target.
    bool IsTargetLocal() const;
    // The target handler (NULL for the preferred handler); *looper gets the
    // looper. The pointers are only safe to use with the looper locked.
    BHandler* Target(BLooper** looper) const;
    bool LockTarget() const;
    status_t LockTargetWithTimeout(bigtime_t timeout) const;
    bool IsValid() const;
    team_id Team() const;
    // Forgets the target.
    void Unset();

    // Sending. The message is copied; replies go to replyTo (be_app when
    // NULL and be_app exists).
    status_t SendMessage(uint32 command, BHandler* replyTo = NULL) const;
    status_t SendMessage(BMessage* message, BHandler* replyTo = NULL,
                         bigtime_t timeout = B_INFINITE_TIMEOUT) const;
    status_t SendMessage(BMessage* message, BMessenger replyTo,
                         bigtime_t timeout = B_INFINITE_TIMEOUT) const;
    // Synchronous: waits for the reply. A target that answers nothing gives a
    // reply of what B_NO_REPLY; a send from the target's own thread answers
    // B_MESSAGE_TO_SELF.
    status_t SendMessage(uint32 command, BMessage* reply) const;
    status_t SendMessage(BMessage* message, BMessage* reply,
                         bigtime_t deliveryTimeout = B_INFINITE_TIMEOUT,
                         bigtime_t replyTimeout = B_INFINITE_TIMEOUT) const;

private:
    friend class BPrivate::MessengerInternals;

    team_id fTeam;
    int32 fLooperToken;  // -1: no target
    int32 fHandlerToken; // -1: the looper's preferred handler
    // The looper's queue, kept so that sending skips the token table; it
    // outlives its looper and refuses messages once the looper is gone.
    std::shared_ptr<BPrivate::LooperPort> fPort;
};

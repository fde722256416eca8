// BMessenger: an address of a looper or of a handler in it, by token.

#include <Messenger.h>

#include <Application.h>
#include <Handler.h>
#include <Looper.h>
#include <Message.h>

#include "HandlerAccess.h"
#include "LooperLock.h"
#include "LooperPort.h"
#include "MessageInternals.h"
#include "ReplySlot.h"
#include "TokenSpace.h"

#include <strings.h>
#include <tuple>

using BPrivate::HandlerAccess;
using BPrivate::MessageInternals;
using BPrivate::TokenSpace;

// Addresses a looper or one of its handlers by token, and sends messages through the looper's
// port. A token of -1 means unset: no looper token is an unset messenger, no handler token means
// only the looper was named. TokenSpace turns tokens back into live objects, so a messenger can
// outlast its target and must be checked at each use. The SendMessage overloads end in SendCopy,
// or in SendAndWait when the caller wants a reply; both test the target before anything is pushed.
BMessenger::BMessenger() : fTeam(-1), fLooperToken(-1), fHandlerToken(-1) {}

BMessenger::BMessenger(const char* signature, team_id team, status_t* result) : BMessenger() {
    status_t status = B_BAD_VALUE;
    if (signature != nullptr) {
        // A negative team means no preference. Another team gives B_BAD_TEAM_ID, and a signature
        // that differs from be_app's in more than case leaves B_BAD_VALUE.
        if (team >= 0 && team != current_team())
            status = B_BAD_TEAM_ID;
        else if (be_app != nullptr && strcasecmp(signature, be_app->Signature()) == 0)
            *this = be_app_messenger;
        status = IsValid() ? B_OK : status;
    }
    if (result != nullptr)
        *result = status;
}

// The handler decides the looper; a looper given along with it is only checked against that. A
// looper alone leaves fHandlerToken at -1.
BMessenger::BMessenger(const BHandler* handler, const BLooper* looper, status_t* result)
    : BMessenger() {
    status_t status = B_OK;
    TokenSpace& tokens = TokenSpace::Default();
    if (handler == nullptr && looper == nullptr) {
        status = B_BAD_VALUE;
    } else if (handler != nullptr) {
        const int32 handlerToken = HandlerAccess::Token(handler);
        const int32 looperToken = tokens.LooperTokenOf(handlerToken);
        // The tests go from no looper, to the wrong looper, to no port. For a handler in looper 5,
        // passing looper 7 gives B_MISMATCHED_VALUES.
        if (looperToken < 0)
            status = B_BAD_HANDLER;
        else if (looper != nullptr && HandlerAccess::Token(looper) != looperToken)
            status = B_MISMATCHED_VALUES;
        else if (!tokens.GetLooper(looperToken, nullptr, &fPort, nullptr))
            status = B_BAD_PORT_ID;
        if (status == B_OK) {
            fLooperToken = looperToken;
            fHandlerToken = handlerToken;
        }
    } else {
        const int32 looperToken = HandlerAccess::Token(looper);
        if (tokens.GetLooper(looperToken, nullptr, &fPort, nullptr))
            fLooperToken = looperToken;
        else
            status = B_BAD_PORT_ID;
    }
    // On failure the port is dropped too, so the messenger equals a default one and CheckSend
    // refuses it.
    if (status == B_OK)
        fTeam = current_team();
    else
        fPort.reset();
    if (result != nullptr)
        *result = status;
}

BMessenger::BMessenger(const BMessenger& other) = default;
BMessenger::BMessenger(BMessenger&& other) noexcept = default;
BMessenger::~BMessenger() = default;
BMessenger& BMessenger::operator=(const BMessenger& other) = default;
BMessenger& BMessenger::operator=(BMessenger&& other) noexcept = default;

// Only the tokens count, not team or port, so messengers made separately for one target are equal,
// and so are two unset ones.
bool BMessenger::operator==(const BMessenger& other) const {
    return fLooperToken == other.fLooperToken && fHandlerToken == other.fHandlerToken;
}

// Orders by looper, then handler: (3, 9) comes before (4, 1). It uses the same fields as ==, so
// the two agree.
bool BMessenger::operator<(const BMessenger& other) const {
    return std::tie(fLooperToken, fHandlerToken) <
           std::tie(other.fLooperToken, other.fHandlerToken);
}

bool BMessenger::IsTargetLocal() const {
    return fLooperToken >= 0;
}

// For a messenger made from a looper alone this returns null but still sets *looper, so a null
// result doesn't by itself mean the target is gone.
BHandler* BMessenger::Target(BLooper** looper) const {
    BLooper* found = nullptr;
    BHandler* handler = nullptr;
    TokenSpace& tokens = TokenSpace::Default();
    if (fLooperToken >= 0 && tokens.GetLooper(fLooperToken, &found, nullptr, nullptr)) {
        if (fHandlerToken >= 0)
            handler = tokens.HandlerIn(fHandlerToken, fLooperToken);
    }
    if (looper != nullptr)
        *looper = found;
    return handler;
}

bool BMessenger::LockTarget() const {
    return LockTargetWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BMessenger::LockTargetWithTimeout(bigtime_t timeout) const {
    // Holding the lock by shared_ptr keeps the lock object in existence during the wait, even if
    // others let go of it meanwhile.
    std::shared_ptr<BPrivate::LooperLock> lock;
    if (fLooperToken < 0 || !TokenSpace::Default().GetLooper(fLooperToken, nullptr, nullptr, &lock))
        return B_BAD_PORT_ID;
    return lock->LockAlive(timeout);
}

bool BMessenger::IsValid() const {
    return fPort != nullptr &&
           TokenSpace::Default().CheckTarget(fLooperToken, fHandlerToken) == B_OK;
}

team_id BMessenger::Team() const {
    return fLooperToken >= 0 ? fTeam : -1;
}

void BMessenger::Unset() {
    *this = BMessenger();
}

status_t BMessenger::SendMessage(uint32 command, BHandler* replyTo) const {
    BMessage message(command);
    return SendMessage(&message, replyTo, B_INFINITE_TIMEOUT);
}

status_t BMessenger::SendMessage(BMessage* message, BHandler* replyTo, bigtime_t timeout) const {
    if (message == nullptr)
        return B_BAD_VALUE;
    BMessenger replyMessenger;
    if (replyTo != nullptr)
        replyMessenger = BMessenger(replyTo);
    return BPrivate::MessengerInternals::SendCopy(
        *this, *message, replyTo != nullptr ? &replyMessenger : nullptr, timeout);
}

// An unset replyTo is passed on as null, the same as giving no reply target.
status_t BMessenger::SendMessage(BMessage* message, BMessenger replyTo, bigtime_t timeout) const {
    if (message == nullptr)
        return B_BAD_VALUE;
    return BPrivate::MessengerInternals::SendCopy(
        *this, *message, replyTo.fLooperToken >= 0 ? &replyTo : nullptr, timeout);
}

status_t BMessenger::SendMessage(uint32 command, BMessage* reply) const {
    BMessage message(command);
    return SendMessage(&message, reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
}

status_t BMessenger::SendMessage(BMessage* message, BMessage* reply, bigtime_t deliveryTimeout,
                                 bigtime_t replyTimeout) const {
    if (message == nullptr || reply == nullptr)
        return B_BAD_VALUE;
    // SendAndWait writes the waiter and the target into the message, so it works on a copy and the
    // caller's message stays as it was.
    BMessage copy(*message);
    return BPrivate::MessengerInternals::SendAndWait(*this, copy, reply, deliveryTimeout,
                                                     replyTimeout);
}

namespace BPrivate {

BMessenger MessengerInternals::Make(team_id team, int32 looperToken, int32 handlerToken) {
    BMessenger messenger;
    if (looperToken < 0)
        return messenger;
    messenger.fTeam = team;
    messenger.fLooperToken = looperToken;
    // All negative handler tokens become -1, so that == treats them as the same target.
    messenger.fHandlerToken = handlerToken < 0 ? -1 : handlerToken;
    TokenSpace::Default().GetLooper(looperToken, nullptr, &messenger.fPort, nullptr);
    return messenger;
}

int32 MessengerInternals::LooperToken(const BMessenger& messenger) {
    return messenger.fLooperToken;
}

int32 MessengerInternals::HandlerToken(const BMessenger& messenger) {
    return messenger.fHandlerToken;
}

// Writes the target into the message itself, unlike SendCopy, which takes a const message and puts
// the target and reply address in a SendInfo.
status_t MessengerInternals::Send(const BMessenger& target, BMessage& message, bigtime_t timeout) {
    status_t status = CheckSend(target);
    if (status != B_OK)
        return status;
    MessageInternals::SetTarget(&message, target.fHandlerToken);
    return target.fPort->Push(message, timeout);
}

status_t MessengerInternals::SendCopy(const BMessenger& target, const BMessage& message,
                                      const BMessenger* replyTo, bigtime_t timeout) {
    status_t status = CheckSend(target);
    if (status != B_OK)
        return status;
    LooperPort::SendInfo info;
    info.target = target.fHandlerToken;
    info.replyTo = replyTo;
    return target.fPort->PushCopy(message, info, timeout);
}

// With looper token 5, handler tokens -1 and 5 skip the lookup, while 8 must pass CheckTarget.
status_t MessengerInternals::CheckSend(const BMessenger& target) {
    if (target.fLooperToken < 0 || target.fPort == nullptr)
        return B_BAD_PORT_ID;
    // A looper's own token needs no check: its port closes when it goes.
    if (target.fHandlerToken >= 0 && target.fHandlerToken != target.fLooperToken)
        return TokenSpace::Default().CheckTarget(target.fLooperToken, target.fHandlerToken);
    return B_OK;
}

status_t MessengerInternals::SendAndWait(const BMessenger& target, BMessage& message,
                                         BMessage* reply, bigtime_t sendTimeout,
                                         bigtime_t replyTimeout) {
    // Send checks this again, but fPort is needed before that for the owner test.
    if (target.fLooperToken < 0 || target.fPort == nullptr)
        return B_BAD_PORT_ID;
    // The looper would wait for itself.
    if (target.fPort->Owner() == find_thread(NULL))
        return B_MESSAGE_TO_SELF;
    auto slot = std::make_shared<ReplySlot>();
    // The slot must be in the message before Send: once pushed, the message may be handled on the
    // looper's thread at once. The two timeouts run one after the other, so 1000000 microseconds
    // each can add up to about two seconds.
    MessageInternals::SetWaiter(&message, slot);
    status_t status = Send(target, message, sendTimeout);
    if (status != B_OK)
        return status;
    return slot->Wait(replyTimeout, reply);
}

} // namespace BPrivate

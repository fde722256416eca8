// What the app kit's own classes do to a message's delivery state and flat
// form; other kits use the public calls or MessagePrivate.h.
#pragma once

#include <Message.h>
#include <Messenger.h>

#include <memory>

namespace BPrivate {

class ReplySlot;
struct MessageDelivery;

class MessageInternals {
public:
    // The handler token the message is for; without one the preferred handler.
    static void SetTarget(BMessage* message, int32 handlerToken);
    static bool HasTarget(const BMessage* message);
    static int32 Target(const BMessage* message);
    static void SetReplyTo(BMessage* message, const BMessenger& replyTo);
    static void SetWaiter(BMessage* message, std::shared_ptr<ReplySlot> waiter);
    static void MarkDelivered(BMessage* message);
    // Makes *reply the answer to original (a copy of it becomes Previous()).
    static void MarkReply(BMessage* reply, const BMessage& original);
    // Unflattens bytes the kit made itself (nested messages): pointers and
    // messengers are kept and refs are taken as they are.
    static status_t UnflattenTrusted(BMessage* message, const void* data, size_t size);
    static MessageDelivery& Delivery(BMessage* message);
};

class MessengerInternals {
public:
    static BMessenger Make(team_id team, int32 looperToken, int32 handlerToken);
    static int32 LooperToken(const BMessenger& messenger);
    static int32 HandlerToken(const BMessenger& messenger);
    // Queues a prepared message (its target token is set here); moved from
    // on success.
    static status_t Send(const BMessenger& target, BMessage& message, bigtime_t timeout);
    // Queues a copy of message, with replies going to replyTo (or to be_app).
    static status_t SendCopy(const BMessenger& target, const BMessage& message,
                             const BMessenger* replyTo, bigtime_t timeout);
    // B_OK, or why a message to target cannot be sent.
    static status_t CheckSend(const BMessenger& target);
    // Queues a prepared message and waits for its reply into *reply.
    static status_t SendAndWait(const BMessenger& target, BMessage& message, BMessage* reply,
                                bigtime_t sendTimeout, bigtime_t replyTimeout);
};

} // namespace BPrivate

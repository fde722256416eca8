// The less common part of a message's delivery state (see BMessage).
#pragma once

#include <Message.h>
#include <Messenger.h>
#include <Point.h>

#include <memory>

namespace BPrivate {

class ReplySlot;

// Bits of BMessage::fFlags.
enum : uint32 {
    kMessageDelivered = 0x01,
    kMessageIsReply = 0x02,
    kMessageReplied = 0x04,
    kMessageDropped = 0x08,
    // fTarget names a handler; without it the looper's preferred handler.
    kMessageHasTarget = 0x10,
};

struct MessageDelivery {
    BMessenger replyTo;                 // where replies go; invalid: to be_app
    std::shared_ptr<ReplySlot> waiter;  // the sender waiting for a reply, or NULL
    std::unique_ptr<BMessage> previous; // the message a reply answers
    BPoint dropPoint;
    BPoint dropOffset;
};

} // namespace BPrivate

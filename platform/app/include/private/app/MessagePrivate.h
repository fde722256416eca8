// Access to a message's delivery state for the kits built over the app kit.
//
// The interface kit marks a message as dropped (with where it was dropped and
// the grab offset) before delivering it; nothing else should call these.
#pragma once

#include <Message.h>
#include <Point.h>

namespace BPrivate {

class MessageAccess {
public:
    // Marks the message as dropped at dropPoint (screen coordinates) with
    // the pointer's offset in the dragged image.
    static void SetDropped(BMessage* message, BPoint dropPoint, BPoint offset);
    static void ClearDropped(BMessage* message);
    // Makes a fresh message look delivered, for tests of reply handling.
    static void SetDelivered(BMessage* message);
};

} // namespace BPrivate

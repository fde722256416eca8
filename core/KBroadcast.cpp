/*
 * Keeps a list of messengers and sends a message to each in turn, the newest first because
 * AddTarget puts it at the front. The handler and looper forms wrap their arguments in a
 * BMessenger and use the messenger forms. BroadcastMessage asks for no answer, while
 * BroadcastMessageSync waits for one from each target.
 */
#include <KBroadcast.h>

#include <Message.h>

KBroadcast::~KBroadcast() = default;

bool KBroadcast::AddTarget(const BMessenger& target, bool unique) {
    if (unique) {
        for (const BMessenger& present : fTargets) {
            if (present == target)
                return false;
        }
    }
    fTargets.push_front(target);
    return true;
}

bool KBroadcast::RemoveTarget(const BMessenger& target) {
    // Takes out every equal entry, so a target added twice is gone after one call.
    fTargets.remove(target);
    return true;
}

status_t KBroadcast::BroadcastMessage(BMessage* message) {
    if (message == nullptr)
        return B_BAD_VALUE;
    for (const BMessenger& target : fTargets)
        target.SendMessage(message, static_cast<BHandler*>(nullptr), B_INFINITE_TIMEOUT);
    return B_OK;
}

status_t KBroadcast::BroadcastMessageSync(BMessage* message) {
    if (message == nullptr)
        return B_BAD_VALUE;
    for (const BMessenger& target : fTargets) {
        BMessage reply;
        // The next target gets the message only when this one has answered or the send has failed;
        // the reply itself is dropped.
        target.SendMessage(message, &reply, B_INFINITE_TIMEOUT, B_INFINITE_TIMEOUT);
    }
    return B_OK;
}

bool KBroadcast::AddTarget(const BHandler* handler, const BLooper* looper, bool unique) {
    return AddTarget(BMessenger(handler, looper), unique);
}

bool KBroadcast::RemoveTarget(const BHandler* handler, const BLooper* looper) {
    return RemoveTarget(BMessenger(handler, looper));
}

int32 KBroadcast::CountTargets() const {
    int32 count = 0;
    for (auto it = fTargets.begin(); it != fTargets.end(); ++it)
        count++;
    return count;
}

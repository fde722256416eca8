// KBroadcast: a list of messengers that all receive the same message.
//
// The newest target comes first. There is no lock: each user changes and
// reads its list from its own looper.
#pragma once

#include <Messenger.h>

#include <forward_list>

class BHandler;
class BLooper;
class BMessage;

class KBroadcast {
public:
    KBroadcast() = default;
    virtual ~KBroadcast();

    // Puts the messenger first; with `unique`, one already present is refused
    // (false).
    virtual bool AddTarget(const BMessenger& target, bool unique);
    // Erases every copy of the messenger; true.
    virtual bool RemoveTarget(const BMessenger& target);
    // Sends to every target, newest first, without waiting; targets that are
    // gone are skipped. B_OK, or B_BAD_VALUE for NULL.
    virtual status_t BroadcastMessage(BMessage* message);
    // The same, waiting for each reply (which is dropped).
    virtual status_t BroadcastMessageSync(BMessage* message);

    bool AddTarget(const BHandler* handler, const BLooper* looper, bool unique);
    bool RemoveTarget(const BHandler* handler, const BLooper* looper);

    int32 CountTargets() const;

private:
    std::forward_list<BMessenger> fTargets;
};

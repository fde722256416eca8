// BInvoker: a message and a target, sent by Invoke().
//
// Controls and menus derive from it. The invoker owns its message and sends
// a copy each time, so the message can be changed between invocations.
#pragma once

#include <Messenger.h>

#include <memory>

class BHandler;
class BLooper;
class BMessage;

// Kinds of InvokeNotify, for controls.
enum : uint32 {
    B_CONTROL_INVOKED = 'CIVK',
    B_CONTROL_MODIFIED = 'CMOD',
};

class BInvoker {
public:
    BInvoker();
    // Takes the message.
    BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper = NULL);
    BInvoker(BMessage* message, BMessenger target);
    virtual ~BInvoker();

    // Takes the message (deleting the old one); NULL removes it.
    virtual status_t SetMessage(BMessage* message);
    // The invoker's message (owned by the invoker), or NULL.
    BMessage* Message() const;
    uint32 Command() const;

    virtual status_t SetTarget(const BHandler* handler, const BLooper* looper = NULL);
    virtual status_t SetTarget(BMessenger messenger);
    bool IsTargetLocal() const;
    BHandler* Target(BLooper** looper = NULL) const;
    BMessenger Messenger() const;

    virtual status_t SetHandlerForReply(BHandler* handler);
    BHandler* HandlerForReply() const;

    // Sends a copy of message, or of the invoker's own when NULL;
    // B_BAD_VALUE when there is neither.
    virtual status_t Invoke(BMessage* message = NULL);
    // Invoke with "be:notify" = kind while notifying (for controls).
    status_t InvokeNotify(BMessage* message, uint32 kind = B_CONTROL_INVOKED);

    status_t SetTimeout(bigtime_t timeout);
    bigtime_t Timeout() const;

protected:
    // The kind InvokeNotify is sending, B_CONTROL_INVOKED otherwise.
    uint32 InvokeKind(bool* notify = NULL);
    void BeginInvokeNotify(uint32 kind = B_CONTROL_INVOKED);
    void EndInvokeNotify();

private:
    std::unique_ptr<BMessage> fMessage;
    BMessenger fMessenger;
    BHandler* fReplyTo; // borrowed
    bigtime_t fTimeout;
    uint32 fNotifyKind;
    bool fNotifying;
};

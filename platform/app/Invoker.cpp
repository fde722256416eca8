// BInvoker: a message and a target, sent by Invoke().

#include <Invoker.h>

#include <Looper.h>
#include <Message.h>

// Keeps a message together with its target, reply handler and timeout, and sends it on Invoke().
// The invoker owns the stored message: a pointer given to a constructor or to SetMessage() is
// deleted on replacement or with the invoker. InvokeNotify() sends a marked copy and, for the
// length of that call, sets the state that InvokeKind() reports.
BInvoker::BInvoker()
    : fReplyTo(nullptr), fTimeout(B_INFINITE_TIMEOUT), fNotifyKind(B_CONTROL_INVOKED),
      fNotifying(false) {}

BInvoker::BInvoker(BMessage* message, const BHandler* handler, const BLooper* looper) : BInvoker() {
    fMessage.reset(message);
    // The status is dropped here; a caller that needs it can call SetTarget() itself.
    SetTarget(handler, looper);
}

BInvoker::BInvoker(BMessage* message, BMessenger target) : BInvoker() {
    fMessage.reset(message);
    fMessenger = target;
}

BInvoker::~BInvoker() = default;

status_t BInvoker::SetMessage(BMessage* message) {
    // Resetting to the pointer already held would delete the message and keep a dangling pointer.
    if (message != fMessage.get())
        fMessage.reset(message);
    return B_OK;
}

BMessage* BInvoker::Message() const {
    return fMessage.get();
}

uint32 BInvoker::Command() const {
    return fMessage != nullptr ? fMessage->what : 0;
}

status_t BInvoker::SetTarget(const BHandler* handler, const BLooper* looper) {
    status_t status = B_OK;
    fMessenger = BMessenger(handler, looper, &status);
    return status;
}

status_t BInvoker::SetTarget(BMessenger messenger) {
    fMessenger = messenger;
    return B_OK;
}

bool BInvoker::IsTargetLocal() const {
    return fMessenger.IsTargetLocal();
}

BHandler* BInvoker::Target(BLooper** looper) const {
    return fMessenger.Target(looper);
}

BMessenger BInvoker::Messenger() const {
    return fMessenger;
}

status_t BInvoker::SetHandlerForReply(BHandler* handler) {
    fReplyTo = handler;
    return B_OK;
}

BHandler* BInvoker::HandlerForReply() const {
    return fReplyTo;
}

status_t BInvoker::Invoke(BMessage* message) {
    // A message passed in replaces the stored one for this call alone and is not taken over.
    if (message == nullptr)
        message = fMessage.get();
    if (message == nullptr)
        return B_BAD_VALUE;
    return fMessenger.SendMessage(message, fReplyTo, fTimeout);
}

status_t BInvoker::InvokeNotify(BMessage* message, uint32 kind) {
    // A nested call is refused, since its EndInvokeNotify() would clear the kind and flag the
    // outer call still needs.
    if (fNotifying)
        return B_WOULD_BLOCK;
    BeginInvokeNotify(kind);
    status_t status = B_BAD_VALUE;
    if (message != nullptr || fMessage != nullptr) {
        // The copy keeps "be:notify" out of both the stored message and the caller's. With neither
        // present nothing is sent, and B_BAD_VALUE is returned.
        BMessage copy(message != nullptr ? *message : *fMessage);
        copy.SetInt32("be:notify", static_cast<int32>(kind));
        status = Invoke(&copy);
    }
    EndInvokeNotify();
    return status;
}

status_t BInvoker::SetTimeout(bigtime_t timeout) {
    fTimeout = timeout;
    return B_OK;
}

bigtime_t BInvoker::Timeout() const {
    return fTimeout;
}

uint32 BInvoker::InvokeKind(bool* notify) {
    if (notify != nullptr)
        *notify = fNotifying;
    return fNotifyKind;
}

void BInvoker::BeginInvokeNotify(uint32 kind) {
    fNotifyKind = kind;
    fNotifying = true;
}

// Restores the values set by the constructor, so InvokeKind() outside a notification gives
// B_CONTROL_INVOKED and false.
void BInvoker::EndInvokeNotify() {
    fNotifying = false;
    fNotifyKind = B_CONTROL_INVOKED;
}

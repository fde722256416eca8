// BHandler: a receiver of messages inside a looper.

#include <Handler.h>

#include <List.h>
#include <Looper.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Messenger.h>

#include "LooperLock.h"
#include "MessageFilterList.h"
#include "ObserverList.h"
#include "TokenSpace.h"

using BPrivate::MessageFilterList;
using BPrivate::TokenSpace;

namespace {

// Implements a message receiver that can be archived, chained to other handlers and watched by
// observers. Construction takes a token, and the token table ties the handler to its looper:
// SetLooper() keeps fLooper, the table and the filters in step, and LockLooperWithTimeout() finds
// the lock through the table. The base MessageReceived() passes a message along fNextHandler until
// the last handler in the chain answers it. Observers are added by the StartWatching() family and
// served by SendNotices().
const bool kRegistered = BPrivate::register_archivable_class("BHandler", BHandler::Instantiate);

} // namespace

BHandler::BHandler(const char* name) : fToken(-1), fLooper(nullptr), fNextHandler(nullptr) {
    InitData(name);
}

BHandler::BHandler(BMessage* archive)
    : BArchivable(archive), fToken(-1), fLooper(nullptr), fNextHandler(nullptr) {
    const char* name = nullptr;
    if (archive != nullptr)
        archive->FindString("_name", &name);
    InitData(name);
}

// Shared by both constructors. The cast to void counts as a use of kRegistered, which keeps
// compilers from reporting it as unused.
void BHandler::InitData(const char* name) {
    (void)kRegistered;
    fName = name != nullptr ? name : "";
    fToken = TokenSpace::Default().NewHandlerToken(this);
}

BHandler::~BHandler() {
    // For a plain handler this also undoes its role as preferred handler and a next-handler link
    // to the looper. A looper is its own handler and cannot be removed that way, so it is skipped.
    if (fLooper != nullptr && fLooper != this)
        fLooper->RemoveHandler(this);
    MessageFilterList::DeleteAll(fFilters.get());
    // Has to follow RemoveHandler(), whose SetLooper(nullptr) still writes to the table under
    // fToken.
    TokenSpace::Default().RemoveToken(fToken);
}

BArchivable* BHandler::Instantiate(BMessage* archive) {
    // The caller owns the result. An archive without "BHandler" among its class names gives null,
    // with errno set by the check.
    if (!validate_instantiation(archive, "BHandler"))
        return nullptr;
    return new BHandler(archive);
}

status_t BHandler::Archive(BMessage* archive, bool deep) const {
    status_t status = BArchivable::Archive(archive, deep);
    // An empty name is left out; restoring then finds no "_name", and Name() gives null again.
    if (status == B_OK && !fName.empty())
        status = archive->AddString("_name", fName.c_str());
    return status;
}

void BHandler::MessageReceived(BMessage* message) {
    // The duty to reply moves along with the message, so one handler at the end of the chain
    // answers. AddHandler() makes the looper the next handler when none was set.
    if (fNextHandler != nullptr) {
        fNextHandler->MessageReceived(message);
        return;
    }
    if (message->what == B_GET_SUPPORTED_SUITES && message->IsSourceWaiting()) {
        BMessage reply(B_REPLY);
        status_t status = GetSupportedSuites(&reply);
        // The status is added on success as well, so a sender can read "error" without testing
        // whether it is there.
        reply.AddInt32("error", status);
        message->SendReply(&reply);
        return;
    }
    // If no sender waits for a reply, the message is dropped silently.
    if (message->IsSourceWaiting())
        message->SendReply(B_MESSAGE_NOT_UNDERSTOOD);
}

BLooper* BHandler::Looper() const {
    return fLooper;
}

void BHandler::SetName(const char* name) {
    fName = name != nullptr ? name : "";
}

const char* BHandler::Name() const {
    // Null and "" are stored alike and both come back as null, so callers must test before
    // printing the name.
    return fName.empty() ? nullptr : fName.c_str();
}

void BHandler::SetNextHandler(BHandler* handler) {
    // A handler that is its own next handler would make MessageReceived() call itself without end.
    if (handler == this)
        return;
    fNextHandler = handler;
}

BHandler* BHandler::NextHandler() const {
    return fNextHandler;
}

void BHandler::AddFilter(BMessageFilter* filter) {
    MessageFilterList::Add(fFilters, filter, fLooper);
}

bool BHandler::RemoveFilter(BMessageFilter* filter) {
    return MessageFilterList::Remove(fFilters.get(), filter);
}

void BHandler::SetFilterList(BList* filters) {
    MessageFilterList::Replace(fFilters, filters, fLooper);
}

BList* BHandler::FilterList() {
    return fFilters.get();
}

bool BHandler::LockLooper() {
    return LockLooperWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BHandler::LockLooperWithTimeout(bigtime_t timeout) {
    // Goes through the table because another thread may change fLooper or delete the looper. The
    // shared pointer keeps the lock object alive while we wait, even if its looper goes away.
    TokenSpace& tokens = TokenSpace::Default();
    const int32 looperToken = tokens.LooperTokenOf(fToken);
    std::shared_ptr<BPrivate::LooperLock> lock;
    if (looperToken < 0 || !tokens.GetLooper(looperToken, nullptr, nullptr, &lock))
        return B_BAD_VALUE;
    status_t status = lock->LockAlive(timeout);
    if (status != B_OK)
        return status;
    // The handler may have moved while we waited.
    if (tokens.LooperTokenOf(fToken) != looperToken) {
        // If the token was 7 before the wait and is 9 now, we hold the lock of looper 7, which no
        // longer guards this handler. It is given back and the caller may try again.
        lock->Unlock();
        return B_MISMATCHED_VALUES;
    }
    return B_OK;
}

void BHandler::UnlockLooper() {
    // Meant to follow a successful LockLooper(): the lock is then held, so fLooper can be read
    // directly.
    if (fLooper != nullptr)
        fLooper->Unlock();
}

BHandler* BHandler::ResolveSpecifier(BMessage* message, int32 /*index*/, BMessage* /*specifier*/,
                                     int32 /*what*/, const char* /*property*/) {
    // Without a suite of its own a handler takes only messages without
    // specifiers left to resolve.
    int32 current = -1;
    message->GetCurrentSpecifier(&current);
    // A current specifier of -1 means none is left and the message is for this handler. From 0 up,
    // the error reply is sent here and null tells the caller that the message has been dealt with.
    if (current < 0)
        return this;
    BMessage reply(B_MESSAGE_NOT_UNDERSTOOD);
    reply.AddInt32("error", B_BAD_SCRIPT_SYNTAX);
    reply.AddString("message", "Didn't understand the specifier(s)");
    message->SendReply(&reply);
    return nullptr;
}

status_t BHandler::GetSupportedSuites(BMessage* data) {
    if (data == nullptr)
        return B_BAD_VALUE;
    return data->AddString("suites", "suite/vnd.Be-handler");
}

status_t BHandler::StartWatching(BMessenger watcher, uint32 what) {
    if (!watcher.IsValid())
        return B_BAD_HANDLER;
    // The list is made for the first watcher, which is why the other methods treat a null
    // fObservers as nobody watching.
    if (fObservers == nullptr)
        fObservers = std::make_unique<BPrivate::ObserverList>();
    fObservers->Add(watcher, what);
    return B_OK;
}

status_t BHandler::StartWatchingAll(BMessenger watcher) {
    return StartWatching(watcher, B_OBSERVER_OBSERVE_ALL);
}

status_t BHandler::StopWatching(BMessenger watcher, uint32 what) {
    if (fObservers == nullptr)
        return B_BAD_VALUE;
    return fObservers->Remove(watcher, what);
}

status_t BHandler::StopWatchingAll(BMessenger watcher) {
    if (fObservers == nullptr)
        return B_BAD_VALUE;
    return fObservers->RemoveAll(watcher);
}

status_t BHandler::StartWatching(BHandler* watcher, uint32 what) {
    status_t status = B_OK;
    // The messenger constructor reports a bad handler through status; that error is returned and
    // the observer list stays as it was.
    BMessenger messenger(watcher, nullptr, &status);
    return status != B_OK ? status : StartWatching(messenger, what);
}

status_t BHandler::StartWatchingAll(BHandler* watcher) {
    return StartWatching(watcher, B_OBSERVER_OBSERVE_ALL);
}

status_t BHandler::StopWatching(BHandler* watcher, uint32 what) {
    status_t status = B_OK;
    BMessenger messenger(watcher, nullptr, &status);
    return status != B_OK ? status : StopWatching(messenger, what);
}

status_t BHandler::StopWatchingAll(BHandler* watcher) {
    status_t status = B_OK;
    BMessenger messenger(watcher, nullptr, &status);
    return status != B_OK ? status : StopWatchingAll(messenger);
}

void BHandler::SendNotices(uint32 what, const BMessage* notice) {
    if (fObservers == nullptr)
        return;
    BMessage message(B_OBSERVER_NOTICE_CHANGE);
    if (notice != nullptr)
        message = *notice;
    // Works on a copy, so the caller's notice keeps its own code. For SendNotices(5, notice) with
    // notice->what at 20, watchers get B_OBSERVER_NOTICE_CHANGE as the code, 5 as the change and
    // 20 as the original; without a notice the original is 0.
    message.what = B_OBSERVER_NOTICE_CHANGE;
    message.SetInt32(B_OBSERVE_WHAT_CHANGE, static_cast<int32>(what));
    message.SetInt32(B_OBSERVE_ORIGINAL_WHAT,
                     static_cast<int32>(notice != nullptr ? notice->what : 0));
    for (const BMessenger& watcher : fObservers->WatchersOf(what)) {
        status_t status = watcher.SendMessage(&message);
        // These two errors mean the receiver is gone, so it is dropped from the list. After other
        // errors it stays and is tried again next time.
        if (status == B_BAD_PORT_ID || status == B_BAD_HANDLER)
            fObservers->Forget(watcher);
    }
}

bool BHandler::IsWatched() const {
    return fObservers != nullptr && !fObservers->IsEmpty();
}

status_t BHandler::Perform(perform_code d, void* arg) {
    return BArchivable::Perform(d, arg);
}

void BHandler::SetLooper(BLooper* looper) {
    fLooper = looper;
    // The table holds tokens, not pointers. -1 stands for no looper, and LockLooperWithTimeout()
    // answers it with B_BAD_VALUE.
    TokenSpace::Default().SetHandlerLooper(fToken, looper != nullptr ? looper->fToken : -1);
    MessageFilterList::SetLooper(fFilters.get(), looper);
}

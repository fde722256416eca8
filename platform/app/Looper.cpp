// BLooper: a thread with a bounded queue, handlers and filters.

#include <Looper.h>

#include <Application.h>
#include <List.h>
#include <Message.h>
#include <MessageFilter.h>
#include <Messenger.h>

#include "HandlerAccess.h"
#include "LooperLock.h"
#include "LooperPort.h"
#include "MessageFilterList.h"
#include "MessageInternals.h"
#include "TokenSpace.h"

#include <algorithm>
#include <cstdio>

using BPrivate::MessageFilterList;
using BPrivate::MessageInternals;
using BPrivate::TokenSpace;

namespace {

const bool kRegistered = BPrivate::register_archivable_class("BLooper", BLooper::Instantiate);

// Retargeting filters may hand a message on; this many hand-overs mean a loop.
constexpr int kMaxRetargets = 16;

} // namespace

// The new looper comes back locked by the calling thread and with no thread of its own. Messages
// can already be posted, but they wait in the queue until Run().
BLooper::BLooper(const char* name, int32 priority, int32 portCapacity) : BHandler(name) {
    InitData(name, priority, portCapacity);
}

BLooper::BLooper(BMessage* archive) : BHandler(archive) {
    int32 capacity = B_LOOPER_PORT_DEFAULT_CAPACITY;
    int32 priority = B_NORMAL_PRIORITY;
    if (archive != nullptr) {
        archive->FindInt32("_port_cap", &capacity);
        archive->FindInt32("_prio", &priority);
    }
    // The stored capacity is untrusted input and is forced into 1 to 100000: 0 becomes 1, and
    // 250000 becomes 100000.
    InitData(Name(), priority, std::clamp<int32>(capacity, 1, 100000));
}

void BLooper::InitData(const char* name, int32 priority, int32 portCapacity) {
    (void)kRegistered;
    fPreferred = nullptr;
    fCurrentMessage = nullptr;
    fThread = -1;
    fPriority = priority;
    fRunCalled = false;
    fTerminating = false;
    fDeleteOnExit = true;
    fLock = std::make_shared<BPrivate::LooperLock>(name != nullptr ? name : "looper");
    fPort = std::make_shared<BPrivate::LooperPort>(portCapacity);
    // From here PostMessage() can find the looper. The lock and port are shared pointers, so a
    // thread still using them keeps them alive past the looper.
    TokenSpace::Default().RegisterLooper(fToken, this, fPort, fLock);
    fLooper = this;
    // The looper is its own first handler, at index 0, and RemoveHandler() refuses to take it out.
    fHandlers.push_back(this);
    // A new looper belongs to the thread that made it until Run().
    fLock->Lock();
}

// Three situations meet here: a looper that never ran, one deleted by its own loop thread through
// FinishQuit(), and one deleted from another thread while running. Only the last has to stop the
// loop and wait for it first.
BLooper::~BLooper() {
    const thread_id self = find_thread(NULL);
    if (fRunCalled && fThread >= 0 && self != fThread && !fTerminating) {
        // Deleted from outside while running: stop the loop without letting
        // it delete us a second time.
        fDeleteOnExit = false;
        fTerminating = true;
        // The loop needs the lock to finish, so every level this thread holds is given back before
        // the wait; otherwise both would wait for each other. Levels held by some other thread are
        // not ours to release.
        const int32 held = fLock->LockingThread() == self ? fLock->CountLocks() : 0;
        for (int32 i = 0; i < held; ++i)
            fLock->Unlock();
        fPort->Wake();
        status_t ignored;
        wait_for_thread(fThread, &ignored);
    }
    fLock->Lock();
    fLock->MarkDead();
    TokenSpace& tokens = TokenSpace::Default();
    // Once the token is gone, PostMessage() through an old pointer gets B_BAD_PORT_ID.
    tokens.RemoveToken(fToken);
    if (fThread >= 0)
        tokens.RemoveLooperThread(fThread);
    fPort->Close();
    fCurrentMessage = nullptr;
    // Handlers are detached, not deleted; they still belong to whoever added them. The common
    // filters below, by contrast, are deleted with the looper.
    for (BHandler* handler : fHandlers) {
        if (handler != this)
            handler->SetLooper(nullptr);
    }
    fHandlers.clear();
    MessageFilterList::DeleteAll(fCommonFilters.get());
    fLooper = nullptr;
    // Give back every level this thread holds, so that lockers waiting for
    // the looper wake and find it gone.
    while (fLock->IsLocked())
        fLock->Unlock();
}

BArchivable* BLooper::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "BLooper"))
        return nullptr;
    return new BLooper(archive);
}

// Writes the queue capacity and priority on top of the handler's data. The added handlers and
// common filters are not written here.
status_t BLooper::Archive(BMessage* archive, bool deep) const {
    status_t status = BHandler::Archive(archive, deep);
    if (status == B_OK)
        status = archive->AddInt32("_port_cap", fPort->Capacity());
    if (status == B_OK)
        status = archive->AddInt32("_prio", fPriority);
    return status;
}

status_t BLooper::PostMessage(uint32 command) {
    BMessage message(command);
    return PostMessage(&message, nullptr, nullptr);
}

status_t BLooper::PostMessage(BMessage* message) {
    return PostMessage(message, nullptr, nullptr);
}

status_t BLooper::PostMessage(uint32 command, BHandler* handler, BHandler* replyTo) {
    BMessage message(command);
    return PostMessage(&message, handler, replyTo);
}

status_t BLooper::PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo) {
    if (message == nullptr)
        return B_BAD_VALUE;
    // Found through the token table, not through our own fields: the caller's
    // pointer may be to a looper that another thread is deleting. The port
    // copy keeps the queue alive for this push even if the looper goes.
    int32 token = -1;
    std::shared_ptr<BPrivate::LooperPort> port;
    if (!TokenSpace::Default().FindLooper(this, &token, &port))
        return B_BAD_PORT_ID;
    int32 target = -1;
    if (handler != nullptr) {
        // The handler must belong to this looper, or nothing is queued. With no handler the target
        // stays -1, and the choice is left to DispatchOne().
        target = BPrivate::HandlerAccess::Token(handler);
        if (TokenSpace::Default().LooperTokenOf(target) != token)
            return B_MISMATCHED_VALUES;
    }
    BPrivate::LooperPort::SendInfo info;
    info.target = target;
    BMessenger replyMessenger;
    if (replyTo != nullptr) {
        replyMessenger = BMessenger(replyTo);
        info.replyTo = &replyMessenger;
    }
    // The push has no time limit, and the message is copied, so the callers above can pass one
    // from their own stack.
    return port->PushCopy(*message, info, B_INFINITE_TIMEOUT);
}

void BLooper::DispatchMessage(BMessage* message, BHandler* handler) {
    // A quit request aimed at another handler is an ordinary message to it and does not stop the
    // looper.
    if (message->what == B_QUIT_REQUESTED && handler == this) {
        AnswerQuitRequest(message, QuitRequested());
        return;
    }
    handler->MessageReceived(message);
}

// The reply goes out before Quit(), and also when the answer is no. Nothing may touch the looper
// after Quit(), which deletes one that never ran.
void BLooper::AnswerQuitRequest(BMessage* message, bool quit) {
    if (message->IsSourceWaiting()) {
        BMessage reply(B_REPLY);
        reply.AddBool("result", quit);
        message->SendReply(&reply);
    }
    if (quit)
        Quit();
}

void BLooper::MessageReceived(BMessage* message) {
    BHandler::MessageReceived(message);
}

BMessage* BLooper::CurrentMessage() const {
    return fCurrentMessage;
}

// The contents are moved into a new message that the caller must delete. CurrentMessage() is null
// afterwards, so a second call in the same dispatch returns nullptr, and the pointer the hook was
// given no longer holds the data.
BMessage* BLooper::DetachCurrentMessage() {
    if (fCurrentMessage == nullptr)
        return nullptr;
    // Queued messages live in the looper's batch; the caller gets its own.
    BMessage* message = new BMessage(std::move(*fCurrentMessage));
    fCurrentMessage = nullptr;
    return message;
}

bool BLooper::IsMessageWaiting() const {
    return fPort->IsMessageWaiting();
}

// A handler can be in one looper at a time: adding it again here does nothing, and adding one from
// another looper only prints a warning.
void BLooper::AddHandler(BHandler* handler) {
    if (handler == nullptr || handler->fLooper == this)
        return;
    if (handler->fLooper != nullptr) {
        std::fprintf(stderr, "BLooper::AddHandler: handler \"%s\" is already in a looper\n",
                     handler->Name() != nullptr ? handler->Name() : "");
        return;
    }
    handler->SetLooper(this);
    // A handler that already has a next handler keeps it; only an unlinked one passes unhandled
    // messages to the looper.
    if (handler->NextHandler() == nullptr)
        handler->SetNextHandler(this);
    fHandlers.push_back(handler);
}

// Returns ownership in effect: the handler is unlinked but not deleted. A next handler other than
// this looper is left alone.
bool BLooper::RemoveHandler(BHandler* handler) {
    if (handler == nullptr || handler == this)
        return false;
    auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
    if (found == fHandlers.end())
        return false;
    fHandlers.erase(found);
    handler->SetLooper(nullptr);
    if (handler->NextHandler() == this)
        handler->SetNextHandler(nullptr);
    // DispatchOne() uses fPreferred without looking it up, so it must not outlive the handler's
    // membership.
    if (fPreferred == handler)
        fPreferred = nullptr;
    return true;
}

int32 BLooper::CountHandlers() const {
    return static_cast<int32>(fHandlers.size());
}

BHandler* BLooper::HandlerAt(int32 index) const {
    if (index < 0 || index >= CountHandlers())
        return nullptr;
    return fHandlers[size_t(index)];
}

int32 BLooper::IndexOf(BHandler* handler) const {
    auto found = std::find(fHandlers.begin(), fHandlers.end(), handler);
    return found == fHandlers.end() ? -1 : static_cast<int32>(found - fHandlers.begin());
}

BHandler* BLooper::PreferredHandler() const {
    return fPreferred;
}

void BLooper::SetPreferredHandler(BHandler* handler) {
    // A handler from elsewhere clears the preference instead of leaving the old one in place.
    fPreferred = handler != nullptr && IndexOf(handler) >= 0 ? handler : nullptr;
}

// The caller must hold the lock from construction, since Run() gives back one level. If it holds
// more, the new thread cannot dispatch until those are released too.
thread_id BLooper::Run() {
    if (fRunCalled)
        return B_ALREADY_RUNNING;
    fRunCalled = true;
    const thread_id thread =
        spawn_thread(&BLooper::ThreadEntry, Name() != nullptr ? Name() : "looper", fPriority, this);
    if (thread < 0) {
        fRunCalled = false;
        return thread;
    }
    // spawn_thread() leaves the thread suspended, so its id, the port's owner and the thread table
    // are all set before Loop() can run.
    fThread = thread;
    fPort->SetOwner(thread);
    TokenSpace::Default().SetLooperThread(thread, this);
    Unlock();
    resume_thread(thread);
    return thread;
}

int32 BLooper::ThreadEntry(void* looper) {
    static_cast<BLooper*>(looper)->Loop();
    return 0;
}

// Takes messages in batches but locks for one message at a time, so other threads can get the lock
// between two dispatches. A failed Lock() means the looper is being destroyed, and the loop leaves
// without touching it.
void BLooper::Loop() {
    BPrivate::LooperPort::Batch batch;
    // Held apart from the looper, which the last message may delete.
    std::shared_ptr<BPrivate::LooperPort> port = fPort;
    while (true) {
        if (fTerminating.load()) {
            if (!Lock())
                return;
            FinishQuit();
            return;
        }
        const status_t status = port->Receive(batch);
        for (size_t i = 0; i < batch.size(); ++i) {
            port->Consumed();
            if (!Lock())
                return;
            // Checked again because another thread may have asked for the end while this one
            // waited for the lock.
            if (!fTerminating.load())
                DispatchOne(&batch[i]);
            if (fTerminating.load()) {
                // The rest of the batch is dropped, yet still reported to the port. If the second
                // of 5 messages quits, i is 1 and the three left over are counted here, making 5
                // in all.
                for (size_t rest = i + 1; rest < batch.size(); ++rest)
                    port->Consumed();
                batch.clear();
                FinishQuit();
                return;
            }
            Unlock();
        }
        batch.clear();
        // A failed receive ends the loop only after its batch was handled. When termination was
        // asked for, the next turn goes through FinishQuit() instead.
        if (status != B_OK && !fTerminating.load())
            return;
    }
}

// Runs one message through target choice, common filters, the handler's filters and delivery. The
// caller holds the lock, and must keep the message alive throughout.
void BLooper::DispatchOne(BMessage* message) {
    fCurrentMessage = message;
    BHandler* handler = nullptr;
    if (MessageInternals::HasTarget(message)) {
        const int32 target = MessageInternals::Target(message);
        // A target that no longer resolves within this looper gives nullptr, and the message is
        // dropped instead of going to the preferred handler.
        handler = target == fToken ? this : TokenSpace::Default().HandlerIn(target, fToken);
    } else
        handler = fPreferred != nullptr ? fPreferred : this;
    MessageInternals::MarkDelivered(message);

    bool dispatch = handler != nullptr && RunFilters(fCommonFilters.get(), message, &handler);
    // A filter may hand the message to another handler; that one's filters run too.
    BHandler* filtered = nullptr;
    // If A's filter hands the message to B, the second pass runs B's filters and the loop ends
    // once the handler stays the same. Two handlers passing it back and forth stop after 16
    // passes, and the last one chosen gets it.
    for (int i = 0; dispatch && handler != filtered && i < kMaxRetargets; ++i) {
        filtered = handler;
        dispatch = RunFilters(handler->fFilters.get(), message, &handler);
    }
    // A filter may have picked a handler outside this looper, whose state our lock does not
    // protect; such a message is not delivered.
    if (dispatch && handler != nullptr && handler->fLooper == this)
        DispatchMessage(message, handler);
    // The message itself belongs to the caller (the loop's batch).
    fCurrentMessage = nullptr;
}

// False means the message must go no further, either because a filter skipped it or because it
// cleared the target. No list at all lets it pass.
bool BLooper::RunFilters(BList* filters, BMessage* message, BHandler** target) {
    if (filters == nullptr)
        return true;
    // By index: a filter may remove itself (or others) while it runs.
    for (int32 i = 0; i < filters->CountItems(); ++i) {
        auto* filter = static_cast<BMessageFilter*>(filters->ItemAt(i));
        if (filter == nullptr || !filter->Matches(message))
            continue;
        if (filter->Run(message, target) == B_SKIP_MESSAGE || *target == nullptr)
            return false;
    }
    return true;
}

// The loop's last step, entered with the lock held. The destructor gives the lock back when the
// looper is deleted; otherwise it is released here and the object stays.
void BLooper::FinishQuit() {
    if (fDeleteOnExit) {
        delete this;
        return;
    }
    Unlock();
}

// The looper must have been allocated with new, as each path leads to its deletion. Called from
// another thread, this returns only after the loop thread has ended; called from the loop's own
// thread, it returns at once with the deletion still to come.
void BLooper::Quit() {
    if (!IsLocked())
        Lock();
    const thread_id self = find_thread(NULL);
    if (!fRunCalled || fThread < 0) {
        delete this;
        return;
    }
    if (self == fThread) {
        // The loop ends after the message being dispatched and deletes us.
        fDeleteOnExit = true;
        // Only flagged, since DispatchOne() and Loop() still use the looper after the hook
        // returns.
        fTerminating = true;
        return;
    }
    const thread_id thread = fThread;
    // The loop thread may delete the looper as soon as the lock is free, so everything used after
    // that point is copied out first.
    std::shared_ptr<BPrivate::LooperLock> lock = fLock;
    std::shared_ptr<BPrivate::LooperPort> port = fPort;
    fDeleteOnExit = true;
    fTerminating = true;
    // Counts the caller's own levels as well as any taken above; a single one left would keep the
    // loop from finishing.
    const int32 held = lock->CountLocks();
    for (int32 i = 0; i < held; ++i)
        lock->Unlock();
    // The loop may be asleep in Receive() with an empty queue and would not notice the flag.
    port->Wake();
    status_t ignored;
    wait_for_thread(thread, &ignored);
}

bool BLooper::QuitRequested() {
    return true;
}

bool BLooper::Lock() {
    return fLock->Lock();
}

void BLooper::Unlock() {
    // Held until the unlock is done: once the lock is free, a thread that
    // takes it may quit and delete this looper, and the lock with it.
    const std::shared_ptr<BPrivate::LooperLock> lock = fLock;
    lock->Unlock();
}

bool BLooper::IsLocked() const {
    return fLock->IsLocked();
}

status_t BLooper::LockWithTimeout(bigtime_t timeout) {
    return fLock->LockWithTimeout(timeout);
}

thread_id BLooper::Thread() const {
    return fThread;
}

team_id BLooper::Team() const {
    return current_team();
}

BLooper* BLooper::LooperForThread(thread_id thread) {
    return TokenSpace::Default().LooperForThread(thread);
}

thread_id BLooper::LockingThread() const {
    return fLock->LockingThread();
}

int32 BLooper::CountLocks() const {
    return fLock->CountLocks();
}

int32 BLooper::CountLockRequests() const {
    return fLock->CountLockRequests();
}

sem_id BLooper::Sem() const {
    return -1;
}

void BLooper::AddCommonFilter(BMessageFilter* filter) {
    MessageFilterList::Add(fCommonFilters, filter, this);
}

bool BLooper::RemoveCommonFilter(BMessageFilter* filter) {
    return MessageFilterList::Remove(fCommonFilters.get(), filter);
}

void BLooper::SetCommonFilterList(BList* filters) {
    MessageFilterList::Replace(fCommonFilters, filters, this);
}

BList* BLooper::CommonFilterList() const {
    return fCommonFilters.get();
}

BHandler* BLooper::ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                                    const char* property) {
    return BHandler::ResolveSpecifier(message, index, specifier, what, property);
}

status_t BLooper::GetSupportedSuites(BMessage* data) {
    if (data == nullptr)
        return B_BAD_VALUE;
    status_t status = data->AddString("suites", "suite/vnd.Be-looper");
    return status == B_OK ? BHandler::GetSupportedSuites(data) : status;
}

status_t BLooper::Perform(perform_code d, void* arg) {
    return BHandler::Perform(d, arg);
}

// Ends the loop but neither deletes the looper nor waits, for objects owned elsewhere, such as the
// application. fDeleteOnExit is cleared first, so a loop that sees fTerminating does not act on
// the old value.
void BLooper::EndLoop() {
    fDeleteOnExit = false;
    fTerminating = true;
    fPort->Wake();
}

// Does the bookkeeping of Run() for a thread that already exists and will call Loop() itself.
// Setting fRunCalled also makes a later Run() fail with B_ALREADY_RUNNING.
void BLooper::SetLoopThread(thread_id thread) {
    fThread = thread;
    fRunCalled = true;
    fPort->SetOwner(thread);
    TokenSpace::Default().SetLooperThread(thread, this);
}

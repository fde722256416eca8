// The process-wide table of handler and looper tokens.

#include "TokenSpace.h"

#include <Handler.h>

#include "LooperLock.h"
#include "LooperPort.h"

namespace BPrivate {

// Maps integer tokens to handlers and loopers, so that other code can hold a token instead of a
// pointer that may go stale. A handler gets its entry from NewHandlerToken; RegisterLooper then
// extends the entry of a looper, and RemoveToken drops it. Lookups share fMutex, while changes
// take it exclusively. Two further maps lead from a looper pointer and from a thread back to the
// looper.
TokenSpace& TokenSpace::Default() {
    // Deliberately never destroyed: loopers and messengers in static objects
    // may still use it while the process exits.
    static TokenSpace* space = new TokenSpace;
    return *space;
}

int32 TokenSpace::NewHandlerToken(BHandler* handler) {
    std::lock_guard<std::shared_mutex> lock(fMutex);
    const int32 token = fNextToken++;
    Entry& entry = fEntries[token];
    entry.handler = handler;
    return token;
}

void TokenSpace::RemoveToken(int32 token) {
    // Declared outside the locked block so that it is destroyed after the unlock. Dropping the
    // last reference to a port or lock can run its destructor, which must not happen under fMutex.
    Entry removed;
    {
        std::lock_guard<std::shared_mutex> lock(fMutex);
        auto found = fEntries.find(token);
        if (found == fEntries.end())
            return;
        removed = std::move(found->second);
        fEntries.erase(found);
        if (removed.looper != nullptr)
            fLooperTokens.erase(removed.looper);
    }
    // The port and lock references go outside the mutex.
}

void TokenSpace::SetHandlerLooper(int32 handlerToken, int32 looperToken) {
    std::lock_guard<std::shared_mutex> lock(fMutex);
    auto found = fEntries.find(handlerToken);
    if (found != fEntries.end())
        found->second.looperToken = looperToken;
}

// Needs a token already issued by NewHandlerToken; for an unknown one nothing is recorded.
void TokenSpace::RegisterLooper(int32 token, BLooper* looper, std::shared_ptr<LooperPort> port,
                                std::shared_ptr<LooperLock> lock) {
    std::lock_guard<std::shared_mutex> guard(fMutex);
    auto found = fEntries.find(token);
    if (found == fEntries.end())
        return;
    found->second.looper = looper;
    // A looper is also a handler in itself, so its entry names its own token. With token 5,
    // HandlerIn(5, 5) finds the looper's handler entry.
    found->second.looperToken = token;
    found->second.port = std::move(port);
    found->second.lock = std::move(lock);
    fLooperTokens[looper] = token;
}

// The shared pointers handed out keep the port and lock alive even if the token is removed right
// after. The looper pointer gives no such hold. Each output may be null, and on failure none is
// written.
bool TokenSpace::GetLooper(int32 looperToken, BLooper** looper, std::shared_ptr<LooperPort>* port,
                           std::shared_ptr<LooperLock>* lock) const {
    std::shared_lock<std::shared_mutex> guard(fMutex);
    auto found = fEntries.find(looperToken);
    if (found == fEntries.end() || found->second.looper == nullptr)
        return false;
    if (looper != nullptr)
        *looper = found->second.looper;
    if (port != nullptr)
        *port = found->second.port;
    if (lock != nullptr)
        *lock = found->second.lock;
    return true;
}

bool TokenSpace::FindLooper(const BLooper* looper, int32* token,
                            std::shared_ptr<LooperPort>* port) const {
    std::shared_lock<std::shared_mutex> guard(fMutex);
    // The pointer serves only as a key and is never dereferenced, so a stale one is harmless here.
    auto found = fLooperTokens.find(looper);
    if (found == fLooperTokens.end())
        return false;
    auto entry = fEntries.find(found->second);
    if (entry == fEntries.end())
        return false;
    *token = found->second;
    *port = entry->second.port;
    return true;
}

int32 TokenSpace::LooperTokenOf(int32 handlerToken) const {
    std::shared_lock<std::shared_mutex> guard(fMutex);
    auto found = fEntries.find(handlerToken);
    return found == fEntries.end() ? -1 : found->second.looperToken;
}

BHandler* TokenSpace::HandlerIn(int32 handlerToken, int32 looperToken) const {
    std::shared_lock<std::shared_mutex> guard(fMutex);
    auto found = fEntries.find(handlerToken);
    // The handler must still belong to the looper the caller expects. If handler 7 has moved from
    // looper 3 to looper 5, HandlerIn(7, 3) gives null.
    if (found == fEntries.end() || found->second.looperToken != looperToken)
        return nullptr;
    return found->second.handler;
}

status_t TokenSpace::CheckTarget(int32 looperToken, int32 handlerToken) const {
    std::shared_lock<std::shared_mutex> guard(fMutex);
    auto looper = fEntries.find(looperToken);
    // An entry without a looper pointer is a plain handler, so its token is refused as a looper's.
    if (looper == fEntries.end() || looper->second.looper == nullptr)
        return B_BAD_PORT_ID;
    // A negative handler token names no particular handler, so a live looper is enough.
    if (handlerToken < 0)
        return B_OK;
    auto handler = fEntries.find(handlerToken);
    if (handler == fEntries.end() || handler->second.looperToken != looperToken)
        return B_BAD_HANDLER;
    return B_OK;
}

void TokenSpace::SetLooperThread(thread_id thread, BLooper* looper) {
    std::lock_guard<std::shared_mutex> guard(fMutex);
    fLooperThreads[thread] = looper;
}

void TokenSpace::RemoveLooperThread(thread_id thread) {
    std::lock_guard<std::shared_mutex> guard(fMutex);
    fLooperThreads.erase(thread);
}

BLooper* TokenSpace::LooperForThread(thread_id thread) const {
    std::shared_lock<std::shared_mutex> guard(fMutex);
    auto found = fLooperThreads.find(thread);
    return found == fLooperThreads.end() ? nullptr : found->second;
}

} // namespace BPrivate

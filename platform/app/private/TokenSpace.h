// The process-wide table of handler and looper tokens.
//
// Messengers name targets by token; a token is never reused during a run, so
// a stale messenger can only find nothing. The table also maps looper
// threads to loopers. One mutex guards it; lookups copy out what the caller
// needs (the port and the lock, both shared) so nothing is used under it.
#pragma once

#include <OS.h>

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

class BHandler;
class BLooper;

namespace BPrivate {

class LooperLock;
class LooperPort;

class TokenSpace {
public:
    // The one table; never destroyed, so it stays usable during exit.
    static TokenSpace& Default();

    int32 NewHandlerToken(BHandler* handler);
    void RemoveToken(int32 token);
    // Records which looper holds a handler (-1: none).
    void SetHandlerLooper(int32 handlerToken, int32 looperToken);
    void RegisterLooper(int32 token, BLooper* looper, std::shared_ptr<LooperPort> port,
                        std::shared_ptr<LooperLock> lock);

    // The looper of a token, with its port and lock; false when it is gone.
    bool GetLooper(int32 looperToken, BLooper** looper, std::shared_ptr<LooperPort>* port,
                   std::shared_ptr<LooperLock>* lock) const;
    // The token and port of a looper object that is still registered; false
    // once it is deleted. The pointer is only compared, never followed, so a
    // caller may hold one to a looper that another thread just deleted.
    bool FindLooper(const BLooper* looper, int32* token, std::shared_ptr<LooperPort>* port) const;
    // The looper token of the handler's looper; -1 when the handler is gone
    // or in no looper.
    int32 LooperTokenOf(int32 handlerToken) const;
    // The handler when it exists and is in that looper, else NULL.
    BHandler* HandlerIn(int32 handlerToken, int32 looperToken) const;
    // B_OK, B_BAD_PORT_ID (looper gone) or B_BAD_HANDLER (handler gone or moved).
    status_t CheckTarget(int32 looperToken, int32 handlerToken) const;

    void SetLooperThread(thread_id thread, BLooper* looper);
    void RemoveLooperThread(thread_id thread);
    BLooper* LooperForThread(thread_id thread) const;

private:
    TokenSpace() = default;

    struct Entry {
        BHandler* handler = nullptr; // borrowed; removed by the handler's destructor
        int32 looperToken = -1;
        BLooper* looper = nullptr; // set for a looper's own token
        std::shared_ptr<LooperPort> port;
        std::shared_ptr<LooperLock> lock;
    };

    // Lookups (every send to a handler, every delivery) only read.
    mutable std::shared_mutex fMutex;
    int32 fNextToken = 1;
    std::unordered_map<int32, Entry> fEntries;
    std::unordered_map<const BLooper*, int32> fLooperTokens;
    std::unordered_map<thread_id, BLooper*> fLooperThreads;
};

} // namespace BPrivate

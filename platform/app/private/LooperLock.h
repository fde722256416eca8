// The lock of one looper, shared with the token table so that it outlives
// the looper.
//
// A thread that locks a looper through a messenger or a handler may find the
// looper deleted by the time it gets the lock; the looper's destructor clears
// `alive` while it holds the lock, so whoever locks afterwards sees it and
// gives the lock back instead of touching a freed looper.
#pragma once

#include <Locker.h>

#include <atomic>

namespace BPrivate {

class LooperLock {
public:
    explicit LooperLock(const char* name) : fLocker(name) {}

    bool Lock() { return fLocker.Lock(); }
    status_t LockWithTimeout(bigtime_t timeout) { return fLocker.LockWithTimeout(timeout); }
    void Unlock() { fLocker.Unlock(); }
    bool IsLocked() const { return fLocker.IsLocked(); }
    thread_id LockingThread() const { return fLocker.LockingThread(); }
    int32 CountLocks() const { return fLocker.CountLocks(); }
    int32 CountLockRequests() const { return fLocker.CountLockRequests(); }

    // Locks and checks the looper is still there (B_BAD_PORT_ID when not).
    status_t LockAlive(bigtime_t timeout);
    bool IsAlive() const { return fAlive.load(std::memory_order_acquire); }
    // Called by the looper's destructor with the lock held.
    void MarkDead() { fAlive.store(false, std::memory_order_release); }

private:
    BLocker fLocker;
    std::atomic<bool> fAlive{true};
};

} // namespace BPrivate

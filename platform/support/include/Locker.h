// BLocker: a recursive lock owned by a platform thread.
//
// The holder's thread id and the recursion depth are kept in atomics, so the
// uncontended Lock() is one compare-and-swap and Unlock() one store, with no
// system call; only a contended Lock() takes the inner mutex and waits, through
// BPrivate::interruptible_wait, so that kill_thread reaches a waiter (a killed
// waiter never gets the lock).
#pragma once

#include <OS.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

class BLocker {
public:
    BLocker();
    explicit BLocker(const char* name);
    BLocker(const char* name, bool benaphoreStyle);
    ~BLocker();

    BLocker(const BLocker&) = delete;
    BLocker& operator=(const BLocker&) = delete;

    // True once the calling thread holds the lock (false when it was killed
    // while waiting and is already unwinding).
    bool Lock();
    // B_OK, B_TIMED_OUT, or B_WOULD_BLOCK for a zero timeout when another
    // thread holds the lock.
    status_t LockWithTimeout(bigtime_t timeout);
    // Only the holder may unlock; a call from another thread is ignored.
    void Unlock();

    const char* Name() const;
    // True when the calling thread holds the lock.
    bool IsLocked() const;
    // The holder's id, or -1 when the lock is free.
    thread_id LockingThread() const;
    // The holder's recursion depth (0 when free).
    int32 CountLocks() const;
    // The holder plus every thread waiting for the lock.
    int32 CountLockRequests() const;

private:
    status_t AcquireSlow(thread_id self, bigtime_t deadline);

    std::string fName;
    std::atomic<thread_id> fOwner{-1};
    std::atomic<int32> fDepth{0};
    std::atomic<int32> fWaiters{0};
    std::mutex fMutex;
    std::condition_variable fCondition;
};

#include <Locker.h>

#include <private/kernel/ThreadWait.h>

BLocker::BLocker() : BLocker("some BLocker") {}

BLocker::BLocker(const char* name) : fName(name != nullptr ? name : "") {}

BLocker::BLocker(const char* name, bool /*benaphoreStyle*/) : BLocker(name) {}

BLocker::~BLocker() = default;

bool BLocker::Lock() {
    return LockWithTimeout(B_INFINITE_TIMEOUT) == B_OK;
}

status_t BLocker::LockWithTimeout(bigtime_t timeout) {
    const thread_id self = find_thread(nullptr);
    if (fOwner.load(std::memory_order_relaxed) == self) {
        // Only the holder changes the depth, so no read-modify-write is needed.
        fDepth.store(fDepth.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return B_OK;
    }
    thread_id expected = -1;
    if (fOwner.compare_exchange_strong(expected, self)) {
        fDepth.store(1, std::memory_order_relaxed);
        return B_OK;
    }
    if (timeout <= 0)
        return B_WOULD_BLOCK;
    bigtime_t deadline = B_INFINITE_TIMEOUT;
    if (timeout != B_INFINITE_TIMEOUT) {
        const bigtime_t now = system_time();
        deadline = timeout >= B_INFINITE_TIMEOUT - now ? B_INFINITE_TIMEOUT : now + timeout;
    }
    return AcquireSlow(self, deadline);
}

status_t BLocker::AcquireSlow(thread_id self, bigtime_t deadline) {
    // The waiter counts itself before it looks at the owner again, and Unlock
    // clears the owner before it looks at the count: with both in one total
    // order, a waiter that saw the lock held is seen by the unlock.
    fWaiters.fetch_add(1);
    status_t status;
    try {
        std::unique_lock lock(fMutex);
        status = BPrivate::interruptible_wait(fCondition, lock, deadline, [&] {
            thread_id expected = -1;
            return fOwner.compare_exchange_strong(expected, self);
        });
    } catch (...) {
        fWaiters.fetch_sub(1);
        throw;
    }
    fWaiters.fetch_sub(1);
    if (status != B_OK)
        return status;
    fDepth.store(1, std::memory_order_relaxed);
    return B_OK;
}

void BLocker::Unlock() {
    if (fOwner.load(std::memory_order_relaxed) != find_thread(nullptr))
        return;
    const int32 depth = fDepth.load(std::memory_order_relaxed) - 1;
    fDepth.store(depth, std::memory_order_relaxed);
    if (depth > 0)
        return;
    fOwner.store(-1);
    if (fWaiters.load() > 0) {
        std::lock_guard guard(fMutex);
        fCondition.notify_all();
    }
}

const char* BLocker::Name() const {
    return fName.c_str();
}

bool BLocker::IsLocked() const {
    return fOwner.load() == find_thread(nullptr);
}

thread_id BLocker::LockingThread() const {
    return fOwner.load();
}

int32 BLocker::CountLocks() const {
    return fOwner.load() == -1 ? 0 : fDepth.load(std::memory_order_relaxed);
}

int32 BLocker::CountLockRequests() const {
    return fWaiters.load() + (fOwner.load() != -1 ? 1 : 0);
}

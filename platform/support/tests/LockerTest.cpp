// BLocker and BAutolock: recursion, timeouts, request counts, contention,
// and a killed waiter.

#include <Autolock.h>
#include <Locker.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

// Checks the recursive lock and its scoped guard, using helper threads to cause contention. The
// main thread usually takes the lock first, starts helpers that block on it, and waits for
// CountLockRequests to show they have arrived before it goes on. That count covers the holder once
// plus each waiter, so it also proves that a finished, timed-out or killed thread left nothing
// behind. Waits on a condition are bounded by this limit of ten seconds, so a lost wakeup fails a
// test instead of hanging it.
constexpr bigtime_t kPatience = 10000000;

// Polls about once a millisecond until the condition holds, answering false once the deadline has
// passed. The condition is tested before the clock, so one that already holds succeeds at once.
bool wait_until(const std::function<bool()>& condition) {
    const bigtime_t deadline = system_time() + kPatience;
    while (!condition()) {
        if (system_time() > deadline)
            return false;
        snooze(1000);
    }
    return true;
}

// Takes a failing get_thread_info to mean that the thread has ended.
bool finished(thread_id thread) {
    thread_info info;
    return get_thread_info(thread, &info) != B_OK;
}

// Runs `body` on a platform thread; joins it (killing it first if it hangs).
class Helper {
public:
    // The thread gets a pointer to this object, so the Helper must stay where it is until it is
    // joined. A spawned thread stays suspended until resume_thread, so fBody and fThread are both
    // set before the body runs.
    explicit Helper(std::function<void()> body) : fBody(std::move(body)) {
        fThread = spawn_thread(
            [](void* data) -> int32 {
                static_cast<Helper*>(data)->fBody();
                return B_OK;
            },
            "locker helper", B_NORMAL_PRIORITY, this);
        resume_thread(fThread);
    }
    // Joining here means the body can't outlive the Helper, or variables it captured that were
    // declared before the Helper.
    ~Helper() { Join(); }

    // May be called more than once: the first call collects the exit status and sets fThread to
    // -1, and later calls, such as the destructor's, return the stored status. If spawning failed,
    // fThread is already negative and the answer is B_ERROR.
    status_t Join() {
        if (fThread < 0)
            return fStatus;
        if (!wait_until([&] { return finished(fThread); }))
            kill_thread(fThread);
        wait_for_thread(fThread, &fStatus);
        fThread = -1;
        return fStatus;
    }
    // Valid only before Join, which resets it to -1.
    thread_id Thread() const { return fThread; }

private:
    std::function<void()> fBody;
    thread_id fThread = -1;
    status_t fStatus = B_ERROR;
};

// A lockable that is not a BLocker, as a looper is.
struct CountingLockable {
    bool allow = true;
    int locks = 0;
    int unlocks = 0;
    bool Lock() {
        locks++;
        return allow;
    }
    void Unlock() { unlocks++; }
};

} // namespace

TEST(LockerTest, RecursionAndCounts) {
    BLocker locker("recursive");
    EXPECT_STREQ(locker.Name(), "recursive");
    EXPECT_FALSE(locker.IsLocked());
    EXPECT_EQ(locker.LockingThread(), -1);
    EXPECT_EQ(locker.CountLocks(), 0);
    EXPECT_EQ(locker.CountLockRequests(), 0);

    ASSERT_TRUE(locker.Lock());
    ASSERT_TRUE(locker.Lock());
    // A timeout of 0 still succeeds because this thread already holds the lock.
    ASSERT_EQ(locker.LockWithTimeout(0), B_OK);
    EXPECT_TRUE(locker.IsLocked());
    EXPECT_EQ(locker.LockingThread(), find_thread(nullptr));
    EXPECT_EQ(locker.CountLocks(), 3);
    // Recursion counts the holder once.
    EXPECT_EQ(locker.CountLockRequests(), 1);
    locker.Unlock();
    // Two unlocks against three locks: the lock is freed only by the third.
    locker.Unlock();
    EXPECT_TRUE(locker.IsLocked());
    locker.Unlock();
    EXPECT_FALSE(locker.IsLocked());
    EXPECT_EQ(locker.CountLocks(), 0);
    EXPECT_EQ(locker.CountLockRequests(), 0);
    // An unlock without the lock is ignored.
    locker.Unlock();
    EXPECT_EQ(locker.CountLockRequests(), 0);
}

TEST(LockerTest, HeldElsewhereTimesOutAndCountsWaiters) {
    BLocker locker;
    ASSERT_TRUE(locker.Lock());
    // The results start at 1, which is none of the statuses expected below, so a body that never
    // ran would show up.
    std::atomic<status_t> zero{1}, timed{1}, waited{1};
    {
        Helper helper([&] {
            zero = locker.LockWithTimeout(0);
            timed = locker.LockWithTimeout(20000);
            // IsLocked asks about the calling thread, so it is false here although the main thread
            // holds the lock.
            EXPECT_FALSE(locker.IsLocked());
        });
        EXPECT_EQ(helper.Join(), B_OK);
    }
    EXPECT_EQ(zero.load(), B_WOULD_BLOCK);
    EXPECT_EQ(timed.load(), B_TIMED_OUT);
    // Both failed attempts have withdrawn their requests, leaving only the holder.
    EXPECT_EQ(locker.CountLockRequests(), 1);

    Helper first([&] {
        waited = locker.LockWithTimeout(B_INFINITE_TIMEOUT);
        locker.Unlock();
    });
    Helper second([&] {
        if (locker.Lock())
            locker.Unlock();
    });
    // One holder and two waiters make 3. Unlocking before both have arrived would let a helper
    // lock without contention.
    ASSERT_TRUE(wait_until([&] { return locker.CountLockRequests() == 3; }));
    locker.Unlock();
    EXPECT_EQ(first.Join(), B_OK);
    EXPECT_EQ(second.Join(), B_OK);
    EXPECT_EQ(waited.load(), B_OK);
    EXPECT_EQ(locker.CountLockRequests(), 0);
}

TEST(LockerTest, ContendedCounterStaysExact) {
    BLocker locker("counter");
    // A plain integer on purpose: only the lock keeps increments from being lost. The total must
    // be 4 * 20000 = 80000.
    int64 counter = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    {
        Helper* helpers[kThreads];
        for (Helper*& helper : helpers) {
            helper = new Helper([&] {
                for (int i = 0; i < kRounds; i++) {
                    BAutolock lock(locker);
                    ASSERT_TRUE(lock.IsLocked());
                    counter++;
                }
            });
        }
        // Deleting a helper joins it, so the counter is read only after the threads are done.
        for (Helper* helper : helpers)
            delete helper;
    }
    EXPECT_EQ(counter, int64(kThreads) * kRounds);
    EXPECT_EQ(locker.CountLockRequests(), 0);
}

TEST(LockerTest, KilledWaiterDoesNotGetTheLock) {
    BLocker locker;
    ASSERT_TRUE(locker.Lock());
    std::atomic<bool> got{false};
    std::atomic<bool> unwound{false};
    Helper helper([&] {
        // Its destructor sets the flag, which shows that killing the thread still unwinds its
        // stack.
        struct Mark {
            std::atomic<bool>& flag;
            ~Mark() { flag = true; }
        } mark{unwound};
        got = locker.Lock();
    });
    // Wait until the helper is queued behind the holder, so that the kill hits it while it is
    // blocked in Lock.
    ASSERT_TRUE(wait_until([&] { return locker.CountLockRequests() == 2; }));
    ASSERT_EQ(kill_thread(helper.Thread()), B_OK);
    status_t status = helper.Join();
    EXPECT_EQ(status, B_INTERRUPTED);
    EXPECT_TRUE(unwound.load());
    // The assignment is never reached, since Lock did not return in the killed thread.
    EXPECT_FALSE(got.load());
    // The killed waiter's request must be taken back, or the lock would later be handed to a
    // thread that is gone.
    EXPECT_EQ(locker.CountLockRequests(), 1);
    EXPECT_EQ(locker.LockingThread(), find_thread(nullptr));
    locker.Unlock();
    EXPECT_EQ(locker.CountLockRequests(), 0);
}

TEST(AutolockTest, LocksAndUnlocks) {
    BLocker locker;
    {
        BAutolock lock(&locker);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_TRUE(locker.IsLocked());
    }
    EXPECT_FALSE(locker.IsLocked());
    {
        // A guard on a null locker reports that it is not locked, and its destructor has nothing
        // to unlock. The cast chooses the overload.
        BAutolock lock(static_cast<BLocker*>(nullptr));
        EXPECT_FALSE(lock.IsLocked());
    }
    CountingLockable lockable;
    {
        BAutolock lock(&lockable);
        EXPECT_TRUE(lock.IsLocked());
    }
    EXPECT_EQ(lockable.unlocks, 1);
    lockable.allow = false;
    {
        BAutolock lock(&lockable);
        EXPECT_FALSE(lock.IsLocked());
    }
    // What failed to lock is not unlocked.
    EXPECT_EQ(lockable.locks, 2);
    EXPECT_EQ(lockable.unlocks, 1);
}

// Killable waits of the kits: interruptible_wait and check_thread_killed.

#include <OS.h>
#include <private/kernel/ThreadWait.h>

#include "ThreadFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>

using testing_support::join_within;
using testing_support::state_of;
using testing_support::wait_until;

namespace {

// Checks killable waits against a second thread, which either blocks in interruptible_wait or
// loops over check_thread_killed. A test waits until the thread's state or step counter shows that
// it is where it should be, then notifies, suspends or kills it and joins it. Waitable is shared
// by both threads and lives on the test's stack, so the join has to come before the test returns.
// Its result starts at 1, which differs from B_OK, so a wait that never returned can be told
// apart.
struct Waitable {
    std::mutex mutex;
    std::condition_variable condition;
    bool ready = false;
    std::atomic<status_t> result{1};
    std::atomic<int> steps{0};
};

int32 wait_forever(void* data) {
    Waitable& waitable = *static_cast<Waitable*>(data);
    std::unique_lock lock(waitable.mutex);
    waitable.result = BPrivate::interruptible_wait(waitable.condition, lock, B_INFINITE_TIMEOUT,
                                                   [&] { return waitable.ready; });
    return B_OK;
}

} // namespace

TEST(ThreadWaitTest, ReadyTimeoutAndNotify) {
    Waitable waitable;
    std::unique_lock lock(waitable.mutex);
    // The deadline is an absolute time, here 10 ms ahead, and nobody sets ready, so only the clock
    // can end this wait.
    EXPECT_EQ(BPrivate::interruptible_wait(waitable.condition, lock, system_time() + 10000,
                                           [&] { return waitable.ready; }),
              B_TIMED_OUT);
    EXPECT_TRUE(lock.owns_lock());
    waitable.ready = true;
    // The deadline has already passed, but a true predicate wins over it.
    EXPECT_EQ(BPrivate::interruptible_wait(waitable.condition, lock, system_time() - 1,
                                           [&] { return waitable.ready; }),
              B_OK);
    waitable.ready = false;
    // wait_forever has to take this mutex before it can start waiting.
    lock.unlock();

    const thread_id thread = spawn_thread(wait_forever, "waiting", B_NORMAL_PRIORITY, &waitable);
    ASSERT_EQ(resume_thread(thread), B_OK);
    ASSERT_TRUE(wait_until([&] { return state_of(thread) == B_THREAD_WAITING; }));
    {
        std::lock_guard guard(waitable.mutex);
        waitable.ready = true;
        waitable.condition.notify_all();
    }
    ASSERT_EQ(join_within(thread, nullptr), B_OK);
    EXPECT_EQ(waitable.result.load(), B_OK);
    EXPECT_FALSE(BPrivate::thread_kill_pending());
}

TEST(ThreadWaitTest, KillWhileTheKillerHoldsTheWaitersMutex) {
    Waitable waitable;
    const thread_id thread = spawn_thread(wait_forever, "waiting", B_NORMAL_PRIORITY, &waitable);
    ASSERT_EQ(resume_thread(thread), B_OK);
    ASSERT_TRUE(wait_until([&] { return state_of(thread) == B_THREAD_WAITING; }));
    {
        std::lock_guard guard(waitable.mutex);
        // Leaving a condition wait means retaking its mutex, so the killed thread cannot finish
        // while the guard lives. The join therefore stands outside this block.
        ASSERT_EQ(kill_thread(thread), B_OK);
    }
    status_t status = B_OK;
    ASSERT_EQ(join_within(thread, &status), B_OK);
    EXPECT_EQ(status, B_INTERRUPTED);
    // The wait threw instead of answering.
    EXPECT_EQ(waitable.result.load(), 1);
}

TEST(ThreadWaitTest, BusyThreadStopsAndDiesAtItsChecks) {
    Waitable waitable;
    const thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            Waitable& waitable = *static_cast<Waitable*>(data);
            for (;;) {
                // The loop has no exit of its own; a kill ends the thread through this call.
                BPrivate::check_thread_killed();
                waitable.steps++;
                sched_yield();
            }
        },
        "busy", B_NORMAL_PRIORITY, &waitable);
    ASSERT_EQ(resume_thread(thread), B_OK);
    ASSERT_TRUE(wait_until([&] { return waitable.steps.load() > 0; }));
    ASSERT_EQ(suspend_thread(thread), B_OK);
    ASSERT_TRUE(wait_until([&] { return state_of(thread) == B_THREAD_SUSPENDED; }));
    // Read only after the suspension is seen, since the counter may still move until then.
    const int stopped = waitable.steps.load();
    snooze(20000);
    EXPECT_EQ(waitable.steps.load(), stopped);
    ASSERT_EQ(resume_thread(thread), B_OK);
    ASSERT_TRUE(wait_until([&] { return waitable.steps.load() > stopped; }));
    ASSERT_EQ(kill_thread(thread), B_OK);
    status_t status = B_OK;
    ASSERT_EQ(join_within(thread, &status), B_OK);
    EXPECT_EQ(status, B_INTERRUPTED);
}

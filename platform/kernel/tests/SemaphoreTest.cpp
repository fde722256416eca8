// Counting semaphores: counts, timeouts, deletion with waiters, bad ids.

#include <OS.h>

#include "ThreadFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

using testing_support::join_within;
using testing_support::state_of;
using testing_support::wait_until;

namespace {

// INT32_MIN lies far from the counts the tests expect, negative ones included, so a lookup that
// wrote nothing cannot pass for a real count.
int32 count_of(sem_id sem) {
    int32 count = INT32_MIN;
    get_sem_count(sem, &count);
    return count;
}

// Carries a request to the acquiring thread and its outcome back. `result` starts at 1, which is
// neither B_OK nor an error the tests expect, so reading 1 means that the thread is still blocked.
// It is atomic because the test reads it while the thread may write it.
struct Acquirer {
    sem_id sem;
    int32 count = 1;
    std::atomic<status_t> result{1};
};

// Flags of 0 ask for no timeout, so the thread blocks until it gets its units or the semaphore is
// deleted. The outcome goes into `result`; the thread's own exit status is B_OK either way.
int32 acquire_in_thread(void* data) {
    Acquirer& acquirer = *static_cast<Acquirer*>(data);
    acquirer.result = acquire_sem_etc(acquirer.sem, acquirer.count, 0, 0);
    return B_OK;
}

// The thread works on the caller's Acquirer through a pointer, so the caller has to join it before
// that object goes away.
thread_id start_acquirer(Acquirer& acquirer) {
    const thread_id thread =
        spawn_thread(acquire_in_thread, "acquirer", B_NORMAL_PRIORITY, &acquirer);
    resume_thread(thread);
    return thread;
}

} // namespace

// The count runs 3, then 1 after taking two, 4 after releasing three, and 3 after the last
// acquire. The refused calls in between must not move it.
TEST(SemaphoreTest, CountsAcquireAndRelease) {
    const sem_id sem = create_sem(3, "counted");
    ASSERT_GT(sem, 0);
    EXPECT_EQ(acquire_sem_etc(sem, 2, 0, 0), B_OK);
    EXPECT_EQ(count_of(sem), 1);
    // One unit is left but two are asked for: the call fails as a whole and does not take the one
    // it could get.
    EXPECT_EQ(acquire_sem_etc(sem, 2, B_RELATIVE_TIMEOUT, 0), B_WOULD_BLOCK);
    EXPECT_EQ(count_of(sem), 1);
    EXPECT_EQ(release_sem_etc(sem, 3, 0), B_OK);
    EXPECT_EQ(count_of(sem), 4);
    EXPECT_EQ(acquire_sem(sem), B_OK);
    EXPECT_EQ(count_of(sem), 3);
    EXPECT_EQ(acquire_sem_etc(sem, 0, 0, 0), B_BAD_VALUE);
    EXPECT_EQ(release_sem_etc(sem, -1, 0), B_BAD_VALUE);

    sem_info info;
    ASSERT_EQ(get_sem_info(sem, &info), B_OK);
    EXPECT_EQ(info.sem, sem);
    EXPECT_EQ(std::string(info.name), "counted");
    EXPECT_EQ(info.count, 3);
    // This thread made the successful acquires, so it is the latest holder.
    EXPECT_EQ(info.latest_holder, find_thread(nullptr));
    EXPECT_EQ(delete_sem(sem), B_OK);
    EXPECT_EQ(create_sem(-1, "negative"), B_BAD_VALUE);
}

// `timeout` is a function and not a number because an absolute deadline has to be worked out from
// the clock when the test runs; one fixed while the table is built could have passed long before.
struct TimeoutCase {
    const char* name;
    uint32 flags;
    bigtime_t (*timeout)();
    status_t expected;
};

class SemaphoreTimeoutTest : public ::testing::TestWithParam<TimeoutCase> {};

TEST_P(SemaphoreTimeoutTest, UnavailableSemaphore) {
    const TimeoutCase& row = GetParam();
    const sem_id sem = create_sem(0, row.name);
    // Read before the timeout is worked out, so that the measured span covers the whole wait.
    const bigtime_t before = system_time();
    const bigtime_t timeout = row.timeout();
    EXPECT_EQ(acquire_sem_etc(sem, 1, row.flags, timeout), row.expected);
    // Only a positive relative timeout states how long the wait must last; an absolute one is a
    // moment on the clock and cannot be compared with a span.
    if (row.expected == B_TIMED_OUT && (row.flags & B_RELATIVE_TIMEOUT) != 0 && timeout > 0) {
        EXPECT_GE(system_time() - before, timeout);
    }
    // A failed wait leaves nothing behind in the count.
    EXPECT_EQ(count_of(sem), 0);
    delete_sem(sem);
}

INSTANTIATE_TEST_SUITE_P(
    Timeouts, SemaphoreTimeoutTest,
    ::testing::Values(TimeoutCase{"relativeZero", B_RELATIVE_TIMEOUT, [] { return bigtime_t(0); },
                                  B_WOULD_BLOCK},
                      TimeoutCase{"relativeNegative", B_RELATIVE_TIMEOUT,
                                  [] { return bigtime_t(-5); }, B_WOULD_BLOCK},
                      TimeoutCase{"relativeShort", B_RELATIVE_TIMEOUT,
                                  [] { return bigtime_t(20000); }, B_TIMED_OUT},
                      TimeoutCase{"absolutePast", B_ABSOLUTE_TIMEOUT,
                                  [] { return system_time() - 1000; }, B_TIMED_OUT},
                      TimeoutCase{"absoluteSoon", B_ABSOLUTE_TIMEOUT,
                                  [] { return system_time() + 20000; }, B_TIMED_OUT}),
    [](const ::testing::TestParamInfo<TimeoutCase>& info) { return std::string(info.param.name); });

// Each blocked request lowers the count by the units it wants, so three waiters for one unit bring
// it from 0 to -3. The test waits for that value before deleting, so that all three are blocked
// when the semaphore goes away.
TEST(SemaphoreTest, DeleteWakesEveryWaiter) {
    const sem_id sem = create_sem(0, "deleted");
    // Sized once and never grown: the threads keep pointers to the elements, and the atomic member
    // makes them impossible to move.
    std::vector<Acquirer> acquirers(3);
    std::vector<thread_id> threads;
    for (Acquirer& acquirer : acquirers) {
        acquirer.sem = sem;
        threads.push_back(start_acquirer(acquirer));
    }
    ASSERT_TRUE(wait_until([&] { return count_of(sem) == -3; }));
    for (thread_id thread : threads)
        EXPECT_EQ(state_of(thread), B_THREAD_WAITING);
    ASSERT_EQ(delete_sem(sem), B_OK);
    for (size_t i = 0; i < threads.size(); i++) {
        ASSERT_EQ(join_within(threads[i], nullptr), B_OK);
        EXPECT_EQ(acquirers[i].result.load(), B_BAD_SEM_ID);
    }
}

// A request for three units takes the count from 0 to -3. Two releases raise it to -1 and the
// waiter stays blocked with `result` still 1; the third makes it 0 and completes the whole request
// at once.
TEST(SemaphoreTest, WaiterForSeveralUnitsWaitsForAllOfThem) {
    const sem_id sem = create_sem(0, "several");
    Acquirer big;
    big.sem = sem;
    big.count = 3;
    const thread_id thread = start_acquirer(big);
    ASSERT_TRUE(wait_until([&] { return count_of(sem) == -3; }));
    release_sem(sem);
    release_sem(sem);
    EXPECT_EQ(count_of(sem), -1);
    EXPECT_EQ(big.result.load(), 1);
    // A later small request queues behind the big one instead of starving it.
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_WOULD_BLOCK);
    release_sem(sem);
    ASSERT_EQ(join_within(thread, nullptr), B_OK);
    EXPECT_EQ(big.result.load(), B_OK);
    EXPECT_EQ(count_of(sem), 0);
    delete_sem(sem);
}

// Tries a deleted id, a negative one, zero and one far above those handed out so far. A call that
// would block on a good semaphore has to return at once here.
TEST(SemaphoreTest, BadIdsAnswerBadSemId) {
    const sem_id deleted = create_sem(1, "gone");
    ASSERT_EQ(delete_sem(deleted), B_OK);
    int32 count;
    sem_info info;
    for (sem_id bad : {deleted, sem_id(-1), sem_id(0), sem_id(999999)}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(acquire_sem(bad), B_BAD_SEM_ID);
        EXPECT_EQ(acquire_sem_etc(bad, 1, B_RELATIVE_TIMEOUT, 0), B_BAD_SEM_ID);
        EXPECT_EQ(release_sem(bad), B_BAD_SEM_ID);
        EXPECT_EQ(get_sem_count(bad, &count), B_BAD_SEM_ID);
        EXPECT_EQ(get_sem_info(bad, &info), B_BAD_SEM_ID);
        EXPECT_EQ(delete_sem(bad), B_BAD_SEM_ID);
    }
    const sem_id next = create_sem(0, "next");
    // Ids grow and are not handed out again at once, so a stale id does not reach the next
    // semaphore.
    EXPECT_GT(next, deleted);
    delete_sem(next);
}

// The two semaphores make the threads take strict turns: this one releases `ping` and waits for
// `pong`, the other does the reverse. A lost wake-up in any of the 5000 rounds would stop both.
TEST(SemaphoreTest, PingPongBetweenThreads) {
    struct Pair {
        sem_id ping;
        sem_id pong;
        int32 rounds;
    } pair{create_sem(0, "ping"), create_sem(0, "pong"), 5000};
    const thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            Pair& pair = *static_cast<Pair*>(data);
            for (int32 i = 0; i < pair.rounds; i++) {
                // A failed call ends the thread with B_ERROR, which the test sees after the join.
                if (acquire_sem(pair.ping) != B_OK || release_sem(pair.pong) != B_OK)
                    return B_ERROR;
            }
            return B_OK;
        },
        "ponger", B_NORMAL_PRIORITY, &pair);
    ASSERT_EQ(resume_thread(thread), B_OK);
    for (int32 i = 0; i < pair.rounds; i++) {
        ASSERT_EQ(release_sem(pair.ping), B_OK);
        // Bounded to ten seconds, so that a lost wake-up fails the test instead of blocking it for
        // good.
        ASSERT_EQ(acquire_sem_etc(pair.pong, 1, B_RELATIVE_TIMEOUT, 10000000), B_OK);
    }
    status_t status = B_ERROR;
    ASSERT_EQ(join_within(thread, &status), B_OK);
    EXPECT_EQ(status, B_OK);
    delete_sem(pair.ping);
    delete_sem(pair.pong);
}

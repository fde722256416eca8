// Threads: spawn/resume, suspend, kill, exit, wait, names and priorities.

#include <OS.h>
#include <private/kernel/ThreadWait.h>

#include "ThreadFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <thread>

using testing_support::join_within;
using testing_support::state_of;
using testing_support::wait_until;

namespace {

// Counts the destructions of objects a thread body kept on its stack.
struct Witness {
    // Holds a reference, so the counter must outlive the Witness. A count that went up shows that
    // unwinding really ran the destructors of the thread's stack.
    explicit Witness(std::atomic<int>& counter) : fCounter(counter) {}
    ~Witness() { fCounter++; }
    std::atomic<int>& fCounter;
};

// State passed to a thread body through its void* argument. It lives on the test's stack, so the
// thread must be joined before the test returns. What both sides touch while the thread runs is
// atomic; `later` is plain because the test reads it only after the join.
struct Shared {
    std::atomic<int> destroyed{0};
    std::atomic<int> steps{0};
    std::atomic<bool> started{false};
    sem_id sem = -1;
    status_t later[2] = {B_OK, B_OK};
};

// The pointer itself carries the number and is never followed: a data argument of 9 gives exit
// status 9, and null gives 0.
int32 return_data(void* data) {
    return static_cast<int32>(reinterpret_cast<intptr_t>(data));
}

// exit_thread leaves by throwing thread_exited, which the entry of a spawned thread catches.
// `inner` is therefore destroyed on the way out although the function never returns.
[[noreturn]] void leave_deep_inside(Shared& shared) {
    Witness inner(shared.destroyed);
    exit_thread(77);
}

} // namespace

// A spawned thread stays suspended until it is resumed, and the value its function returns becomes
// the exit status that the join hands over.
TEST(ThreadTest, SpawnedThreadWaitsForResume) {
    Shared shared;
    const thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            static_cast<Shared*>(data)->started = true;
            return 5;
        },
        "waiter", B_NORMAL_PRIORITY, &shared);
    ASSERT_GT(thread, 0);
    EXPECT_EQ(state_of(thread), B_THREAD_SUSPENDED);
    // Gives a thread that started too early 20 ms to show itself before the flag is checked.
    snooze(20000);
    EXPECT_FALSE(shared.started.load());
    ASSERT_EQ(resume_thread(thread), B_OK);
    status_t status = B_ERROR;
    ASSERT_EQ(join_within(thread, &status), B_OK);
    EXPECT_TRUE(shared.started.load());
    EXPECT_EQ(status, 5);
}

// Calls no resume_thread on purpose: the wait alone must start the thread, or it would never end.
TEST(ThreadTest, WaitForThreadResumesAThreadNeverResumed) {
    const thread_id thread =
        spawn_thread(return_data, "never resumed", B_NORMAL_PRIORITY, reinterpret_cast<void*>(9));
    ASSERT_GT(thread, 0);
    status_t status = B_ERROR;
    EXPECT_EQ(wait_for_thread(thread, &status), B_OK);
    EXPECT_EQ(status, 9);
    // The record is gone once waited for; ids are not reused.
    EXPECT_EQ(wait_for_thread(thread, &status), B_BAD_THREAD_ID);
    // A larger id for the next thread shows that the number just freed was not handed out again.
    const thread_id next = spawn_thread(return_data, "next", B_NORMAL_PRIORITY, nullptr);
    EXPECT_GT(next, thread);
    EXPECT_EQ(wait_for_thread(next, nullptr), B_OK);
}

// Covers a negative id, zero and one far above those in use; each call must refuse them without
// blocking.
TEST(ThreadTest, BadThreadIds) {
    status_t status;
    for (thread_id bad : {-1, 0, 999999}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(wait_for_thread(bad, &status), B_BAD_THREAD_ID);
        EXPECT_EQ(resume_thread(bad), B_BAD_THREAD_ID);
        EXPECT_EQ(suspend_thread(bad), B_BAD_THREAD_ID);
        EXPECT_EQ(kill_thread(bad), B_BAD_THREAD_ID);
        EXPECT_EQ(rename_thread(bad, "x"), B_BAD_THREAD_ID);
        thread_info info;
        EXPECT_EQ(get_thread_info(bad, &info), B_BAD_THREAD_ID);
    }
    EXPECT_EQ(spawn_thread(nullptr, "no function", B_NORMAL_PRIORITY, nullptr), B_BAD_VALUE);
    // A thread that waited for itself would never return, so the call is refused.
    EXPECT_EQ(wait_for_thread(find_thread(nullptr), &status), B_NOT_ALLOWED);
    // Nothing would catch the unwinding of the main thread.
    EXPECT_EQ(kill_thread(find_thread(nullptr)), B_NOT_ALLOWED);
}

// Two Witness objects are alive when the thread exits, one in the body and one in the nested call.
// A count of 2 shows that the exit unwound both frames and did not just end the thread.
TEST(ThreadTest, ExitThreadUnwindsWithItsStatus) {
    Shared shared;
    const thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            Shared& shared = *static_cast<Shared*>(data);
            Witness outer(shared.destroyed);
            // Does not return, which is why the lambda needs no return statement after it.
            leave_deep_inside(shared);
        },
        "exiting", B_NORMAL_PRIORITY, &shared);
    ASSERT_EQ(resume_thread(thread), B_OK);
    status_t status = B_ERROR;
    ASSERT_EQ(join_within(thread, &status), B_OK);
    EXPECT_EQ(status, 77);
    EXPECT_EQ(shared.destroyed.load(), 2);
}

// The semaphore holds the thread back until all resumes have been made. The first one starts it
// and the other two leave a single remembered resume. The first suspend uses that up and returns
// at once, giving step 1; the second really stops the thread until the last resume, which gives
// step 2.
TEST(ThreadTest, ResumeBeforeSuspendIsRememberedOnce) {
    Shared shared;
    shared.sem = create_sem(0, "go");
    const thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            Shared& shared = *static_cast<Shared*>(data);
            acquire_sem(shared.sem);
            for (int i = 0; i < 2; i++) {
                suspend_thread(find_thread(nullptr));
                shared.steps++;
            }
            return B_OK;
        },
        "resumed early", B_NORMAL_PRIORITY, &shared);
    ASSERT_EQ(resume_thread(thread), B_OK);
    // Two resumes before any suspend count as one.
    ASSERT_EQ(resume_thread(thread), B_OK);
    ASSERT_EQ(resume_thread(thread), B_OK);
    release_sem(shared.sem);
    ASSERT_TRUE(wait_until([&] { return shared.steps.load() == 1; }));
    ASSERT_TRUE(wait_until([&] { return state_of(thread) == B_THREAD_SUSPENDED; }));
    // Checked again once the thread is seen suspended: had both early resumes been remembered, the
    // second suspend would have passed as well and the count would be 2.
    EXPECT_EQ(shared.steps.load(), 1);
    ASSERT_EQ(resume_thread(thread), B_OK);
    EXPECT_EQ(join_within(thread, nullptr), B_OK);
    EXPECT_EQ(shared.steps.load(), 2);
    delete_sem(shared.sem);
}

// A suspend from outside is only a request, which the target honours in a wait. The snooze in the
// loop is that wait here; a loop without one, or without check_thread_killed, would run on.
TEST(ThreadTest, SuspendOfAnotherThreadStopsItAtItsNextWait) {
    Shared shared;
    const thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            Shared& shared = *static_cast<Shared*>(data);
            for (;;) {
                shared.steps++;
                snooze(500);
            }
        },
        "busy", B_NORMAL_PRIORITY, &shared);
    ASSERT_EQ(resume_thread(thread), B_OK);
    ASSERT_TRUE(wait_until([&] { return shared.steps.load() > 0; }));
    ASSERT_EQ(suspend_thread(thread), B_OK);
    ASSERT_TRUE(wait_until([&] { return state_of(thread) == B_THREAD_SUSPENDED; }));
    // Read only after the state shows the thread suspended, since a step could still be counted
    // between the request and the stop.
    const int stopped = shared.steps.load();
    snooze(20000);
    EXPECT_EQ(shared.steps.load(), stopped);
    ASSERT_EQ(resume_thread(thread), B_OK);
    EXPECT_TRUE(wait_until([&] { return shared.steps.load() > stopped; }));
    // The loop has no end of its own, so the kill is what ends it; a killed thread reports
    // B_INTERRUPTED as its status.
    ASSERT_EQ(kill_thread(thread), B_OK);
    status_t status = B_OK;
    EXPECT_EQ(join_within(thread, &status), B_OK);
    EXPECT_EQ(status, B_INTERRUPTED);
}

// Kill of a thread blocked in each kind of wait, or never resumed.
struct KillCase {
    const char* name;
    int32 blockedState; // 0: the thread is never resumed
    // Runs on the spawned thread and has to block until the kill; a row that returned would end
    // with B_OK and fail the status check. It is not called for a thread that is never resumed.
    void (*block)(Shared& shared);
};

class KillTest : public ::testing::TestWithParam<KillCase> {};

// Kills a thread in a known state, then checks that its stack was unwound, that it ended with
// B_INTERRUPTED, and that waits made by destructors during the unwinding return instead of
// blocking.
TEST_P(KillTest, KilledThreadUnwinds) {
    const KillCase& row = GetParam();
    Shared shared;
    shared.sem = create_sem(0, "never released");
    // A thread function takes one pointer, so the row and the shared state travel together in this
    // struct. It stays on the test's stack until the join.
    struct Start {
        const KillCase* row;
        Shared* shared;
    } start{&row, &shared};
    const thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            Start& start = *static_cast<Start*>(data);
            Shared& shared = *start.shared;
            // Makes two more waits from a destructor while thread_killed is already on its way.
            // Both have to answer B_INTERRUPTED: a second exception leaving a destructor during
            // unwinding would end the program, and a real wait would not come back, as the
            // semaphore never gets a unit.
            struct Later {
                Shared& shared;
                ~Later() {
                    // While unwinding, further waits answer at once.
                    shared.later[0] = snooze(B_INFINITE_TIMEOUT - 1);
                    shared.later[1] = acquire_sem(shared.sem);
                }
            } later{shared};
            // Declared after `later`, so it is destroyed before it and is counted before the
            // further waits are made.
            Witness witness(shared.destroyed);
            shared.started = true;
            start.row->block(shared);
            return B_OK;
        },
        row.name, B_NORMAL_PRIORITY, &start);
    ASSERT_GT(thread, 0);
    if (row.blockedState != 0) {
        ASSERT_EQ(resume_thread(thread), B_OK);
        // Both conditions are needed. `started` is set just before the blocking call, so alone it
        // comes too early; the state alone would not do for the "suspended" row, since a fresh
        // thread has that state before it runs.
        ASSERT_TRUE(wait_until(
            [&] { return shared.started.load() && state_of(thread) == row.blockedState; }));
    }
    ASSERT_EQ(kill_thread(thread), B_OK);
    status_t status = B_OK;
    ASSERT_EQ(join_within(thread, &status), B_OK);
    EXPECT_EQ(status, B_INTERRUPTED);
    // A thread killed before its first resume ends with the same status but never enters its
    // function, so nothing was started and there is no Witness to count.
    if (row.blockedState != 0) {
        EXPECT_EQ(shared.destroyed.load(), 1);
        EXPECT_EQ(shared.later[0], B_INTERRUPTED);
        EXPECT_EQ(shared.later[1], B_INTERRUPTED);
    } else {
        EXPECT_FALSE(shared.started.load());
        EXPECT_EQ(shared.destroyed.load(), 0);
    }
    delete_sem(shared.sem);
}

// A snoozing thread reports B_THREAD_ASLEEP and one blocked on a semaphore B_THREAD_WAITING, so
// each row names the state to wait for. The timeout of "acquiringWithTimeout" is 1000 seconds, far
// beyond kPatience, so only the kill can end that wait in time.
INSTANTIATE_TEST_SUITE_P(
    Waits, KillTest,
    ::testing::Values(
        KillCase{"snoozing", B_THREAD_ASLEEP, [](Shared&) { snooze(B_INFINITE_TIMEOUT); }},
        KillCase{"acquiring", B_THREAD_WAITING, [](Shared& s) { acquire_sem(s.sem); }},
        KillCase{
            "acquiringWithTimeout", B_THREAD_WAITING,
            [](Shared& s) { acquire_sem_etc(s.sem, 2, B_RELATIVE_TIMEOUT, 1000LL * 1000 * 1000); }},
        KillCase{"suspended", B_THREAD_SUSPENDED,
                 [](Shared&) { suspend_thread(find_thread(nullptr)); }},
        KillCase{"neverResumed", 0, [](Shared&) {}}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

// A thread inside poll() waits on no condition variable that a kill could notify, so the wake
// descriptor has to end the call. poll then counts one ready descriptor, the 1 the test expects.
TEST(ThreadTest, WakeFdBecomesReadableOnKill) {
    // poll answers -1 or more, so -2 means that the thread never got past the call.
    std::atomic<int> pollResult{-2};
    const thread_id thread = spawn_thread(
        [](void* data) -> int32 {
            auto& result = *static_cast<std::atomic<int>*>(data);
            pollfd wake{BPrivate::thread_wake_fd(), POLLIN, 0};
            if (wake.fd < 0)
                return B_ERROR;
            int ready;
            // A signal may interrupt poll before anything is readable; that is no wake-up, so the
            // call is made again.
            do {
                ready = poll(&wake, 1, -1);
            } while (ready < 0 && errno == EINTR);
            result = ready;
            // poll returning does not unwind the thread by itself. This call throws thread_killed;
            // without it the body would return B_OK and the status check would fail.
            BPrivate::check_thread_killed();
            return B_OK;
        },
        "polling", B_NORMAL_PRIORITY, &pollResult);
    ASSERT_EQ(resume_thread(thread), B_OK);
    snooze(10000);
    ASSERT_EQ(kill_thread(thread), B_OK);
    status_t status = B_OK;
    ASSERT_EQ(join_within(thread, &status), B_OK);
    EXPECT_EQ(pollResult.load(), 1);
    EXPECT_EQ(status, B_INTERRUPTED);
}

// The last callback registered runs first: "a" goes in before "b", so the string ends up as "ba".
// The thread ends by a kill, which shows that callbacks run in that case too.
TEST(ThreadTest, ExitCallbacksRunInReverseOrder) {
    // Static, because the callbacks are plain function pointers and cannot capture a local. It is
    // cleared next so that a repeated run in the same process starts empty.
    static std::string order;
    order.clear();
    const thread_id thread = spawn_thread(
        [](void*) -> int32 {
            on_exit_thread([](void*) { order += "a"; }, nullptr);
            on_exit_thread([](void* data) { order += static_cast<const char*>(data); },
                           const_cast<char*>("b"));
            snooze(B_INFINITE_TIMEOUT);
            return B_OK;
        },
        "with callbacks", B_NORMAL_PRIORITY, nullptr);
    ASSERT_EQ(resume_thread(thread), B_OK);
    // The thread falls asleep only after both registrations, so the kill cannot come between them.
    ASSERT_TRUE(wait_until([&] { return state_of(thread) == B_THREAD_ASLEEP; }));
    ASSERT_EQ(kill_thread(thread), B_OK);
    ASSERT_EQ(join_within(thread, nullptr), B_OK);
    EXPECT_EQ(order, "ba");
    EXPECT_EQ(on_exit_thread(nullptr, nullptr), B_BAD_VALUE);
}

TEST(ThreadTest, NamesPrioritiesAndInfo) {
    // Linux itself keeps just 15 bytes of a thread's name, so a name of 39 bytes shows that the
    // platform stores its own copy. The lookup must match the full name, while the info struct
    // gets it cut to leave room for the terminating zero.
    const std::string longName = "a thread name longer than fifteen bytes";
    // Stays suspended until the end of the test, so its name, priority and record can be checked
    // without the thread ending meanwhile.
    const thread_id thread = spawn_thread([](void*) -> int32 { return snooze(B_INFINITE_TIMEOUT); },
                                          longName.c_str(), B_LOW_PRIORITY, nullptr);
    ASSERT_GT(thread, 0);
    EXPECT_EQ(find_thread(longName.c_str()), thread);
    EXPECT_EQ(find_thread("no such thread name"), B_NAME_NOT_FOUND);
    thread_info info;
    ASSERT_EQ(get_thread_info(thread, &info), B_OK);
    EXPECT_EQ(info.thread, thread);
    EXPECT_EQ(info.team, current_team());
    EXPECT_EQ(std::string(info.name), longName.substr(0, B_OS_NAME_LENGTH - 1));
    EXPECT_EQ(info.priority, B_LOW_PRIORITY);

    // The call answers the priority that was set before: first the B_LOW_PRIORITY given at the
    // spawn, then the B_IDLE_PRIORITY set here.
    EXPECT_EQ(set_thread_priority(thread, B_IDLE_PRIORITY), B_LOW_PRIORITY);
    // Raising a priority is never refused, even where Linux would not allow it.
    EXPECT_EQ(set_thread_priority(thread, B_URGENT_DISPLAY_PRIORITY), B_IDLE_PRIORITY);
    ASSERT_EQ(rename_thread(thread, "renamed"), B_OK);
    EXPECT_EQ(find_thread("renamed"), thread);
    EXPECT_EQ(rename_thread(thread, nullptr), B_BAD_VALUE);

    // This thread did not come from spawn_thread; its record is made on first use, and asking
    // again must give the same id.
    const thread_id self = find_thread(nullptr);
    EXPECT_GT(self, 0);
    EXPECT_EQ(find_thread(nullptr), self);
    ASSERT_EQ(get_thread_info(self, &info), B_OK);
    EXPECT_EQ(info.state, B_THREAD_RUNNING);

    ASSERT_EQ(resume_thread(thread), B_OK);
    // Comes right after the resume, so it may reach the thread before it sleeps or while it does;
    // the join has to succeed either way.
    ASSERT_EQ(kill_thread(thread), B_OK);
    EXPECT_EQ(join_within(thread, nullptr), B_OK);
}

// The worker is held on a semaphore until all three waiters are blocked in wait_for_thread. One
// exit must then wake them all, and each must get status 31 although the record is dropped once
// the thread has been waited for.
TEST(ThreadTest, SeveralWaitersGetTheStatus) {
    Shared shared;
    shared.sem = create_sem(0, "hold");
    const thread_id worker = spawn_thread(
        [](void* data) -> int32 {
            acquire_sem(static_cast<Shared*>(data)->sem);
            return 31;
        },
        "worker", B_NORMAL_PRIORITY, &shared);
    ASSERT_EQ(resume_thread(worker), B_OK);
    // Each waiter has its own entry. Both results start as B_ERROR, so a waiter that never stored
    // anything cannot pass.
    struct Waiter {
        thread_id worker;
        std::atomic<status_t> result{B_ERROR};
        std::atomic<status_t> status{B_ERROR};
    } waiters[3];
    thread_id waiterThreads[3];
    for (int i = 0; i < 3; i++) {
        waiters[i].worker = worker;
        waiterThreads[i] = spawn_thread(
            [](void* data) -> int32 {
                Waiter& waiter = *static_cast<Waiter*>(data);
                status_t status;
                waiter.result = wait_for_thread(waiter.worker, &status);
                waiter.status = status;
                return B_OK;
            },
            "waiter", B_NORMAL_PRIORITY, &waiters[i]);
        ASSERT_EQ(resume_thread(waiterThreads[i]), B_OK);
    }
    // Releasing the worker before this point could let it finish ahead of a late waiter, which
    // would then find the id gone and get B_BAD_THREAD_ID.
    for (thread_id waiter : waiterThreads)
        ASSERT_TRUE(wait_until([&] { return state_of(waiter) == B_THREAD_WAITING; }));
    release_sem(shared.sem);
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(join_within(waiterThreads[i], nullptr), B_OK);
        EXPECT_EQ(waiters[i].result.load(), B_OK);
        EXPECT_EQ(waiters[i].status.load(), 31);
    }
    delete_sem(shared.sem);
}

TEST(ThreadTest, ManyShortThreadsLeaveNothingBehind) {
    // Threads nobody waits for must not keep resources; under ASan/LSan a
    // leak here fails the run.
    for (int i = 0; i < 200; i++) {
        // Resumed but never waited for, so the thread's record has to go away without a join.
        const thread_id thread = spawn_thread(return_data, "short", B_NORMAL_PRIORITY, nullptr);
        ASSERT_GT(thread, 0);
        ASSERT_EQ(resume_thread(thread), B_OK);
    }
    for (int i = 0; i < 50; i++) {
        const thread_id thread = spawn_thread(return_data, "joined", B_NORMAL_PRIORITY, nullptr);
        // The wait starts the suspended thread and also joins it; these threads cover the release
        // of resources through the waiter.
        ASSERT_EQ(wait_for_thread(thread, nullptr), B_OK);
    }
}

// A std::thread gets a record on its first platform call. It can register exit callbacks and is
// listed while it lives, but it cannot be killed, as it has no platform entry to catch the
// unwinding.
TEST(ThreadTest, ThreadsNotSpawnedGetAnIdAndLoseItAtTheirEnd) {
    std::atomic<thread_id> id{-1};
    std::atomic<bool> callbackRan{false};
    sem_id go = create_sem(0, "go");
    std::thread foreign([&] {
        id = find_thread(nullptr);
        // Has to run although no entry of spawn_thread surrounds this thread; the flag is checked
        // after the join, when the thread is surely over.
        on_exit_thread([](void* data) { *static_cast<std::atomic<bool>*>(data) = true; },
                       &callbackRan);
        // Keeps the thread alive while the test looks at its record.
        acquire_sem(go);
    });
    ASSERT_TRUE(wait_until([&] { return id.load() > 0; }));
    EXPECT_NE(id.load(), find_thread(nullptr));
    EXPECT_EQ(kill_thread(id), B_NOT_ALLOWED);
    thread_info info;
    EXPECT_EQ(get_thread_info(id, &info), B_OK);
    release_sem(go);
    foreign.join();
    EXPECT_TRUE(callbackRan.load());
    // The record must be gone with the thread, although nobody called wait_for_thread for it.
    EXPECT_EQ(get_thread_info(id, &info), B_BAD_THREAD_ID);
    delete_sem(go);
}

TEST(ThreadTest, KillAtAnyMomentEndsTheThread) {
    // Kills land wherever the thread happens to be: between waits, inside
    // one, or before it ran. Each must end the thread and leave the shared
    // semaphore usable.
    const sem_id sem = create_sem(1, "shared");
    for (int round = 0; round < 200; round++) {
        const thread_id thread = spawn_thread(
            [](void* data) -> int32 {
                // The id travels inside the pointer value, so the thread needs no object that
                // would have to outlive it.
                const sem_id sem = static_cast<sem_id>(reinterpret_cast<intptr_t>(data));
                for (;;) {
                    // The short timeout of 200 and the snooze of 50 microseconds keep the thread
                    // moving in and out of waits, so the kills find it in changing places.
                    if (acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 200) == B_OK)
                        release_sem(sem);
                    snooze(50);
                }
            },
            "killed anywhere", B_NORMAL_PRIORITY, reinterpret_cast<void*>(intptr_t(sem)));
        ASSERT_EQ(resume_thread(thread), B_OK);
        // Spreads the kills over time. Every third round kills at once, perhaps before the thread
        // has run; the others wait 0 to 180 microseconds. Round 10, for example, gives 10 % 7 = 3
        // and a wait of 90.
        if (round % 3 != 0)
            snooze(round % 7 * 30);
        ASSERT_EQ(kill_thread(thread), B_OK);
        status_t status = B_OK;
        ASSERT_EQ(join_within(thread, &status), B_OK);
        // The body loops for ever, so the status can only come from the kill.
        EXPECT_EQ(status, B_INTERRUPTED);
    }
    // The semaphore's one unit is back: a thread killed while holding it
    // would have left it taken, but the body releases before it can block.
    EXPECT_EQ(acquire_sem_etc(sem, 1, B_RELATIVE_TIMEOUT, 0), B_OK);
    delete_sem(sem);
}

// Static destructors run on the main thread after its thread-locals are gone;
// a job team stopped there still waits for its threads.
TEST(ThreadDeathTest, WaitingForAThreadFromAnExitHandlerIsSafe) {
    // The child starts the test program anew, so the exit sequence under test runs in a fresh
    // process and does not touch this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code tells what happened in the child: 0 when the handler's checks hold, 3 when one
    // of them fails, and 1 when the handler did not decide the code. `worker` is static because
    // the handler given to atexit cannot capture anything.
    EXPECT_EXIT(
        {
            static thread_id worker = spawn_thread(
                [](void*) -> int32 {
                    // Keeps the worker busy for a millisecond, so that it is most likely still
                    // running when the handler begins to wait.
                    snooze(1000);
                    return 7;
                },
                "late worker", B_NORMAL_PRIORITY, nullptr);
            resume_thread(worker);
            std::atexit([] {
                status_t result = 0;
                const status_t status = wait_for_thread(worker, &result);
                // _Exit ends the process on the spot with this code, without running further
                // handlers or destructors. find_thread is called as well because it needs the
                // calling thread's record.
                std::_Exit(status == B_OK && result == 7 && find_thread(nullptr) >= 0 ? 0 : 3);
            });
            std::exit(1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A resume that comes while the thread is on its way to honour the suspend
// cancels it; the thread must never stop for good.
TEST(ThreadTest, SuspendAndResumeAtOnceNeverLeaveTheThreadStopped) {
    // Hides the Shared of the namespace above; this test needs only a stop flag and a semaphore
    // that reports the end of the loop.
    struct Shared {
        sem_id done;
        std::atomic<bool> stop{false};
    } shared{create_sem(0, "done"), {}};
    const thread_id worker = spawn_thread(
        [](void* data) -> int32 {
            auto* shared = static_cast<Shared*>(data);
            // Each tiny snooze is a point where a pending suspend takes effect, so the thread
            // passes such points all the time.
            while (!shared->stop.load())
                snooze(1);
            release_sem(shared->done);
            return 0;
        },
        "busy", B_NORMAL_PRIORITY, &shared);
    ASSERT_EQ(resume_thread(worker), B_OK);
    // The two calls follow each other without a pause, so over 2000 rounds the resume meets the
    // thread at different stages: before it noticed the request, on its way to stopping, or
    // already stopped.
    for (int round = 0; round < 2000; ++round) {
        ASSERT_EQ(suspend_thread(worker), B_OK);
        ASSERT_EQ(resume_thread(worker), B_OK);
    }
    shared.stop.store(true);
    // Waits on the semaphore and not for the thread, because this wait has a limit: a worker left
    // suspended never releases `done`, and the test fails after five seconds.
    EXPECT_EQ(acquire_sem_etc(shared.done, 1, B_RELATIVE_TIMEOUT, 5000000), B_OK);
    status_t result = 0;
    wait_for_thread(worker, &result);
    delete_sem(shared.done);
}

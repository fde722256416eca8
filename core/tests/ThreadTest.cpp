// KThread: its state machine, its errors, remembered resumes, kills and the
// join on deletion.
#include <KThread.h>

#include "ThreadsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using threads_test::WaitUntil;

namespace {

// When set, runs in place of the kernel call that KThread::Resume makes, so a
// test can act between the wake-up and Resume's return.
std::atomic<status_t (*)(thread_id)> gResumeHook{nullptr};

} // namespace

// The link wraps resume_thread (see core/CMakeLists.txt).
extern "C" status_t __real__Z13resume_threadi(thread_id thread);
extern "C" status_t __wrap__Z13resume_threadi(thread_id thread) {
    if (status_t(*hook)(thread_id) = gResumeHook.load())
        return hook(thread);
    return __real__Z13resume_threadi(thread);
}

namespace {

// Sets the resume hook for one scope.
struct ResumeHook {
    explicit ResumeHook(status_t (*hook)(thread_id)) { gResumeHook.store(hook); }
    ~ResumeHook() { gResumeHook.store(nullptr); }
};

// A thread whose body is a test's lambda. It joins in its own destructor, as
// every KThread whose body uses members must.
class LambdaThread : public KThread {
public:
    explicit LambdaThread(std::function<int32(LambdaThread*)> body) : fBody(std::move(body)) {}
    // fBody is destroyed as soon as this destructor returns, before the base destructor runs, so
    // the join has to happen here while the running body can still use it. No join is tried
    // without a thread (negative id) or for a thread that was spawned and never resumed; the
    // latter is left to the base destructor.
    ~LambdaThread() override {
        if (Thread() >= 0 && State() != K_THREAD_SPAWNED)
            WaitFor();
    }
    int32 ThreadFunc(void* data) override {
        EXPECT_EQ(data, this);
        return fBody(this);
    }

private:
    std::function<int32(LambdaThread*)> fBody;
};

TEST(ThreadTest, WrongStatesAreRefused) {
    struct Row {
        const char* name;
        std::function<status_t(LambdaThread&)> call;
        status_t expected;
    };
    // Each call brings the thread into the state it needs and returns the status of its last step,
    // which is the one compared with `expected`.
    const std::vector<Row> rows = {
        {"resume never spawned", [](LambdaThread& t) { return t.Resume(); }, B_NO_INIT},
        {"suspend never spawned", [](LambdaThread& t) { return t.Suspend(); }, B_NOT_ALLOWED},
        {"spawn twice",
         [](LambdaThread& t) {
             EXPECT_EQ(t.Spawn("twice", B_NORMAL_PRIORITY), B_OK);
             return t.Spawn("twice", B_NORMAL_PRIORITY);
         },
         B_BUSY},
        {"suspend while spawned",
         [](LambdaThread& t) {
             EXPECT_EQ(t.Spawn("spawned", B_NORMAL_PRIORITY), B_OK);
             return t.Suspend();
         },
         B_NOT_ALLOWED},
        {"resume after the end",
         [](LambdaThread& t) {
             EXPECT_EQ(t.Spawn("ended", B_NORMAL_PRIORITY), B_OK);
             EXPECT_EQ(t.Resume(), B_OK);
             // Joining first makes sure that the second Resume meets an ended thread, not one that
             // is still running its body.
             EXPECT_EQ(t.WaitFor(), B_OK);
             return t.Resume();
         },
         B_NOT_ALLOWED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new thread for each row, so that no state carries over from the row before.
        LambdaThread thread([](LambdaThread*) { return 0; });
        EXPECT_EQ(row.call(thread), row.expected);
    }
}

TEST(ThreadTest, BodyThatReturnsLeavesTheThreadFinished) {
    LambdaThread thread([](LambdaThread*) { return 42; });
    EXPECT_EQ(thread.State(), KThread::K_THREAD_NONE);
    // Without a run there is no exit value, and B_NO_INIT stands in for it. The same answer must
    // come back after Reset below.
    EXPECT_EQ(thread.ExitValue(), B_NO_INIT);
    ASSERT_EQ(thread.Spawn("returns", B_NORMAL_PRIORITY), B_OK);
    EXPECT_EQ(thread.State(), KThread::K_THREAD_SPAWNED);
    EXPECT_GE(thread.Thread(), 0);
    ASSERT_EQ(thread.Resume(), B_OK);
    // Polling the state instead of joining shows that the thread becomes FINISHED by itself,
    // before anyone calls WaitFor.
    ASSERT_TRUE(WaitUntil([&] { return thread.State() == KThread::K_THREAD_FINISHED; }));
    EXPECT_EQ(thread.WaitFor(), B_OK);
    EXPECT_EQ(thread.ExitValue(), 42);

    // Called only after the join, when no body runs any more. It drops the id and the exit value
    // 42, so the object looks as it did before Spawn.
    thread.Reset();
    EXPECT_EQ(thread.Thread(), -1);
    EXPECT_EQ(thread.State(), KThread::K_THREAD_NONE);
    EXPECT_EQ(thread.ExitValue(), B_NO_INIT);
}

TEST(ThreadTest, SuspendedThreadRunsOnWhenResumed) {
    // Declared before the thread, so it is destroyed after it: the thread's destructor joins while
    // the lambda's reference is still valid. It is atomic because the body writes it on another
    // thread.
    std::atomic<bool> passed{false};
    LambdaThread thread([&](LambdaThread* self) {
        EXPECT_EQ(self->Suspend(), B_OK);
        passed = true;
        return 0;
    });
    ASSERT_EQ(thread.Spawn("suspends", B_NORMAL_PRIORITY), B_OK);
    ASSERT_EQ(thread.Resume(), B_OK);
    // Without this wait, `passed` could be false merely because the body had not reached its
    // Suspend yet.
    ASSERT_TRUE(WaitUntil([&] { return thread.State() == KThread::K_THREAD_SUSPENDED; }));
    EXPECT_FALSE(passed);
    EXPECT_EQ(thread.Resume(), B_OK);
    ASSERT_TRUE(WaitUntil([&] { return passed.load(); }));
    EXPECT_EQ(thread.WaitFor(), B_OK);
}

TEST(ThreadTest, ResumeBeforeSuspendIsRemembered) {
    // A copy thread reports an error and then suspends itself; the window may
    // answer before the thread got to its Suspend.
    std::atomic<bool> go{false};
    std::atomic<bool> passed{false};
    LambdaThread thread([&](LambdaThread* self) {
        // Holds the body back until the second Resume below has been made, so that this Resume
        // surely comes before the Suspend. The plain snooze is used because the thread's own
        // Snooze would show as K_THREAD_SLEEPING.
        while (!go)
            snooze(500);
        // The remembered resume is used up here: Suspend returns B_OK without stopping, and the
        // state is still RUNNING. Otherwise `passed` would stay false and the wait below would
        // time out.
        EXPECT_EQ(self->Suspend(), B_OK);
        EXPECT_EQ(self->State(), KThread::K_THREAD_RUNNING);
        passed = true;
        return 0;
    });
    ASSERT_EQ(thread.Spawn("early resume", B_NORMAL_PRIORITY), B_OK);
    ASSERT_EQ(thread.Resume(), B_OK);
    // Read without polling, so Resume must have set the state before it returns, whether or not
    // the body has begun.
    EXPECT_EQ(thread.State(), KThread::K_THREAD_RUNNING);
    EXPECT_EQ(thread.Resume(), B_OK);
    go = true;
    ASSERT_TRUE(WaitUntil([&] { return passed.load(); }));
    EXPECT_EQ(thread.WaitFor(), B_OK);
}

// The thread being resumed and how often its body suspended itself, for the
// hooks below.
std::atomic<KThread*> gWoken{nullptr};
std::atomic<int> gSuspensions{0};

TEST(ThreadTest, ThreadWokenThatSuspendsItselfAgainReadsSuspended) {
    // A copy thread resumed after an error may meet the next error at once,
    // before the resume returned to its progress window.
    gSuspensions = 0;
    LambdaThread thread([&](LambdaThread* self) {
        for (int i = 0; i < 2; i++) {
            gSuspensions++;
            EXPECT_EQ(self->Suspend(), B_OK);
        }
        return 0;
    });
    gWoken = &thread;
    ASSERT_EQ(thread.Spawn("suspends twice", B_NORMAL_PRIORITY), B_OK);
    ASSERT_EQ(thread.Resume(), B_OK);
    ASSERT_TRUE(WaitUntil(
        [&] { return gSuspensions == 1 && thread.State() == KThread::K_THREAD_SUSPENDED; }));
    {
        // The woken thread suspends itself again before the resume returns.
        ResumeHook hook([](thread_id id) {
            const status_t status = __real__Z13resume_threadi(id);
            EXPECT_TRUE(WaitUntil([] {
                return gSuspensions == 2 && gWoken.load()->State() == KThread::K_THREAD_SUSPENDED;
            }));
            return status;
        });
        EXPECT_EQ(thread.Resume(), B_OK);
    }
    EXPECT_EQ(thread.State(), KThread::K_THREAD_SUSPENDED);
    EXPECT_EQ(thread.Resume(), B_OK);
    EXPECT_EQ(thread.WaitFor(), B_OK);
    gWoken = nullptr;
}

TEST(ThreadTest, FailedResumePutsTheStateBack) {
    struct Row {
        const char* name;
        bool suspendFirst;
        int32 state;
    };
    const std::vector<Row> rows = {
        {"spawned", false, KThread::K_THREAD_SPAWNED},
        {"suspended", true, KThread::K_THREAD_SUSPENDED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LambdaThread thread([](LambdaThread* self) {
            EXPECT_EQ(self->Suspend(), B_OK);
            return 0;
        });
        gWoken = &thread;
        ASSERT_EQ(thread.Spawn("resume fails", B_NORMAL_PRIORITY), B_OK);
        if (row.suspendFirst) {
            ASSERT_EQ(thread.Resume(), B_OK);
            ASSERT_TRUE(WaitUntil([&] { return thread.State() == KThread::K_THREAD_SUSPENDED; }));
        }
        {
            // The state reads running while the kernel is asked.
            ResumeHook hook([](thread_id) -> status_t {
                EXPECT_EQ(gWoken.load()->State(), KThread::K_THREAD_RUNNING);
                return B_BAD_THREAD_ID;
            });
            EXPECT_EQ(thread.Resume(), B_BAD_THREAD_ID);
        }
        EXPECT_EQ(thread.State(), row.state);
        // Ended for real.
        ASSERT_EQ(thread.Resume(), B_OK);
        if (!row.suspendFirst) {
            ASSERT_TRUE(WaitUntil([&] { return thread.State() == KThread::K_THREAD_SUSPENDED; }));
            ASSERT_EQ(thread.Resume(), B_OK);
        }
        EXPECT_EQ(thread.WaitFor(), B_OK);
        gWoken = nullptr;
    }
}

TEST(ThreadTest, KillUnwindsASleepingThread) {
    std::atomic<bool> unwound{false};
    // The loop in the body has no way out, so this destructor can only run when the kill unwinds
    // the stack.
    struct Flag {
        std::atomic<bool>& flag;
        ~Flag() { flag = true; }
    };
    LambdaThread thread([&](LambdaThread* self) {
        Flag flag{unwound};
        for (;;)
            self->Snooze(1000000);
        return 0;
    });
    ASSERT_EQ(thread.Spawn("sleeper", B_NORMAL_PRIORITY), B_OK);
    ASSERT_EQ(thread.Resume(), B_OK);
    // Once the thread sleeps, the body has already built its Flag, so there is something to unwind
    // when Kill arrives.
    ASSERT_TRUE(WaitUntil([&] { return thread.State() == KThread::K_THREAD_SLEEPING; }));
    EXPECT_EQ(thread.Kill(), B_OK);
    // No polling here either: the thread must be finished by the time Kill returns.
    EXPECT_EQ(thread.State(), KThread::K_THREAD_FINISHED);
    EXPECT_EQ(thread.WaitFor(), B_OK);
    EXPECT_TRUE(unwound);
    EXPECT_EQ(thread.ExitValue(), B_NO_INIT);
}

TEST(ThreadTest, ExitEndsTheThreadWithItsStatus) {
    std::atomic<bool> after{false};
    LambdaThread thread([&](LambdaThread* self) {
        // Exit does not come back to the body: `after` stays false, and the exit value is 7, not
        // the 0 of the return below.
        self->Exit(7);
        after = true;
        return 0;
    });
    ASSERT_EQ(thread.Spawn("exits", B_NORMAL_PRIORITY), B_OK);
    ASSERT_EQ(thread.Resume(), B_OK);
    EXPECT_EQ(thread.WaitFor(), B_OK);
    EXPECT_EQ(thread.State(), KThread::K_THREAD_FINISHED);
    EXPECT_EQ(thread.ExitValue(), 7);
    EXPECT_FALSE(after);
}

// These are globals, not members, because the body may still run when the derived part of its
// PlainThread has been destroyed.
std::atomic<int> gBodyRuns{0};
std::atomic<bool> gBodyDone{false};

// Its body touches no member, so the base destructor's join is enough.
class PlainThread : public KThread {
public:
    int32 ThreadFunc(void*) override {
        gBodyRuns++;
        // Keeps the body busy for 20 ms after it has counted itself, so that the delete in the
        // test meets a running thread. gBodyDone is set only afterwards and is therefore true
        // after the delete only if the delete waited.
        snooze(20000);
        gBodyDone = true;
        return 0;
    }
};

TEST(ThreadTest, DeletingJoinsTheThread) {
    gBodyRuns = 0;
    gBodyDone = false;
    auto* running = new PlainThread;
    ASSERT_EQ(running->Spawn("joined", B_NORMAL_PRIORITY), B_OK);
    ASSERT_EQ(running->Resume(), B_OK);
    // Deleted while its body runs (and once it runs: before that the derived
    // part could be gone before the body is even called).
    ASSERT_TRUE(WaitUntil([] { return gBodyRuns.load() == 1; }));
    delete running;
    EXPECT_TRUE(gBodyDone);

    // A thread that was never resumed ends without running its body.
    gBodyRuns = 0;
    auto* idle = new PlainThread;
    ASSERT_EQ(idle->Spawn("never run", B_NORMAL_PRIORITY), B_OK);
    delete idle;
    EXPECT_EQ(gBodyRuns, 0);
}

} // namespace

// The job team: job lifetimes, refusals, Stop with and without running jobs,
// and the reusable worker.
#include <KFunJob.h>
#include <KJob.h>
#include <KMainTeam.h>
#include <KSimpleWorker.h>
#include <KWTeam.h>
#include <KWorker.h>

#include "ThreadsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using threads_test::WaitUntil;

namespace {

// A job whose body is a lambda and that reports its deletion.
class TestJob : public KJob {
public:
    // `deleted` may be null for a job whose end is of no interest. Otherwise the counter must
    // outlive the job, which writes to it from its destructor on whichever thread drops the last
    // reference.
    TestJob(
        std::atomic<int>* deleted, std::function<int32()> body = [] { return 0; })
        : fDeleted(deleted), fBody(std::move(body)) {}
    ~TestJob() override {
        if (fDeleted != nullptr)
            (*fDeleted)++;
    }
    int32 Start() override {
        // Set before the body runs, so it is already true while a body blocks.
        started = true;
        return fBody();
    }

    std::atomic<bool> started{false};

private:
    std::atomic<int>* fDeleted;
    std::function<int32()> fBody;
};

// Holds jobs inside Start until opened.
struct Gate {
    // The lambda from Body holds `this`, so the gate must stay alive until each job using it has
    // left Start. `inside` only rises: a value of 2 means that two jobs have entered, not that two
    // are still there.
    std::atomic<bool> open{false};
    std::atomic<int> inside{0};
    std::function<int32()> Body() {
        return [this] {
            inside++;
            while (!open)
                snooze(500);
            return 0;
        };
    }
};

TEST(JobTeamTest, JobHeldByNobodyIsDeletedWhenItsRunEnds) {
    KWTeam team;
    std::atomic<int> deleted{0};
    auto* job = new TestJob(&deleted);
    // A new job starts with no references. The pointer must not be used after AssignJob, since the
    // job may be gone before the call returns.
    EXPECT_EQ(job->CountReferences(), 0);
    ASSERT_EQ(team.AssignJob(job), 0);
    EXPECT_TRUE(WaitUntil([&] { return deleted.load() == 1; }));
    // Waited for separately, as the deletion of the job does not prove that the team has already
    // lowered its count.
    EXPECT_TRUE(WaitUntil([&] { return team.CountRunningJobs() == 0; }));
}

TEST(JobTeamTest, JobAcquiredByItsCreatorOutlivesItsRun) {
    KWTeam team;
    std::atomic<int> deleted{0};
    KThread* worker = nullptr;
    auto* job = new TestJob(&deleted, [&] { return 0; });
    // Taken before the job is handed over. Afterwards would be too late, because a short run could
    // end and delete the job first.
    job->Acquire();
    ASSERT_EQ(team.AssignJob(job), 0);
    ASSERT_TRUE(WaitUntil([&] { return team.CountRunningJobs() == 0; }));
    EXPECT_TRUE(job->started);
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(job->CountReferences(), 1);
    // The job remembers its thread after the run. The pointer is only compared with null here,
    // because the thread itself may have ended.
    worker = job->Thread();
    EXPECT_NE(worker, nullptr);
    // Drops the last reference, which deletes the job on this thread before the call returns.
    job->Release();
    EXPECT_EQ(deleted, 1);
}

TEST(JobTeamTest, ClosedTeamRefusesAndDisposesOfJobs) {
    KWTeam team;
    team.Stop(true);
    EXPECT_TRUE(team.IsStopping());

    std::atomic<int> deleted{0};
    auto* unheld = new TestJob(&deleted);
    // AssignJob takes charge of an unheld job even when it refuses it, so the caller must not
    // delete it after a -1.
    EXPECT_EQ(team.AssignJob(unheld), -1);
    EXPECT_EQ(deleted, 1) << "a refused job nobody holds must not leak";

    auto* held = new TestJob(&deleted);
    held->Acquire();
    // A reference held by the creator protects the job from that disposal. The count is back at 1
    // and the job never started.
    EXPECT_EQ(team.AssignJob(held), -1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(held->CountReferences(), 1);
    EXPECT_FALSE(held->started);
    held->Release();
    EXPECT_EQ(deleted, 2);

    EXPECT_EQ(team.AssignJob(nullptr), -1);
}

TEST(JobTeamTest, StopWithoutRunningJobsLeavesTheTeamClosed) {
    for (bool closeForGood : {false, true}) {
        SCOPED_TRACE(closeForGood);
        KWTeam team;
        // Nothing runs, so there is nothing to wait for, and the team stays closed for either
        // argument. Reopening after Stop(false) happens only when jobs were running, as the next
        // test shows.
        team.Stop(closeForGood);
        std::atomic<int> deleted{0};
        EXPECT_EQ(team.AssignJob(new TestJob(&deleted)), -1);
        EXPECT_EQ(deleted, 1);
    }
}

TEST(JobTeamTest, StopWaitsForRunningJobsThenReopensOrStaysClosed) {
    for (bool closeForGood : {false, true}) {
        SCOPED_TRACE(closeForGood);
        KWTeam team;
        Gate gate;
        std::atomic<int> deleted{0};
        ASSERT_EQ(team.AssignJob(new TestJob(&deleted, gate.Body())), 0);
        ASSERT_EQ(team.AssignJob(new TestJob(&deleted, gate.Body())), 0);
        // Both jobs must be inside Start, or Stop could find the team idle and take the other
        // path.
        ASSERT_TRUE(WaitUntil([&] { return gate.inside.load() == 2; }));
        EXPECT_EQ(team.CountRunningJobs(), 2);

        std::atomic<bool> stopped{false};
        // Stop blocks until the gate opens, so it needs a thread of its own while the test goes
        // on.
        std::thread stopper([&] {
            team.Stop(closeForGood);
            stopped = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return team.IsStopping(); }));
        // Closed while it waits: a late job is refused and disposed of.
        EXPECT_EQ(team.AssignJob(new TestJob(&deleted)), -1);
        // Gives Stop 20 ms to return too early; without the pause the next check could pass just
        // because the thread had not got that far.
        snooze(20000);
        EXPECT_FALSE(stopped) << "Stop returned while jobs still ran";
        gate.open = true;
        EXPECT_TRUE(WaitUntil([&] { return stopped.load(); }));
        stopper.join();
        // Three deletions: the two gated jobs and the one refused during the wait.
        EXPECT_EQ(deleted, 3);
        EXPECT_EQ(team.CountRunningJobs(), 0);

        std::atomic<int> later{0};
        // Either way the job is deleted once: by the refusal if the team stayed closed, or after
        // its run if it reopened.
        EXPECT_EQ(team.AssignJob(new TestJob(&later)), closeForGood ? -1 : 0);
        EXPECT_TRUE(WaitUntil([&] { return later.load() == 1; }));
    }
}

TEST(JobTeamTest, JobEndingWhileStopBeginsIsCountedOnce) {
    // Jobs end at every moment around Stop's start; Stop must neither hang
    // nor return before they are done.
    for (int round = 0; round < 200; round++) {
        KWTeam team;
        std::atomic<int> deleted{0};
        std::atomic<int> finished{0};
        // Runs 1, 2 or 3 jobs in turn; round 4, for example, has 2. Together with the alternating
        // argument of Stop, six rounds cover all combinations.
        const int jobs = 1 + round % 3;
        for (int i = 0; i < jobs; i++) {
            ASSERT_EQ(team.AssignJob(new TestJob(&deleted,
                                                 [&] {
                                                     finished++;
                                                     return 0;
                                                 })),
                      0);
        }
        team.Stop(round % 2 == 0);
        // Checked without a wait: Stop promises that the job bodies are done. Their deletion may
        // come slightly later, so it is waited for below, which also keeps `deleted` alive until
        // the last job has written to it.
        ASSERT_EQ(finished, jobs) << "round " << round;
        ASSERT_EQ(team.CountRunningJobs(), 0);
        ASSERT_TRUE(WaitUntil([&] { return deleted.load() == jobs; }));
    }
}

// Global because a plain function pointer cannot capture a counter.
std::atomic<int> gFunctionRuns{0};

int32 CountedFunction() {
    gFunctionRuns++;
    return 0;
}

TEST(JobTeamTest, MainTeamRunsPlainFunctions) {
    gFunctionRuns = 0;
    ASSERT_EQ(KMainTeam::AssignJob(CountedFunction), 0);
    KWorker* unused = nullptr;
    // A null worker pointer is accepted by this overload, and the function still runs.
    ASSERT_EQ(KMainTeam::AssignJob(CountedFunction, unused), 0);
    EXPECT_TRUE(WaitUntil([] { return gFunctionRuns.load() == 2; }));
    // The casts choose the overload; a bare nullptr would fit both pointer types.
    EXPECT_EQ(KMainTeam::AssignJob(static_cast<int32 (*)()>(nullptr)), -1);
    EXPECT_EQ(KMainTeam::AssignJob(static_cast<KJob*>(nullptr)), -1);

    KFunJob job(CountedFunction);
    // Calling Start directly runs the function on this thread, so the third run is counted without
    // a wait.
    EXPECT_EQ(job.Start(), 0);
    EXPECT_EQ(gFunctionRuns, 3);
}

TEST(JobTeamTest, SimpleWorkerRefusesNoJob) {
    KWTeam team;
    auto* worker = new KSimpleWorker(&team, "idle worker", B_NORMAL_PRIORITY);
    EXPECT_EQ(worker->InitCheck(), B_OK);
    EXPECT_EQ(worker->AssignJob(nullptr), -1);
    // The refusal leaves the thread spawned but not started, so the test still owns the worker and
    // deletes it.
    EXPECT_EQ(worker->State(), KThread::K_THREAD_SPAWNED);
    delete worker; // never resumed: ends without running
}

TEST(JobTeamTest, ReusableWorkerRunsJobsInTurnAndRefusesWhileBusy) {
    std::atomic<int> deleted{0};
    Gate gate;
    {
        KWorker worker("reusable");
        auto* first = new TestJob(&deleted, gate.Body());
        ASSERT_EQ(worker.AssignJob(first), 0);
        ASSERT_TRUE(WaitUntil([&] { return gate.inside.load() == 1; }));

        auto* refused = new TestJob(&deleted);
        // Unlike the team, a busy worker leaves a refused job with its caller. It has no
        // references and is not deleted, so the test has to do that.
        EXPECT_EQ(worker.AssignJob(refused), -1);
        EXPECT_EQ(refused->CountReferences(), 0);
        delete refused;
        EXPECT_EQ(worker.AssignJob(nullptr), -1);

        gate.open = true;
        // Counts the refused job and the first one.
        ASSERT_TRUE(WaitUntil([&] { return deleted.load() == 2; }));
        // The job's deletion does not yet mean that the worker is free. It can take the next job
        // once it has suspended itself.
        ASSERT_TRUE(WaitUntil([&] { return worker.State() == KThread::K_THREAD_SUSPENDED; }));

        std::atomic<bool> secondRan{false};
        auto* second = new TestJob(&deleted, [&] {
            secondRan = true;
            return 0;
        });
        ASSERT_EQ(worker.AssignJob(second), 0);
        // A job is deleted after Start returns, so `secondRan` is already set when the count
        // reaches 3.
        EXPECT_TRUE(WaitUntil([&] { return deleted.load() == 3; }));
        EXPECT_TRUE(secondRan);
    }
    // The destructor ended the loop and joined it.
    EXPECT_EQ(deleted, 3);
}

} // namespace

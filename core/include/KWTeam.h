// KWTeam: the job team; every assigned job runs at once on a new thread.
//
// There is no queue and no limit. One lock covers the stopping flag, the
// creation of a worker with the raising of the running count, each worker's
// end and Stop's switch to waiting, so each job running when Stop begins is
// waited for exactly once. The team keeps its worker objects until their
// thread has ended: the next AssignJob or Stop joins and deletes those that
// ended, and the destructor joins them all, so no worker (and not the team)
// is freed while a thread still returns through it.
#pragma once

#include <Locker.h>
#include <OS.h>

#include <atomic>
#include <mutex>
#include <vector>

class KJob;
class KSimpleWorker;
class KWorker;

class KWTeam {
public:
    KWTeam();
    KWTeam(const KWTeam&) = delete;
    KWTeam& operator=(const KWTeam&) = delete;
    // Stop(true), then joins every worker.
    virtual ~KWTeam();

    // Closes the team and blocks until every running job has ended. Then the
    // team stays closed when `closeForGood`, else accepts jobs again (only
    // when jobs were running: a Stop that found none leaves the team closed).
    virtual void Stop(bool closeForGood);

    // 0 when the job runs on a new worker thread; -1 when the team is
    // stopping or for NULL; another negative error when no worker thread
    // could be made (the count is undone). A refused job is disposed of (see
    // KJob.h). The worker argument is not used.
    int32 AssignJob(KJob* job, KWorker*& worker);
    int32 AssignJob(KJob* job);

    // Called by each worker at the very end of its thread.
    void ReleaseWorker(KSimpleWorker* worker);

    int32 CountRunningJobs() const;
    bool IsStopping() const;

private:
    // Joins and deletes the workers that ended (all of them when `all`);
    // called without the team lock.
    void ReapWorkers(bool all);
    static void DisposeRefused(KJob* job);

    mutable BLocker fLock;
    // One Stop at a time: each owns the quit semaphore while it waits.
    std::mutex fStopSerial;
    bool fStopping = false;
    std::atomic<int32> fRunning{0};
    sem_id fQuitSem = -1;
    std::mutex fWorkersLock;
    std::vector<KSimpleWorker*> fWorkers; // owned: workers not joined yet
};

#include <KWTeam.h>

#include <Autolock.h>
#include <KJob.h>
#include <KSimpleWorker.h>

namespace {

constexpr const char* kWorkerName = "worker";

} // namespace

KWTeam::KWTeam() : fLock("job team") {}

KWTeam::~KWTeam() {
    Stop(true);
    ReapWorkers(true);
}

void KWTeam::DisposeRefused(KJob* job) {
    // The creator handed the job over without acquiring it: taking and
    // dropping one reference deletes it unless someone else holds it.
    job->Acquire();
    job->Release();
}

int32 KWTeam::AssignJob(KJob* job, KWorker*& /*worker*/) {
    return AssignJob(job);
}

int32 KWTeam::AssignJob(KJob* job) {
    if (job == nullptr)
        return -1;
    ReapWorkers(false);
    if (IsStopping()) {
        DisposeRefused(job);
        return -1;
    }
    // The thread is made before the lock is taken, so that ending workers
    // are not held up by thread creation; it only runs once counted.
    auto* worker = new (std::nothrow) KSimpleWorker(this, kWorkerName, B_NORMAL_PRIORITY);
    status_t failure = worker == nullptr ? B_NO_MEMORY : worker->InitCheck();
    if (failure == B_OK) {
        BAutolock lock(fLock);
        if (!lock.IsLocked() || fStopping) {
            failure = -1;
        } else {
            fRunning.fetch_add(1);
            if (worker->AssignJob(job) != 0) {
                // The thread never ran the job, so nothing would end it.
                fRunning.fetch_sub(1);
                failure = B_NO_MORE_THREADS;
            } else {
                std::lock_guard guard(fWorkersLock);
                fWorkers.push_back(worker);
                worker = nullptr;
            }
        }
    }
    // A worker that never ran ends without running anything.
    delete worker;
    if (failure != B_OK) {
        DisposeRefused(job);
        return failure;
    }
    return 0;
}

void KWTeam::ReleaseWorker(KSimpleWorker* worker) {
    if (worker != nullptr)
        worker->MarkEnded();
    // A worker that was killed may not get the lock while it unwinds; it
    // still must be counted off, or Stop would wait for it for ever.
    BAutolock lock(fLock);
    if (fStopping && fQuitSem >= 0)
        release_sem(fQuitSem);
    else
        fRunning.fetch_sub(1);
}

void KWTeam::Stop(bool closeForGood) {
    std::lock_guard serial(fStopSerial);
    sem_id quitSem = -1;
    int32 running = 0;
    {
        BAutolock lock(fLock);
        fStopping = true;
        running = fRunning.load();
        if (running > 0) {
            // Made before any ending worker can see the flag, so each of the
            // running jobs releases it exactly once.
            fQuitSem = create_sem(0, "waiting to quit");
            quitSem = fQuitSem;
        }
    }
    if (running > 0) {
        if (quitSem >= 0) {
            status_t result;
            do {
                result = acquire_sem_etc(quitSem, running, 0, 0);
            } while (result == B_INTERRUPTED);
        } else {
            // No semaphore could be made: the workers count themselves off.
            while (fRunning.load() > 0)
                snooze(1000);
        }
        BAutolock lock(fLock);
        fRunning.store(0);
        fStopping = closeForGood;
        if (fQuitSem >= 0) {
            delete_sem(fQuitSem);
            fQuitSem = -1;
        }
    }
    ReapWorkers(false);
}

void KWTeam::ReapWorkers(bool all) {
    std::vector<KSimpleWorker*> ended;
    {
        std::lock_guard guard(fWorkersLock);
        auto keep = fWorkers.begin();
        for (KSimpleWorker* worker : fWorkers) {
            if (all || worker->HasEnded())
                ended.push_back(worker);
            else
                *keep++ = worker;
        }
        fWorkers.erase(keep, fWorkers.end());
    }
    for (KSimpleWorker* worker : ended) {
        worker->WaitFor();
        delete worker;
    }
}

int32 KWTeam::CountRunningJobs() const {
    return fRunning.load();
}

bool KWTeam::IsStopping() const {
    BAutolock lock(fLock);
    return fStopping;
}

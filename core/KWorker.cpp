/*
 * Runs jobs one after another on a thread that suspends itself when idle. AssignJob stores a
 * referenced job and resumes the thread; ThreadFunc runs it under fLock, drops the reference and
 * suspends again.
 */
#include <KWorker.h>

#include <Autolock.h>
#include <KJob.h>

#include <string>

int32 KWorker::fWorkerCount = 0;

KWorker::KWorker(const char* name, int32 priority) : fLock("worker lock") {
    const int32 number = atomic_add(&fWorkerCount, 1);
    std::string threadName = name != nullptr ? name : "worker";
    threadName += "_" + std::to_string(number);
    Spawn(threadName.c_str(), priority);
}

KWorker::~KWorker() {
    if (Thread() >= 0) {
        fQuitting.store(true);
        // The loop waits in its own suspension (or has not started yet).
        Resume();
        WaitFor();
    }
    if (fJob != nullptr)
        fJob->Release();
}

int32 KWorker::AssignJob(KJob* job) {
    if (job == nullptr || Thread() < 0)
        return -1;
    // ThreadFunc holds this lock while a job runs, so the zero timeout makes a busy worker refuse
    // at once instead of blocking the caller.
    if (fLock.LockWithTimeout(0) != B_OK)
        return -1;
    // A job stored but not yet started gives way to the new one.
    if (fJob != nullptr)
        fJob->Release();
    job->Acquire();
    fJob = job;
    fLock.Unlock();
    const status_t result = Resume();
    return result == B_OK || result == B_INTERRUPTED ? 0 : -1;
}

int32 KWorker::ThreadFunc(void* /*data*/) {
    while (!fQuitting.load()) {
        {
            BAutolock lock(fLock);
            if (fJob != nullptr) {
                KJob* job = fJob;
                job->private_start(this);
                fJob = nullptr;
                job->Release();
            }
        }
        if (fQuitting.load())
            break;
        Suspend();
    }
    return B_OK;
}

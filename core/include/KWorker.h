// KWorker: a reusable worker thread that runs one job after another.
//
// Between jobs the thread suspends itself; AssignJob stores the next job and
// resumes it. Threads are named after the given name plus "_" and a number
// shared by all workers. The destructor asks the loop to end and joins it.
#pragma once

#include <KThread.h>
#include <Locker.h>

#include <atomic>

class KJob;

class KWorker : public KThread {
public:
    explicit KWorker(const char* name, int32 priority = B_NORMAL_PRIORITY);
    ~KWorker() override;

    // -1 for NULL, when the worker is busy (its lock is taken) or has no
    // thread; else 0 once the thread was resumed on the job. The worker
    // acquires the job while it holds it.
    int32 AssignJob(KJob* job);

    int32 ThreadFunc(void* data) override;

    // How many workers were made in this process.
    static int32 fWorkerCount;

private:
    BLocker fLock;
    KJob* fJob = nullptr; // acquired while pending or running
    std::atomic<bool> fQuitting{false};
};

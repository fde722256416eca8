// KJob: a reference-counted unit of work run on a thread of the job team.
//
// Ownership: the creator hands a new job (count 0) to the team without
// acquiring it; the worker acquires it around Start() and its release deletes
// a job nobody else holds. A holder that keeps the job past its run acquires
// it first and releases it later. A job the team refuses is disposed of the
// same way (acquired and released at once), so a refused job held by nobody
// is deleted and never leaks.
#pragma once

#include <SupportDefs.h>

#include <atomic>

class KThread;

class KJob {
public:
    KJob();
    KJob(const KJob&) = delete;
    KJob& operator=(const KJob&) = delete;
    virtual ~KJob();

    // The body, run on the worker thread.
    virtual int32 Start() = 0;
    virtual void Acquire();
    // Deletes the job when the count drops to 0 or below.
    virtual void Release();

    // Stores the worker's thread and runs Start().
    int32 private_start(KThread* thread);
    // The worker running the job (borrowed), NULL before its run.
    KThread* Thread() const;
    int32 CountReferences() const;

private:
    std::atomic<int32> fReferences;
    std::atomic<KThread*> fThread; // borrowed: the worker running the job
};

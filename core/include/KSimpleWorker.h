// KSimpleWorker: a one-shot thread of the job team that runs one job.
//
// The constructor spawns the thread suspended; AssignJob resumes it. When the
// job is done the worker hands itself back to its team, which joins and
// deletes it later.
#pragma once

#include <KThread.h>

#include <atomic>

class KJob;
class KWTeam;

class KSimpleWorker : public KThread {
public:
    KSimpleWorker(KWTeam* team, const char* name, int32 priority);
    ~KSimpleWorker() override;

    // B_OK once the thread exists, else the kernel's error.
    status_t InitCheck() const;
    // -1 for NULL or when the thread could not be made; else resumes the
    // thread on the job and answers 0.
    int32 AssignJob(KJob* job);

    int32 ThreadFunc(void* data) override;

    // Set by the team when the worker reports its end.
    void MarkEnded();
    bool HasEnded() const;

private:
    KJob* fJob = nullptr; // held by reference count during the run
    KWTeam* fTeam;        // borrowed: the team outlives its workers
    status_t fInitStatus;
    std::atomic<bool> fEnded{false};
};

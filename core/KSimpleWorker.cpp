#include <KSimpleWorker.h>

#include <KJob.h>
#include <KWTeam.h>

namespace {

// Ends the run of a job however the body leaves it (a return or the unwinding
// of a kill), so the job is released and the team counts the worker off.
struct RunGuard {
    KSimpleWorker* worker;
    KWTeam* team;
    KJob*& job;
    ~RunGuard() {
        if (job != nullptr) {
            KJob* done = job;
            job = nullptr;
            done->Release();
        }
        if (team != nullptr)
            team->ReleaseWorker(worker);
    }
};

} // namespace

KSimpleWorker::KSimpleWorker(KWTeam* team, const char* name, int32 priority) : fTeam(team) {
    fInitStatus = Spawn(name, priority);
}

KSimpleWorker::~KSimpleWorker() = default;

status_t KSimpleWorker::InitCheck() const {
    return fInitStatus;
}

int32 KSimpleWorker::AssignJob(KJob* job) {
    if (job == nullptr || fInitStatus != B_OK)
        return -1;
    fJob = job;
    const status_t result = Resume();
    if (result != B_OK && result != B_INTERRUPTED) {
        fJob = nullptr;
        return -1;
    }
    return 0;
}

int32 KSimpleWorker::ThreadFunc(void* /*data*/) {
    KJob* job = fJob;
    if (job == nullptr) {
        if (fTeam != nullptr)
            fTeam->ReleaseWorker(this);
        return -1;
    }
    job->Acquire();
    RunGuard guard{this, fTeam, fJob};
    return job->private_start(this);
}

void KSimpleWorker::MarkEnded() {
    fEnded.store(true);
}

bool KSimpleWorker::HasEnded() const {
    return fEnded.load();
}

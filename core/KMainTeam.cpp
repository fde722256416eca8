#include <KMainTeam.h>

#include <KFunJob.h>
#include <KWTeam.h>

KWTeam& KMainTeam::man_power() {
    // Made on first use so another file's static initialiser can reach it,
    // and never destroyed: by the time static objects are destroyed the
    // exiting thread's own platform record is gone, so no thread may be
    // joined then. The application stops the team when it quits.
    static KWTeam* team = new KWTeam;
    return *team;
}

int32 KMainTeam::AssignJob(KJob* job) {
    return man_power().AssignJob(job);
}

int32 KMainTeam::AssignJob(KJob* job, KWorker*& worker) {
    return man_power().AssignJob(job, worker);
}

int32 KMainTeam::AssignJob(int32 (*function)(), KWorker*& worker) {
    if (function == nullptr)
        return -1;
    return man_power().AssignJob(new KFunJob(function), worker);
}

int32 KMainTeam::AssignJob(int32 (*function)()) {
    KWorker* unused = nullptr;
    return AssignJob(function, unused);
}

void KMainTeam::Stop(bool closeForGood) {
    man_power().Stop(closeForGood);
}

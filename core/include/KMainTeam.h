// KMainTeam: the one job team of the program, reached through static calls.
//
// man_power() is made on first use, so it is safe to reach from any static
// initialiser, and it lives until the process ends (a static destructor may
// not join threads). The application calls Stop(true) when it quits: that
// closes the team, waits for the running jobs and joins their workers;
// workers that end later detach, so nothing is left to hang at exit.
#pragma once

#include <SupportDefs.h>

class KJob;
class KWTeam;
class KWorker;

class KMainTeam {
public:
    KMainTeam() = delete;

    static KWTeam& man_power();

    static int32 AssignJob(KJob* job);
    static int32 AssignJob(KJob* job, KWorker*& worker);
    static int32 AssignJob(int32 (*function)(), KWorker*& worker);
    static int32 AssignJob(int32 (*function)());
    static void Stop(bool closeForGood);
};

// KPooler: the live feeders of the program, kept so owners can stop theirs.
//
// The pool owns its feeders: each leaves it by being deleted. Window threads
// share the pool, so its list is locked; the lock is never held while a
// feeder is waited for. Stopping waits for each feeder with a time limit: a
// feeder that does not end in time is left in the pool, asked to quit, and
// deleted by a later CleanUp once it has ended, so no window thread hangs.
#pragma once

#include <List.h>
#include <Locker.h>
#include <OS.h>

class BHandler;
class KFeeder;

// The global pool, made by the application before its first window and
// deleted after the last one (owned by whoever made it).
class KPooler;
extern KPooler* main_pooler;

class KPooler : private BList {
public:
    // How long StopAll waits for each feeder by default.
    static constexpr bigtime_t kDefaultStopTimeout = 2000000;

    KPooler();
    KPooler(const KPooler&) = delete;
    KPooler& operator=(const KPooler&) = delete;
    // StopAll(NULL); a feeder that still runs then is left allocated (its
    // thread uses it) and reported on standard error.
    ~KPooler();

    // CleanUp(), then takes the feeder and runs it. B_BAD_VALUE for NULL;
    // when it cannot run the feeder is deleted and the error answered.
    status_t AddFeeder(KFeeder* feeder);
    // Deletes the finished feeders, from the last to the first.
    void CleanUp();
    // Quits and deletes the owner's feeders (all for NULL), in list order,
    // waiting up to timeout for each; answers how many did not end in time
    // (they stay in the pool, asked to quit).
    int32 StopAll(BHandler* owner, bigtime_t timeout = kDefaultStopTimeout);
    void SuspendAll(BHandler* owner);
    void ResumeAll(BHandler* owner);

    int32 CountFeeders();

private:
    BLocker fLock;
};

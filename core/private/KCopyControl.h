// KCopyControl: what the two copy threads share: the user's pause and stop
// requests, error reports with the thread's suspension, the per-device
// handlers, and the moving of one file's data between two sides.
//
// Stopping is cooperative: a stop request only sets a flag and wakes the
// thread (from suspension or from its sleep between retries); the thread
// aborts both sides, which removes a partial target, sends its job-done and
// unwinds by returning B_CANCELED from every level. A file that cannot be
// opened, read or written is counted as failed; every job-done carries the
// count so far in "failed_count", so the last one is the copy's total. An
// error names the failure's cause after its text ("cannot open target file:
// No space left on device"). A file copied without some of its source's
// attributes is kept in a list and reported (K_FEEDBACK_ATTRIBUTES_LOST)
// before its job-done.
#pragma once

#include <EntryRef.h>
#include <KAttributeLoss.h>
#include <KFeedBack.h>
#include <SupportDefs.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

class KBuffer;
class KDataAccess;
class KThread;
class KVFS_FileHandler;

// int32 field of the K_FEEDBACK job-done messages of a copy: how many files
// failed so far.
inline constexpr const char* K_FEEDBACK_FAILED_COUNT = "failed_count";

class KCopyControl {
public:
    // Pause between two tries of a side that is not ready (B_CANCELED).
    static constexpr bigtime_t kNotReadyDelay = 50000;
    // Pause between two opens that timed out.
    static constexpr bigtime_t kOpenRetryDelay = 1000000;
    // Rounds of a side that is not ready, when negotiating before the thread
    // exists (on the caller's thread, which must not wait for ever).
    static constexpr int32 kOffThreadRounds = 20;

    // thread: the copy thread object this control belongs to (borrowed).
    explicit KCopyControl(KThread* thread);
    ~KCopyControl();

    KCopyControl(const KCopyControl&) = delete;
    KCopyControl& operator=(const KCopyControl&) = delete;

    void SetFeedBack(const KFeedBack& feedback) { fFeedBack = feedback; }
    const KFeedBack& FeedBack() const { return fFeedBack; }

    // From the window's thread.
    void RequestPause();
    void RequestQuit();
    // From the owner's destructor: a thread never resumed is killed, a live
    // one is asked to stop; then it is joined.
    void StopAndJoin();

    // The thread honoured a stop request and is winding down.
    bool Stopping() const { return fStopping.load(); }
    int32 CountFailed() const { return fFailed.load(); }
    void CountFailure() { fFailed.fetch_add(1); }
    // The files copied so far without some of their attributes, in copy
    // order; from any thread.
    std::vector<KAttributeLoss> AttributeLosses() const;

    // The sides that a stop aborts (borrowed; NULL for none).
    void SetSides(KDataAccess* reader, KDataAccess* writer);

    // A failed status is reported with text and, on the copy thread, the
    // thread waits suspended for the user; then the status is answered. A
    // pending stop ends the current job (sides aborted, job-done sent) and
    // answers B_CANCELED; a pending pause suspends the thread.
    status_t Check(status_t status, const char* text);
    // Reports text as an error and waits for the user.
    status_t Error(const char* text) { return Check(B_ERROR, text); }
    void Progress(int64 bytes) const;
    // Job-done, with the failure count.
    void Done() const;

    // Both sides learn each other until neither answers B_CANCELED.
    status_t Negotiate(KDataAccess* reader, KDataAccess* writer);
    // Opens, accepts and moves all data from reader to writer, then closes
    // both. A failure aborts both sides and is counted; B_CANCELED after a
    // stop. Sends no job-done.
    status_t MoveData(KDataAccess* reader, KDataAccess* writer, KBuffer* buffer);

    // The handler of the reference's volume: roster-owned for a virtual
    // device, one cached local handler per real device otherwise.
    KVFS_FileHandler* HandlerFor(entry_ref* ref);
    void ForgetHandlers();

    // B_NOT_ALLOWED when copying source to target would copy an entry onto
    // itself or a folder into itself or one of its sub-folders.
    // sourceStat: the source's lstat when the caller has it, else NULL.
    static status_t CheckDistinct(const entry_ref& source, const entry_ref& target,
                                  const struct stat* sourceStat = nullptr);

private:
    bool OnThread() const;
    status_t OpenSide(KDataAccess* side, const char* text);
    // The side's second handshake, checked.
    status_t Accept(KDataAccess* side, const char* text);
    status_t StopNow();
    // Sleeps in short steps so that a request ends the sleep early.
    void Sleep(bigtime_t delay);
    status_t Fail(status_t status);
    // Checks a failed status with its cause after text.
    status_t CheckWithCause(status_t status, const char* text);
    // Keeps and reports what the writer's copy lost.
    void NoteLoss(const KDataAccess* writer);

    KThread* fThread; // owns this control
    KFeedBack fFeedBack;
    std::atomic<bool> fPauseRequested{false};
    std::atomic<bool> fQuitRequested{false};
    std::atomic<bool> fStopping{false};
    std::atomic<int32> fFailed{0};
    KDataAccess* fReader = nullptr; // borrowed
    KDataAccess* fWriter = nullptr; // borrowed
    std::map<device_t, std::unique_ptr<KVFS_FileHandler>> fLocalHandlers;
    mutable std::mutex fLossLock; // guards fLosses
    std::vector<KAttributeLoss> fLosses;
};

// KThread: one kernel thread behind a small state machine.
//
// Copy threads derive from it and their progress windows drive them from
// another thread, so the state is atomic and may be read from either side.
// The platform's kill is cooperative: Kill() marks the thread, which unwinds
// from its next blocking call. A body that returns leaves the thread finished
// (state 6). A resume that comes while the thread still runs is remembered by
// the kernel, so a thread that suspends itself right after asking a window
// for a decision cannot miss the answer. Deleting a KThread whose thread
// still exists joins it; but a class whose body uses its own members (or that
// may be deleted before its body was entered) must stop and join in its own
// destructor, since the derived part is gone once this base's destructor runs.
#pragma once

#include <OS.h>

#include <atomic>

class KThread {
public:
    // The values of State().
    enum : int32 {
        K_THREAD_NONE = 0,
        K_THREAD_SPAWNED = 1,
        K_THREAD_RUNNING = 2,
        K_THREAD_SUSPENDED = 4,
        K_THREAD_SLEEPING = 5,
        K_THREAD_FINISHED = 6,
    };

    KThread();
    KThread(const KThread&) = delete;
    KThread& operator=(const KThread&) = delete;
    // Joins a thread that still exists: one never resumed is killed first (it
    // ends without running its body), one suspended is killed so it unwinds.
    virtual ~KThread();

    // The body, called on the thread with this object as data.
    virtual int32 ThreadFunc(void* data) = 0;
    // Thread id -1, state 0, exit value B_NO_INIT; does not stop a thread.
    virtual void Reset();
    virtual int32 State() const;

    thread_id Thread() const;
    // B_NO_INIT until the body returned, then its result.
    status_t ExitValue() const;

    // B_BUSY when a thread exists; a kernel error is returned unchanged.
    status_t Spawn(const char* name, int32 priority);
    // B_NO_INIT in state 0, B_NOT_ALLOWED once finished. Spawned or
    // suspended: the thread runs; the state reads 2 before it is woken (so a
    // thread that suspends itself again at once reads 4), and goes back when
    // the kernel refuses. Running or sleeping: the resume is kept for the
    // thread's next Suspend, which then returns at once.
    status_t Resume();
    // B_NOT_ALLOWED unless running or sleeping. A thread suspending itself
    // returns only once resumed (a resume that came first is remembered).
    status_t Suspend();
    status_t Kill();
    // Ends the calling thread, which must be this object's own.
    [[noreturn]] void Exit(status_t status = B_OK);
    // Joins the thread; the wait status.
    status_t WaitFor();
    status_t Snooze(bigtime_t microseconds);

protected:
    // Raw kernel calls that leave the state alone.
    thread_id spawn(const char* name, int32 priority);
    status_t resume();
    status_t suspend();

private:
    static int32 thread_func(void* data);

    std::atomic<thread_id> fThread;
    std::atomic<int32> fState;
    std::atomic<status_t> fExitValue;
    // Set once the thread was joined, so it is joined once only.
    std::atomic<bool> fJoined;
};

// KFeeder: a one-shot producer thread that belongs to an owner (a view).
//
// Feeders live in a KPooler, which runs, stops and deletes them. A feeder's
// Main() polls State() and returns soon after it reads K_FEEDER_QUIT. The end
// of Main() is signalled on a semaphore, so a pool can wait for a feeder with
// a time limit instead of blocking a window thread for ever.
#pragma once

#include <OS.h>

#include <atomic>

class BHandler;

class KFeeder {
public:
    enum : int32 {
        K_FEEDER_CREATED = 1,
        K_FEEDER_RUNNING = 2,
        K_FEEDER_QUIT = 3,
        K_FEEDER_FINISHED = 6,
    };

    // owner is borrowed and only compared, never called.
    KFeeder(BHandler* owner, int32 priority);
    KFeeder(const KFeeder&) = delete;
    KFeeder& operator=(const KFeeder&) = delete;
    // Joins the thread when it ran; delete only a feeder whose Main() ended
    // (state 6) or that never ran.
    virtual ~KFeeder();

    virtual int32 State();
    virtual int32 Main() = 0;

    BHandler* Owner() const;
    void GameOver();
    // Spawns and resumes the thread "feeder"; the kernel's error when it
    // cannot (the feeder is then finished).
    status_t Run();
    status_t Suspend();
    status_t Resume();

    // Asks a running feeder to quit, waits for it without limit and deletes
    // the feeder.
    void Quit();
    // The same with a bounded wait: B_OK when the feeder ended and was
    // deleted, B_TIMED_OUT when it is still running (it is left alive, asked
    // to quit).
    status_t Quit(bigtime_t timeout);
    // Does nothing when owner is given and is not the feeder's; else Quit().
    void StopAndQuit(BHandler* owner);

    // Asks the feeder to quit (state 3 when running) without waiting.
    void RequestQuit();
    // Waits up to timeout for Main() to end; B_OK, B_TIMED_OUT, or B_OK at
    // once for a feeder that never ran.
    status_t WaitForEnd(bigtime_t timeout);

    static int32 thread_func(void* data);

private:
    BHandler* fOwner; // borrowed
    int32 fPriority;
    std::atomic<thread_id> fThread{-1};
    std::atomic<int32> fState;
    sem_id fDoneSem;
};

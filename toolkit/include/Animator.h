// Animator: a mixin that calls a tick hook from a thread of its own, once
// every snooze delay, until it is stopped.
//
// Stop() wakes the thread and joins it; the thread is never killed, so it is
// never stopped while it holds a lock. A class that mixes Animator in calls
// Stop() in its own destructor, while the parts its tick uses still exist, and
// its tick never waits for a lock the stopping thread may hold (post to the
// window, or lock with a timeout).
#pragma once

#include <OS.h>

#include <condition_variable>
#include <mutex>

class Animator {
public:
    explicit Animator(bigtime_t snoozeDelay = 50000, int32 priority = B_NORMAL_PRIORITY);
    // Stops and joins the thread.
    virtual ~Animator();

    // Spawns the thread "animator"; nothing when running. B_OK or the
    // spawn's error.
    virtual status_t Start();
    // Ends the thread and waits for it (from the tick itself it only asks).
    virtual void Stop();
    virtual void Toggle();

    bigtime_t SnoozeDelay() const;
    void SetSnoozeDelay(bigtime_t delay);
    bool IsRunning() const;

    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;

protected:
    // Called on the animator's thread after each delay.
    virtual void Tick() = 0;

private:
    static int32 ThreadEntry(void* animator);
    void Loop();
    // Joins a thread that ended on its own request.
    void Reap();

    mutable std::mutex fLock;
    std::condition_variable fWake;
    bigtime_t fSnoozeDelay;
    int32 fPriority;
    bool fRunning;
    bool fStopRequested;
    thread_id fThread; // -1 when there is none to join
};

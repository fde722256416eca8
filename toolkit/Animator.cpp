/*
 * Runs Tick on a thread of its own, waiting one snooze delay before each call. Start spawns the
 * thread, Loop sleeps on fWake between ticks, and Stop raises the stop flag, wakes the loop and
 * joins it. fLock guards the delay, the flags and fThread; it is released around Tick and the
 * joins, since the loop needs it to finish. A tick may stop its own animator: the id then stays in
 * fThread until Reap joins it from another thread.
 */
#include "Animator.h"

#include <chrono>

Animator::Animator(bigtime_t snoozeDelay, int32 priority)
    : fSnoozeDelay(snoozeDelay > 0 ? snoozeDelay : 1), fPriority(priority), fRunning(false),
      fStopRequested(false), fThread(-1) {}

Animator::~Animator() {
    Stop();
    Reap();
}

status_t Animator::Start() {
    Reap();
    std::lock_guard<std::mutex> guard(fLock);
    if (fRunning)
        return B_OK;
    if (fThread >= 0)
        return B_BUSY; // asked from its own tick, which has not ended yet
    fStopRequested = false;
    const thread_id thread = spawn_thread(ThreadEntry, "animator", fPriority, this);
    if (thread < 0)
        return thread;
    // The thread is spawned suspended, so fThread and fRunning are in place before Loop can run.
    fThread = thread;
    fRunning = true;
    resume_thread(thread);
    return B_OK;
}

void Animator::Stop() {
    thread_id thread = -1;
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (!fRunning)
            return;
        fRunning = false;
        fStopRequested = true;
        if (fThread == find_thread(NULL))
            return; // the tick stops its own thread: joined by a later call
        thread = fThread;
        fThread = -1;
    }
    fWake.notify_all();
    status_t ignored;
    wait_for_thread(thread, &ignored);
}

void Animator::Toggle() {
    if (IsRunning())
        Stop();
    else
        Start();
}

bigtime_t Animator::SnoozeDelay() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fSnoozeDelay;
}

void Animator::SetSnoozeDelay(bigtime_t delay) {
    {
        std::lock_guard<std::mutex> guard(fLock);
        fSnoozeDelay = delay > 0 ? delay : 1;
    }
    fWake.notify_all();
}

bool Animator::IsRunning() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fRunning;
}

int32 Animator::ThreadEntry(void* animator) {
    static_cast<Animator*>(animator)->Loop();
    return 0;
}

void Animator::Loop() {
    std::unique_lock<std::mutex> lock(fLock);
    while (!fStopRequested) {
        // Read afresh in each round, so a new delay applies from the next wait; one already in
        // progress keeps its deadline.
        const auto delay = std::chrono::microseconds(fSnoozeDelay);
        if (fWake.wait_for(lock, delay, [this] { return fStopRequested; }))
            break;
        lock.unlock();
        Tick();
        lock.lock();
    }
}

void Animator::Reap() {
    thread_id thread = -1;
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (fRunning || fThread < 0 || fThread == find_thread(NULL))
            return;
        thread = fThread;
        fThread = -1;
    }
    status_t ignored;
    wait_for_thread(thread, &ignored);
}

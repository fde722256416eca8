/*
 * Calls Pulse on a view from a separate thread, with the view's window locked, about once per
 * interval. Start spawns the thread and Stop joins it; in between, Loop sleeps on fWake, and Stop
 * and Pause change a flag under fLock before waking it. Loop gives up fLock before it tries for
 * the window, so a caller that holds the window can still stop or pause it.
 */
#include "BannerPulse.h"

#include <View.h>

#include <chrono>

namespace {

constexpr int32 kPulsePriority = 20;

} // namespace

KBannerPulse::KBannerPulse(BView* banner, bigtime_t interval)
    : fBanner(banner), fInterval(interval > 0 ? interval : 40000), fStop(false), fPaused(false),
      fThread(-1) {}

KBannerPulse::~KBannerPulse() {
    Stop();
}

status_t KBannerPulse::Start() {
    std::lock_guard<std::mutex> guard(fLock);
    if (fThread >= 0)
        return B_OK;
    fStop = false;
    const thread_id thread = spawn_thread(ThreadEntry, "banner pulse", kPulsePriority, this);
    if (thread < 0)
        return thread;
    fThread = thread;
    resume_thread(thread);
    return B_OK;
}

void KBannerPulse::Stop() {
    thread_id thread = -1;
    {
        std::lock_guard<std::mutex> guard(fLock);
        if (fThread < 0)
            return;
        // Taken and cleared under the lock, so that only one of several callers joins the thread.
        thread = fThread;
        fThread = -1;
        fStop = true;
    }
    fWake.notify_all();
    status_t ignored;
    wait_for_thread(thread, &ignored);
}

void KBannerPulse::Pause(bool pause) {
    {
        std::lock_guard<std::mutex> guard(fLock);
        fPaused = pause;
    }
    fWake.notify_all();
}

bool KBannerPulse::IsPaused() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fPaused;
}

bool KBannerPulse::IsRunning() const {
    std::lock_guard<std::mutex> guard(fLock);
    return fThread >= 0;
}

int32 KBannerPulse::ThreadEntry(void* pulse) {
    static_cast<KBannerPulse*>(pulse)->Loop();
    return 0;
}

void KBannerPulse::Loop() {
    const auto interval = std::chrono::microseconds(fInterval);
    std::unique_lock<std::mutex> lock(fLock);
    while (!fStop) {
        auto next = std::chrono::steady_clock::now() + interval;
        if (fWake.wait_until(lock, next, [this] { return fStop; }))
            break;
        if (fPaused) {
            // A paused thread sleeps without a time-out until it is resumed or stopped. After
            // resuming, a full interval passes before the next pulse.
            fWake.wait(lock, [this] { return fStop || !fPaused; });
            continue;
        }
        lock.unlock();
        // With a time-out, so whoever stops this thread may hold the lock.
        if (fBanner->LockLooperWithTimeout(fInterval) == B_OK) {
            fBanner->Pulse();
            fBanner->UnlockLooper();
        }
        lock.lock();
    }
}

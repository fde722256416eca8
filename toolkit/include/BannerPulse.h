// KBannerPulse: the thread "banner pulse" that steps a banner: every interval
// it locks the banner's window (with the interval as time-out) and calls the
// banner's Pulse().
//
// Stop() wakes the thread and joins it, never kills it; as the thread only
// ever waits for the window with a time-out, a window thread that stops it
// (while holding its own lock) waits at most one interval.
#pragma once

#include <OS.h>

#include <condition_variable>
#include <mutex>

class BView;

class KBannerPulse {
public:
    // banner: borrowed; it stops this pulse before it goes.
    KBannerPulse(BView* banner, bigtime_t interval);
    ~KBannerPulse();

    status_t Start();
    void Stop();
    // true suspends the steps until Pause(false).
    void Pause(bool pause);
    bool IsPaused() const;
    bool IsRunning() const;
    bigtime_t Interval() const { return fInterval; }

    KBannerPulse(const KBannerPulse&) = delete;
    KBannerPulse& operator=(const KBannerPulse&) = delete;

private:
    static int32 ThreadEntry(void* pulse);
    void Loop();

    BView* fBanner; // borrowed
    const bigtime_t fInterval;
    mutable std::mutex fLock;
    std::condition_variable fWake;
    bool fStop;
    bool fPaused;
    thread_id fThread;
};

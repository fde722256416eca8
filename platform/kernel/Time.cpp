// Clocks, in microseconds, and the desktop's double-click interval.

#include <OS.h>

#include <atomic>
#include <ctime>

namespace {

bigtime_t clock_microseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    // The division drops the remainder: 2 s and 1999 ns give 2000001.
    return static_cast<bigtime_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

constexpr bigtime_t kDefaultClickSpeed = 500000;
// Atomic, so getter and setter need no lock; the value lasts only as long as the process.
std::atomic<bigtime_t> gClickSpeed{kDefaultClickSpeed};

} // namespace

bigtime_t system_time() {
    // Setting the wall clock does not move this one, so snooze can build deadlines on it.
    return clock_microseconds(CLOCK_MONOTONIC);
}

uint32 real_time_clock() {
    // Unsigned 32 bits wrap in 2106.
    return static_cast<uint32>(time(nullptr));
}

bigtime_t real_time_clock_usecs() {
    return clock_microseconds(CLOCK_REALTIME);
}

status_t get_click_speed(bigtime_t* interval) {
    if (interval == nullptr)
        return B_BAD_VALUE;
    *interval = gClickSpeed.load();
    return B_OK;
}

status_t set_click_speed(bigtime_t interval) {
    // Refusing zero and negatives keeps the stored interval positive.
    if (interval <= 0)
        return B_BAD_VALUE;
    gClickSpeed.store(interval);
    return B_OK;
}

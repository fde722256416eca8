/*
 * Polls about once a millisecond against a deadline instead of blocking; a failed get_thread_info,
 * read as state 0, tells join_within that the thread has finished and can be joined, and a thread
 * that misses the deadline is killed first.
 */
#include "ThreadFixture.h"

namespace testing_support {

bool wait_until(const std::function<bool()>& condition) {
    const bigtime_t deadline = system_time() + kPatience;
    while (!condition()) {
        if (system_time() > deadline)
            return false;
        snooze(1000);
    }
    return true;
}

int32 state_of(thread_id thread) {
    thread_info info;
    return get_thread_info(thread, &info) == B_OK ? static_cast<int32>(info.state) : 0;
}

status_t join_within(thread_id thread, status_t* exitValue) {
    if (!wait_until([&] { return state_of(thread) == 0; })) {
        kill_thread(thread);
        resume_thread(thread);
        wait_for_thread(thread, exitValue);
        return B_TIMED_OUT;
    }
    return wait_for_thread(thread, exitValue);
}

} // namespace testing_support

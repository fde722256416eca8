// Helpers for tests that drive platform threads: bounded waits that fail a
// test instead of hanging it.
#pragma once

#include <OS.h>

#include <functional>

namespace testing_support {

// How long a test waits for another thread before it gives up.
constexpr bigtime_t kPatience = 10000000;

// Polls `condition` until it holds; false when kPatience passed first.
bool wait_until(const std::function<bool()>& condition);

// The state get_thread_info reports, or 0 when the thread is gone.
int32 state_of(thread_id thread);

// Joins a thread once it has finished; when it does not finish in time the
// thread is killed and B_TIMED_OUT answered, so a broken test cannot hang.
status_t join_within(thread_id thread, status_t* exitValue);

} // namespace testing_support

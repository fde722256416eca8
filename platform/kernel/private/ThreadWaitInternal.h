// Wait helpers that the kernel's own sources share.
#pragma once

#include <private/kernel/ThreadWait.h>

#include "ThreadRecord.h"

namespace BPrivate {

// interruptible_wait without honouring a pending suspend request (the
// suspension itself waits through it).
status_t wait_without_suspension(ThreadRecord& self, std::condition_variable& condition,
                                 std::unique_lock<std::mutex>& lock, bigtime_t deadline,
                                 const std::function<bool()>& ready);

// Throws thread_killed the first time, then answers B_INTERRUPTED.
status_t kill_status(ThreadRecord& self);

// Wakes a thread that kill_thread marked, wherever it waits.
void wake_killed_thread(ThreadRecord& target);

} // namespace BPrivate

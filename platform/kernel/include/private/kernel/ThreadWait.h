// Waits that a killed thread wakes from, for the kits built over the kernel.
//
// Only the platform layer uses this header. A blocking call of a kit (a lock,
// a looper's queue, a socket) waits through these helpers so that kill_thread
// reaches a thread blocked in it: the wait throws BPrivate::thread_killed the
// first time, and answers B_INTERRUPTED to further waits while the killed
// thread unwinds (so destructors that wait still return).
#pragma once

#include <OS.h>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace BPrivate {

// Unwinds a thread that kill_thread marked; caught by the thread's entry.
struct thread_killed {};

// Unwinds a thread that called exit_thread; caught by the thread's entry.
struct thread_exited {
    status_t status;
};

// Blocks with `lock` held on entry until `ready()` answers true (B_OK), the
// absolute system_time() `deadline` passes (B_TIMED_OUT; B_INFINITE_TIMEOUT
// waits for ever) or the calling thread is killed (throws thread_killed, or
// answers B_INTERRUPTED while already unwinding). `ready` runs with the lock
// held. Whoever makes `ready` true notifies `condition`.
status_t interruptible_wait(std::condition_variable& condition, std::unique_lock<std::mutex>& lock,
                            bigtime_t deadline, const std::function<bool()>& ready);

// True when kill_thread marked the calling thread.
bool thread_kill_pending();

// Throws thread_killed when the calling thread was marked and is not unwinding
// yet. Long work that makes no blocking platform call (copying a file) calls
// it now and then: it is also where a thread that another thread suspended
// stops until resumed.
void check_thread_killed();

// A file descriptor that becomes readable once the calling thread is killed,
// for poll() in socket waits; -1 when none can be made.
int thread_wake_fd();

} // namespace BPrivate

// The one wait that every blocking socket call of the net kit goes through.
//
// Sockets of the kit are non-blocking underneath; a call that cannot go on
// polls its socket together with the calling thread's wake descriptor, so
// that kill_thread unwinds a thread however long its time-out is.
#pragma once

#include <SupportDefs.h>

namespace BPrivate {

// The absolute system_time() that lies `timeout` microseconds ahead
// (B_INFINITE_TIMEOUT for a negative or unbounded time-out).
bigtime_t socket_deadline(bigtime_t timeout);

// Waits until `fd` reports one of `events` (or an error or hang-up, which the
// caller's next call then reveals): B_OK. Answers B_TIMED_OUT once the
// absolute `deadline` passes; throws thread_killed when the calling thread is
// killed, and answers B_INTERRUPTED while it unwinds.
status_t wait_for_socket(int fd, short events, bigtime_t deadline);

} // namespace BPrivate

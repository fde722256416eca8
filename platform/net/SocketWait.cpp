// Socket waits that kill_thread reaches (see SocketWait.h).

#include "SocketWait.h"

#include <Errors.h>
#include <OS.h>
#include <private/kernel/ThreadWait.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>

namespace BPrivate {

namespace {

// Without a wake descriptor a kill is noticed only between polls, so a
// wait is cut into slices this long (milliseconds).
constexpr int kSliceWithoutWakeFd = 100;

// The poll() time-out in milliseconds for the rest of a wait, rounded up so
// that a wait never ends before its deadline.
int poll_milliseconds(bigtime_t deadline) {
    if (deadline == B_INFINITE_TIMEOUT)
        return -1;
    const bigtime_t remaining = deadline - system_time();
    if (remaining <= 0)
        return 0;
    return static_cast<int>(std::min<bigtime_t>((remaining + 999) / 1000, INT_MAX));
}

} // namespace

bigtime_t socket_deadline(bigtime_t timeout) {
    if (timeout < 0 || timeout == B_INFINITE_TIMEOUT)
        return B_INFINITE_TIMEOUT;
    const bigtime_t now = system_time();
    if (timeout >= B_INFINITE_TIMEOUT - now)
        return B_INFINITE_TIMEOUT;
    return now + timeout;
}

status_t wait_for_socket(int fd, short events, bigtime_t deadline) {
    const int wakeFd = thread_wake_fd();
    for (;;) {
        check_thread_killed();
        if (thread_kill_pending())
            return B_INTERRUPTED; // already unwinding: the wake descriptor stays readable

        int milliseconds = poll_milliseconds(deadline);
        if (wakeFd < 0 && (milliseconds < 0 || milliseconds > kSliceWithoutWakeFd))
            milliseconds = kSliceWithoutWakeFd;

        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const int ready = poll(fds, wakeFd >= 0 ? 2 : 1, milliseconds);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return status_from_errno(errno);
        }
        if (fds[0].revents & POLLNVAL)
            return B_FILE_ERROR;
        if (fds[0].revents != 0)
            return B_OK;
        if (ready == 0 && deadline != B_INFINITE_TIMEOUT && system_time() >= deadline)
            return B_TIMED_OUT;
        // Woken for a kill (handled at the top) or a slice ended.
    }
}

} // namespace BPrivate

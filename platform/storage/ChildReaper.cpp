/*
 * Collects ended child processes and reports their exit status, without a SIGCHLD handler. A child
 * handed to Adopt that is still running joins a list guarded by fLock, and one background thread,
 * started on first need, waits in poll on the children's pidfds plus an eventfd. Writing to that
 * eventfd makes the thread rebuild its poll set or notice that it must quit. Handlers run on the
 * background thread, or inside Adopt itself if the child had already ended.
 */
#include "ChildReaper.h"

#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace BPrivate {

namespace {

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    // Failure also yields -1, which puts this child on the timed sweep in Run.
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

} // namespace

ChildReaper::ChildReaper() {
    fWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

ChildReaper::~ChildReaper() {
    {
        std::lock_guard<std::mutex> lock(fLock);
        fQuitting = true;
    }
    // The flag must be set first: the thread may be in a poll without timeout, and once woken it
    // checks fQuitting before polling again.
    Wake();
    if (fThread.joinable())
        fThread.join();
    // The thread is joined, so no lock is needed. Children still listed keep running, and their
    // handlers are not called.
    for (const Child& child : fChildren)
        if (child.pidfd >= 0)
            close(child.pidfd);
    if (fWakeFd >= 0)
        close(fWakeFd);
}

ChildReaper& ChildReaper::Default() {
    static ChildReaper reaper;
    return reaper;
}

int ChildReaper::ExitStatusOf(int waitStatus) {
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    // Follows the shell convention: death by SIGKILL (9) gives 137, the same as a plain exit(137).
    if (WIFSIGNALED(waitStatus))
        return 128 + WTERMSIG(waitStatus);
    return 0;
}

void ChildReaper::Adopt(pid_t child, ExitHandler ended) {
    // A child that already ended is reaped here and needs no watching.
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
        if (ended)
            ended(child, ExitStatusOf(status));
        return;
    }
    std::lock_guard<std::mutex> lock(fLock);
    fChildren.push_back({child, open_pidfd(child), std::move(ended)});
    if (!fThread.joinable())
        fThread = std::thread([this] { Run(); });
    Wake();
}

void ChildReaper::Wake() {
    if (fWakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = write(fWakeFd, &one, sizeof(one));
    }
}

void ChildReaper::Run() {
    while (true) {
        std::vector<pollfd> fds;
        bool sweep = false;
        {
            std::lock_guard<std::mutex> lock(fLock);
            if (fQuitting)
                return;
            fds.push_back({fWakeFd, POLLIN, 0});
            for (const Child& child : fChildren) {
                if (child.pidfd >= 0)
                    fds.push_back({child.pidfd, POLLIN, 0});
                else
                    sweep = true;
            }
        }
        // Without pidfds (or without an eventfd) the children are swept.
        const int timeout = sweep || fWakeFd < 0 ? 1000 : -1;
        // poll then sees only pidfds, and the one-second timeout stands in for wakeups.
        if (fWakeFd < 0)
            fds.erase(fds.begin());
        const int ready = poll(fds.data(), fds.size(), timeout);
        if (ready < 0 && errno != EINTR)
            return;
        if (fWakeFd >= 0 && !fds.empty() && (fds[0].revents & POLLIN) != 0) {
            uint64_t count;
            // Reading resets the counter to zero; otherwise every later poll would return at once.
            [[maybe_unused]] ssize_t ignored = read(fWakeFd, &count, sizeof(count));
        }
        // Handlers are told after the lock is let go: one may send a
        // message to a window whose thread is adopting a child right now.
        std::vector<std::pair<Child, int>> ended;
        {
            std::lock_guard<std::mutex> lock(fLock);
            std::vector<Child> running;
            running.reserve(fChildren.size());
            for (Child& child : fChildren) {
                int status = 0;
                // Every child is asked, whichever descriptor fired, so sweeps and pidfd wakeups
                // share this path.
                const pid_t done = waitpid(child.pid, &status, WNOHANG);
                if (done == 0) {
                    running.push_back(std::move(child));
                    continue;
                }
                // Reaped, or no longer ours (ECHILD: nothing to tell).
                if (child.pidfd >= 0)
                    close(child.pidfd);
                child.pidfd = -1;
                if (done == child.pid && child.ended)
                    ended.emplace_back(std::move(child), ExitStatusOf(status));
            }
            fChildren.swap(running);
        }
        for (const auto& [child, status] : ended)
            child.ended(child.pid, status);
    }
}

} // namespace BPrivate

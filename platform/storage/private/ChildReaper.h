// ChildReaper: reaps the programs the roster started, so none is left a zombie.
//
// One thread waits on a pidfd per child (poll), plus an eventfd to wake it for
// a new child or for shutdown; it is started on the first child and joined by
// the reaper's destructor at exit. Children still running then are left to
// init. Where pidfds are missing, the thread sweeps with WNOHANG once a second.
// A child may come with a handler that hears how it ended; handlers run on the
// reaper's thread (or on the adopting thread for a child that had already
// ended), outside the reaper's lock, and must not block for long.
#pragma once

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace BPrivate {

class ChildReaper {
public:
    ChildReaper();
    ~ChildReaper();
    ChildReaper(const ChildReaper&) = delete;
    ChildReaper& operator=(const ChildReaper&) = delete;

    // child, and its exit code (128 + the signal number when a signal
    // ended it).
    using ExitHandler = std::function<void(pid_t child, int exitStatus)>;

    static ChildReaper& Default();

    // Takes charge of a child of this process; ended (when set) is called
    // once the child has been reaped.
    void Adopt(pid_t child, ExitHandler ended = {});

    // The exit code a waitpid status stands for, as ExitHandler gets it.
    static int ExitStatusOf(int waitStatus);

private:
    struct Child {
        pid_t pid;
        int pidfd; // owned; -1 without pidfd support
        ExitHandler ended;
    };

    void Run();
    void Wake();

    std::mutex fLock;
    std::vector<Child> fChildren; // guarded by fLock
    bool fQuitting = false;       // guarded by fLock
    int fWakeFd = -1;             // eventfd, owned
    std::thread fThread;
};

} // namespace BPrivate

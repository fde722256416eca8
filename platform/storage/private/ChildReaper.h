// ChildReaper: reaps the programs the roster started, so none is left a zombie.
//
// One thread waits on a pidfd per child (poll), plus an eventfd to wake it for
// a new child or for shutdown; it is started on the first child and joined by
// the reaper's destructor at exit. Children still running then are left to
// init. Where pidfds are missing, the thread sweeps with WNOHANG once a second.
#pragma once

#include <sys/types.h>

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

    static ChildReaper& Default();

    // Takes charge of a child of this process.
    void Adopt(pid_t child);

private:
    struct Child {
        pid_t pid;
        int pidfd; // owned; -1 without pidfd support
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

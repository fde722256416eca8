// MountWatcher: turns changes of /proc/self/mountinfo into mount notices.
//
// The kernel marks mountinfo with POLLPRI|POLLERR whenever the mount table
// changes; the owner polls Descriptor() and calls Changes(), which reads the
// table again and diffs it against the previous reading. The diff works per
// device, not per mount: a second (bind) mount of a device that is already
// mounted is no news, and a device is unmounted only when its last mount goes.
#pragma once

#include <EntryRef.h>
#include <MountTable.h>
#include <SupportDefs.h>

#include <string>
#include <vector>

namespace BPrivate {

struct MountChange {
    bool mounted = false; // else unmounted
    MountInfo mount;      // for a mount: its first mount in the new table
};

class MountWatcher {
public:
    MountWatcher();
    ~MountWatcher();
    MountWatcher(const MountWatcher&) = delete;
    MountWatcher& operator=(const MountWatcher&) = delete;

    // Opens mountinfo and takes the current table as the base of later diffs.
    // False (and Descriptor() -1) when mountinfo cannot be opened.
    bool Start();
    bool IsStarted() const { return fFd >= 0; }
    // The descriptor to poll for POLLPRI, owned; -1 when not started.
    int Descriptor() const { return fFd; }
    // After the descriptor fired: the changes since the previous reading.
    std::vector<MountChange> Changes();
    // Reads the table again without reporting (after lost events).
    void Rebase();

    // The devices present in `after` but not `before` (mounted, with their
    // first mount of `after`) and those gone (unmounted, with their last
    // mount of `before`), in table order: unmounts first.
    static std::vector<MountChange> Diff(const std::vector<MountInfo>& before,
                                         const std::vector<MountInfo>& after);
    // The folder a mount point covers: the entry of its parent folder that
    // the mount hides (its device and node as seen from the parent). False
    // for "/" or when the parent cannot be read.
    static bool CoveredFolder(const std::string& mountPoint, node_ref* folder);

private:
    void ClearEvent();

    int fFd = -1; // /proc/self/mountinfo, owned
    std::vector<MountInfo> fMounts;
};

} // namespace BPrivate

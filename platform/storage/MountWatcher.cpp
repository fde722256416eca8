#include "MountWatcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace BPrivate {

namespace {

// What tells one device from another: the platform number once known, else
// the kernel's st_dev, else (a table parsed from text only) the mount id.
std::pair<int, int64> device_key(const MountInfo& mount) {
    if (mount.device >= 0)
        return {0, mount.device};
    if (mount.stDev != 0)
        return {1, static_cast<int64>(mount.stDev)};
    return {2, mount.mountId};
}

} // namespace

MountWatcher::MountWatcher() = default;

MountWatcher::~MountWatcher() {
    if (fFd >= 0)
        close(fFd);
}

bool MountWatcher::Start() {
    if (fFd >= 0)
        return true;
    fFd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fFd < 0)
        return false;
    ClearEvent();
    fMounts = MountTable::Default().Mounts();
    return true;
}

void MountWatcher::ClearEvent() {
    // poll() itself re-arms the event; a zero-timeout poll takes a pending one.
    struct pollfd entry = {fFd, POLLPRI, 0};
    poll(&entry, 1, 0);
}

std::vector<MountChange> MountWatcher::Changes() {
    if (fFd < 0)
        return {};
    ClearEvent();
    std::vector<MountInfo> now = MountTable::Default().Mounts();
    std::vector<MountChange> changes = Diff(fMounts, now);
    fMounts = std::move(now);
    return changes;
}

void MountWatcher::Rebase() {
    if (fFd < 0)
        return;
    ClearEvent();
    fMounts = MountTable::Default().Mounts();
}

std::vector<MountChange> MountWatcher::Diff(const std::vector<MountInfo>& before,
                                            const std::vector<MountInfo>& after) {
    std::map<std::pair<int, int64>, const MountInfo*> old, current;
    for (const MountInfo& mount : before)
        old[device_key(mount)] = &mount; // the last mount of each device
    for (const MountInfo& mount : after)
        current.emplace(device_key(mount), &mount); // the first one

    std::vector<MountChange> changes;
    for (const MountInfo& mount : before) {
        auto key = device_key(mount);
        if (old[key] == &mount && current.count(key) == 0)
            changes.push_back({false, mount});
    }
    for (const MountInfo& mount : after) {
        auto key = device_key(mount);
        if (current[key] == &mount && old.count(key) == 0)
            changes.push_back({true, mount});
    }
    return changes;
}

bool MountWatcher::CoveredFolder(const std::string& mountPoint, node_ref* folder) {
    if (folder == nullptr || mountPoint.size() < 2 || mountPoint[0] != '/')
        return false;
    std::string path = mountPoint;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    size_t slash = path.rfind('/');
    std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    std::string leaf = path.substr(slash + 1);
    if (leaf.empty())
        return false;

    struct stat st;
    if (stat(parent.c_str(), &st) != 0)
        return false;
    // readdir reports the covered folder's own inode, which a stat of the
    // mount point cannot see any more.
    DIR* dir = opendir(parent.c_str());
    if (dir == nullptr)
        return false;
    bool found = false;
    while (struct dirent* entry = readdir(dir)) {
        if (leaf == entry->d_name) {
            folder->device = device_for_st_dev(st.st_dev);
            folder->node = static_cast<node_t>(entry->d_ino);
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace BPrivate

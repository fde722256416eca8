// MountTable: the process's mounts, read from /proc/self/mountinfo.
//
// The table is re-read only when the kernel marks mountinfo as changed (poll
// gives POLLPRI), so asking is cheap. Each mount gets its st_dev and root node
// from a statx of the mount point (no automount, no sync with a server); a
// mount hidden under another one keeps the major:minor of mountinfo and root
// node -1. Reading the table records every mount root in the folder table.
#pragma once

#include <SupportDefs.h>

#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

struct MountInfo {
    int32 mountId = -1;
    device_t device = -1; // platform device number (device table)
    uint64 stDev = 0;
    node_t rootNode = -1;   // inode of the mount point's root, -1 when hidden
    std::string mountPoint; // unescaped
    std::string fsRoot;     // the folder of the file system mounted there ("/" usually)
    std::string fsType;     // "ext4", "fuse.sshfs", ...
    std::string source;     // "/dev/sda1", "server:/export", ...
    bool readOnly = false;
    bool userVisible = false; // listed by BVolumeRoster
};

class MountTable {
public:
    static MountTable& Default();

    // The current mounts, in mountinfo order.
    std::vector<MountInfo> Mounts();
    // The first visible mount of device (else the first mount of it).
    bool FindDevice(device_t device, MountInfo* info);
    // The mount whose mount point is exactly path.
    bool FindMountPoint(const std::string& path, MountInfo* info);
    // Grows each time the table is read again after a change.
    uint64 Generation();

    // Parses mountinfo text (no statx: device and root node stay unset).
    static std::vector<MountInfo> Parse(const std::string& text);
    // Whether BVolumeRoster lists a mount of this type at this place.
    static bool IsUserVisible(const std::string& fsType, const std::string& mountPoint,
                              const std::string& source);

private:
    MountTable();
    ~MountTable();
    void RefreshLocked();

    std::mutex fLock;
    int fFd = -1; // /proc/self/mountinfo, owned, polled for changes
    bool fLoaded = false;
    uint64 fGeneration = 0;
    std::vector<MountInfo> fMounts;
};

} // namespace BPrivate

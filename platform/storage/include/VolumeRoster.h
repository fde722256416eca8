// BVolumeRoster: the walk over user-visible volumes and mount notices.
//
// Pseudo file systems (proc, sysfs, cgroup, ...) are left out; the root, block
// and network file systems, fuse mounts, and tmpfs at /tmp or under /media,
// /mnt and /run/media are listed, one per device.
#pragma once

#include <Messenger.h>
#include <Volume.h>

class BVolumeRoster {
public:
    BVolumeRoster();
    ~BVolumeRoster();

    BVolumeRoster(const BVolumeRoster&) = delete;
    BVolumeRoster& operator=(const BVolumeRoster&) = delete;

    // B_BAD_VALUE after the last volume.
    status_t GetNextVolume(BVolume* volume);
    void Rewind();
    status_t GetBootVolume(BVolume* volume);

    // Mount and unmount notices (B_NODE_MONITOR with B_DEVICE_MOUNTED and
    // B_DEVICE_UNMOUNTED) go to messenger.
    status_t StartWatching(BMessenger messenger);
    void StopWatching();
    BMessenger Messenger() const;

private:
    int32 fCookie = 0;
    BMessenger fTarget;
    bool fWatching = false;
};

// BVolumeRoster: the walk over user-visible volumes and mount notices.

#include <VolumeRoster.h>

#include <Errors.h>
#include <NodeMonitor.h>
#include <fs_info.h>

// Walks the volumes by passing fCookie to next_dev, and keeps at most one mount watch, recorded in
// fWatching and fTarget. The destructor ends a watch that is still running.
BVolumeRoster::BVolumeRoster() = default;

BVolumeRoster::~BVolumeRoster() {
    StopWatching();
}

status_t BVolumeRoster::GetNextVolume(BVolume* volume) {
    if (volume == nullptr)
        return B_BAD_VALUE;
    while (true) {
        // next_dev moves fCookie on with each device it returns, so the loop advances even when
        // SetTo fails.
        const device_t device = next_dev(&fCookie);
        if (device < 0)
            return B_BAD_VALUE;
        // A volume unmounted since next_dev looked is skipped.
        if (volume->SetTo(device) == B_OK)
            return B_OK;
    }
}

void BVolumeRoster::Rewind() {
    fCookie = 0;
}

status_t BVolumeRoster::GetBootVolume(BVolume* volume) {
    if (volume == nullptr)
        return B_BAD_VALUE;
    const device_t device = dev_for_path("/");
    if (device < 0)
        return device;
    return volume->SetTo(device);
}

status_t BVolumeRoster::StartWatching(BMessenger messenger) {
    // The old watch ends before the new one is tried, so a failed start leaves none running.
    StopWatching();
    const status_t status = watch_node(nullptr, B_WATCH_MOUNT, messenger);
    if (status != B_OK)
        return status;
    fTarget = messenger;
    fWatching = true;
    return B_OK;
}

void BVolumeRoster::StopWatching() {
    if (!fWatching)
        return;
    // fTarget must still be the messenger given at the start, so it is cleared only afterwards.
    watch_node(nullptr, B_STOP_WATCHING, fTarget);
    fWatching = false;
    fTarget = BMessenger();
}

BMessenger BVolumeRoster::Messenger() const {
    return fTarget;
}

// BVolume: one mounted volume.

#include <Volume.h>

#include "MountTable.h"
#include "VolumeFacts.h"

#include <Directory.h>
#include <Errors.h>

#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>

using BPrivate::MountInfo;
using BPrivate::MountTable;

namespace {

// Answers questions about one mounted volume while holding only a device number and a set-up
// status. Queries about the mount look it up afresh in the default MountTable, so a volume
// unmounted after SetTo is noticed at the next call. Calls that return a status or a figure pass a
// failed set-up status on unchanged and give B_BAD_VALUE when the mount is gone; the yes/no
// queries answer false in both cases.
bool find_mount(device_t device, MountInfo* info) {
    return device >= 0 && MountTable::Default().FindDevice(device, info);
}

// The mount of a volume whose set-up status is status: that status when it
// failed, B_BAD_VALUE once the volume is gone.
status_t volume_mount(status_t status, device_t device, MountInfo* mount) {
    if (status != B_OK)
        return status;
    return find_mount(device, mount) ? B_OK : B_BAD_VALUE;
}

// A figure from the volume's statvfs, or a negative status.
template <typename Figure> off_t volume_figure(status_t status, device_t device, Figure figure) {
    MountInfo mount;
    status = volume_mount(status, device, &mount);
    if (status != B_OK)
        return status;
    struct statvfs st;
    if (statvfs(mount.mountPoint.c_str(), &st) != 0)
        return status_from_errno(errno);
    // Runs only once statvfs has filled st, so the callers' lambdas need no error handling of
    // their own.
    return figure(st);
}

} // namespace

BVolume::BVolume() = default;

// A constructor cannot return SetTo's status, so callers learn of a failure through InitCheck.
BVolume::BVolume(device_t device) {
    SetTo(device);
}

BVolume::BVolume(const BVolume& volume) = default;

BVolume::~BVolume() = default;

BVolume& BVolume::operator=(const BVolume& volume) = default;

status_t BVolume::SetTo(device_t device) {
    // Resetting first means a failed lookup leaves fDevice at -1 instead of the previous volume's
    // number.
    Unset();
    if (!find_mount(device, nullptr))
        return fStatus = B_BAD_VALUE;
    fDevice = device;
    return fStatus = B_OK;
}

void BVolume::Unset() {
    fDevice = -1;
    fStatus = B_NO_INIT;
}

status_t BVolume::InitCheck() const {
    return fStatus;
}

device_t BVolume::Device() const {
    return fDevice;
}

status_t BVolume::GetRootDirectory(BDirectory* directory) const {
    if (directory == nullptr)
        return B_BAD_VALUE;
    MountInfo mount;
    if (status_t status = volume_mount(fStatus, fDevice, &mount); status != B_OK)
        return status;
    return directory->SetTo(mount.mountPoint.c_str());
}

off_t BVolume::Capacity() const {
    return volume_figure(fStatus, fDevice, [](const struct statvfs& st) {
        // f_blocks counts units of f_frsize, not f_bsize: 1000 blocks of 4096 bytes give 4096000.
        // Both factors are cast first so that the product is computed in off_t.
        return static_cast<off_t>(st.f_blocks) * static_cast<off_t>(st.f_frsize);
    });
}

off_t BVolume::FreeBytes() const {
    return volume_figure(fStatus, fDevice, [](const struct statvfs& st) {
        // f_bavail leaves out blocks reserved for privileged users, so this can be less than
        // capacity minus used space.
        return static_cast<off_t>(st.f_bavail) * static_cast<off_t>(st.f_frsize);
    });
}

off_t BVolume::BlockSize() const {
    return volume_figure(fStatus, fDevice,
                         [](const struct statvfs& st) { return static_cast<off_t>(st.f_frsize); });
}

// name must have room for B_FILE_NAME_LENGTH bytes, because strncpy pads a short name with zeros
// up to that size.
status_t BVolume::GetName(char* name) const {
    if (name == nullptr)
        return B_BAD_VALUE;
    MountInfo mount;
    if (status_t status = volume_mount(fStatus, fDevice, &mount); status != B_OK)
        return status;
    const std::string text = BPrivate::volume_name(mount);
    strncpy(name, text.c_str(), B_FILE_NAME_LENGTH - 1);
    // strncpy writes no terminator when the text fills its limit, so a longer name is cut and
    // ended here.
    name[B_FILE_NAME_LENGTH - 1] = '\0';
    return B_OK;
}

status_t BVolume::SetName(const char*) {
    return fStatus != B_OK ? fStatus : B_NOT_ALLOWED;
}

bool BVolume::IsRemovable() const {
    MountInfo mount;
    // The order matters: mount is filled only when find_mount succeeds, so it must not be examined
    // before that.
    return fStatus == B_OK && find_mount(fDevice, &mount) && BPrivate::volume_is_removable(mount);
}

bool BVolume::IsReadOnly() const {
    MountInfo mount;
    return fStatus == B_OK && find_mount(fDevice, &mount) && mount.readOnly;
}

bool BVolume::IsPersistent() const {
    MountInfo mount;
    return fStatus == B_OK && find_mount(fDevice, &mount) && BPrivate::volume_is_persistent(mount);
}

bool BVolume::IsShared() const {
    MountInfo mount;
    return fStatus == B_OK && find_mount(fDevice, &mount) && BPrivate::volume_is_shared(mount);
}

bool BVolume::KnowsMime() const {
    return KnowsAttr();
}

bool BVolume::KnowsAttr() const {
    MountInfo mount;
    return fStatus == B_OK && find_mount(fDevice, &mount) && BPrivate::volume_knows_attr(mount);
}

bool BVolume::KnowsQuery() const {
    return false;
}

bool BVolume::operator==(const BVolume& volume) const {
    // Two unset volumes are equal, but an unset one differs from one whose SetTo failed: both hold
    // -1, with B_NO_INIT against B_BAD_VALUE.
    return fDevice == volume.fDevice && fStatus == volume.fStatus;
}

bool BVolume::operator!=(const BVolume& volume) const {
    return !(*this == volume);
}

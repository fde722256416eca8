// fs_info: file-system information by platform device number.

#include <fs_info.h>

#include "MountTable.h"
#include "VolumeFacts.h"

#include <EntryRef.h>
#include <Errors.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <sys/stat.h>
#include <sys/statvfs.h>

using BPrivate::MountInfo;
using BPrivate::MountTable;

namespace {

// Describes file systems by device number, finds the device a path lies on, and lists the devices
// of user-visible mounts one call at a time. The description joins the mount table's record,
// statvfs figures and the facts derived from the mount. The walk keeps its position only in the
// caller's cookie.
void copy_text(char* out, size_t size, const std::string& text) {
    strncpy(out, text.c_str(), size - 1);
    out[size - 1] = '\0';
}

} // namespace

status_t fs_stat_dev(device_t device, fs_info* info) {
    if (info == nullptr)
        return B_BAD_VALUE;
    MountInfo mount;
    if (device < 0 || !MountTable::Default().FindDevice(device, &mount))
        return B_BAD_VALUE;
    // Zeroing first means that if statvfs fails below, the sizes and counts read 0 while the call
    // still returns B_OK with the other fields set.
    memset(info, 0, sizeof(*info));
    info->dev = device;
    info->root = mount.rootNode;
    struct statvfs st;
    if (statvfs(mount.mountPoint.c_str(), &st) == 0) {
        // The block counts are in units of f_frsize, so that is the block size; f_bsize is the
        // preferred transfer size.
        info->block_size = static_cast<off_t>(st.f_frsize);
        info->io_size = static_cast<off_t>(st.f_bsize);
        info->total_blocks = static_cast<off_t>(st.f_blocks);
        info->free_blocks = static_cast<off_t>(st.f_bavail);
        info->total_nodes = static_cast<off_t>(st.f_files);
        info->free_nodes = static_cast<off_t>(st.f_favail);
    }
    uint32 flags = 0;
    if (mount.readOnly)
        flags |= B_FS_IS_READONLY;
    if (BPrivate::volume_is_removable(mount))
        flags |= B_FS_IS_REMOVABLE;
    if (BPrivate::volume_is_persistent(mount))
        flags |= B_FS_IS_PERSISTENT;
    if (BPrivate::volume_is_shared(mount))
        flags |= B_FS_IS_SHARED;
    if (BPrivate::volume_knows_attr(mount))
        flags |= B_FS_HAS_ATTR | B_FS_HAS_MIME;
    info->flags = flags;
    copy_text(info->device_name, sizeof(info->device_name), mount.source);
    copy_text(info->volume_name, sizeof(info->volume_name), BPrivate::volume_name(mount));
    copy_text(info->fsh_name, sizeof(info->fsh_name), mount.fsType);
    return B_OK;
}

device_t dev_for_path(const char* path) {
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    struct stat st;
    // stat follows links, so a symbolic link gives the device of its target.
    if (stat(path, &st) != 0)
        return status_from_errno(errno);
    return BPrivate::device_for_st_dev(st.st_dev);
}

device_t next_dev(int32* cookie) {
    if (cookie == nullptr || *cookie < 0)
        return B_BAD_VALUE;
    // The cookie counts user-visible devices, so a walk survives a re-read
    // of the table (at worst it skips or repeats one volume).
    const std::vector<MountInfo> mounts = MountTable::Default().Mounts();
    std::set<device_t> seen;
    int32 index = 0;
    for (const MountInfo& mount : mounts) {
        // A device mounted in several places counts once, at its first visible mount; hidden
        // mounts never enter seen.
        if (!mount.userVisible || !seen.insert(mount.device).second)
            continue;
        // With visible devices 5, 5, 7 and a cookie of 1, the first 5 takes index 0, the second is
        // skipped, and 7 matches index 1; the cookie becomes 2. The next call finds no match and
        // leaves it at 2.
        if (index++ == *cookie) {
            ++*cookie;
            return mount.device;
        }
    }
    return B_BAD_VALUE;
}

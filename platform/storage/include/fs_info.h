// File-system information of mounted volumes, by platform device number.
//
// The volumes are the mounts of /proc/self/mountinfo; device numbers are the
// small ids of the device table (EntryRef.h), not Linux st_dev values.
#pragma once

#include <OS.h>
#include <StorageDefs.h>
#include <SupportDefs.h>

enum : uint32 {
    B_FS_IS_READONLY = 0x00000001,
    B_FS_IS_REMOVABLE = 0x00000002,
    B_FS_IS_PERSISTENT = 0x00000004,
    B_FS_IS_SHARED = 0x00000008,
    B_FS_HAS_MIME = 0x00010000,
    B_FS_HAS_ATTR = 0x00020000,
    B_FS_HAS_QUERY = 0x00040000,
};

struct fs_info {
    device_t dev;
    node_t root;
    uint32 flags;
    off_t block_size;
    off_t io_size;
    off_t total_blocks;
    off_t free_blocks;
    off_t total_nodes;
    off_t free_nodes;
    char device_name[B_DEV_NAME_LENGTH];
    char volume_name[B_FILE_NAME_LENGTH];
    char fsh_name[B_OS_NAME_LENGTH];
};

// B_BAD_VALUE for a device that is not mounted (or is virtual).
status_t fs_stat_dev(device_t device, fs_info* info);
// The device of the volume holding path (links followed), or a negative status.
device_t dev_for_path(const char* path);
// The next user-visible volume; start with *cookie = 0. B_BAD_VALUE at the end.
device_t next_dev(int32* cookie);

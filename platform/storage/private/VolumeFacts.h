// What a mount is, beyond mountinfo: name, removable, shared, xattr support.
//
// Shared by BVolume and fs_stat_dev so both answer alike.
#pragma once

#include "MountTable.h"

#include <string>

namespace BPrivate {

// The label from /dev/disk/by-label, else the mount point's leaf ("/" gives
// the host name, else "System").
std::string volume_name(const MountInfo& mount);
bool volume_is_removable(const MountInfo& mount);
bool volume_is_persistent(const MountInfo& mount);
bool volume_is_shared(const MountInfo& mount);
// Probed once per mount: a getxattr of a name nobody sets tells ENODATA
// (supported) from ENOTSUP.
bool volume_knows_attr(const MountInfo& mount);

} // namespace BPrivate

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
// Kinds known to keep no user xattrs answer false; any other mount is probed
// once: a getxattr of a name nobody sets tells ENODATA (supported) from
// ENOTSUP. A mount point that cannot be probed goes by its kind.
bool volume_knows_attr(const MountInfo& mount);

} // namespace BPrivate

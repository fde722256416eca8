// Facts about mounts that mountinfo does not give directly.

#include "VolumeFacts.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>

namespace BPrivate {

namespace {

// Works out a mount's display name and four yes-or-no facts from the fields of its MountInfo,
// adding lookups in /dev, /sys and the mount's extended attributes where those fields are not
// enough. The public functions do not depend on each other and can be called in any order. A
// failed lookup is not reported as an error: it leads to a fallback name, a false answer or a
// guess from the file system's kind. Only the attribute probe remembers its results between calls,
// in a map guarded by a mutex.
std::string real(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string result(resolved);
    free(resolved);
    return result;
}

// udev escapes unsafe bytes of labels as \xHH.
std::string decode_label(const char* text) {
    std::string label;
    for (const char* p = text; *p != '\0'; ++p) {
        // The tests run left to right and NUL is not a hex digit, so a string ending in the middle
        // of an escape is never read past its end. An incomplete escape is copied as it stands.
        if (p[0] == '\\' && p[1] == 'x' && isxdigit(static_cast<uchar>(p[2])) &&
            isxdigit(static_cast<uchar>(p[3]))) {
            // For "My\x20Disk" the digits "20" give 32, a space. Skipping three characters here
            // and one in the loop passes the whole escape.
            const char hex[3] = {p[2], p[3], '\0'};
            label += static_cast<char>(strtol(hex, nullptr, 16));
            p += 3;
            continue;
        }
        label += *p;
    }
    return label;
}

// A missing, unreadable or empty file counts as false, just like a "0".
bool read_flag(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char value = '0';
    const ssize_t got = read(fd, &value, 1);
    close(fd);
    return got == 1 && value == '1';
}

} // namespace

// A label wins even for the root mount; the host name and the folder name are used only when no
// label is found.
std::string volume_name(const MountInfo& mount) {
    if (mount.source.compare(0, 5, "/dev/") == 0) {
        const std::string device = real(mount.source);
        if (DIR* labels = opendir("/dev/disk/by-label")) {
            std::string found;
            while (const struct dirent* entry = readdir(labels)) {
                if (entry->d_name[0] == '.')
                    continue;
                // An unresolvable path comes back empty, so without the empty check a dangling
                // label link would match a source that cannot be resolved either.
                if (!device.empty() &&
                    real(std::string("/dev/disk/by-label/") + entry->d_name) == device) {
                    found = decode_label(entry->d_name);
                    break;
                }
            }
            closedir(labels);
            if (!found.empty())
                return found;
        }
    }
    if (mount.mountPoint == "/") {
        // One byte is held back from gethostname, so the zero-filled array stays terminated even
        // if a long name is cut.
        char host[256] = {};
        if (gethostname(host, sizeof(host) - 1) == 0 && host[0] != '\0')
            return host;
        return "System";
    }
    // "/media/disk" gives "disk". With no slash, npos + 1 wraps to 0 and the whole string is
    // returned.
    const size_t slash = mount.mountPoint.rfind('/');
    return mount.mountPoint.substr(slash + 1);
}

bool volume_is_removable(const MountInfo& mount) {
    if (mount.mountPoint.compare(0, 7, "/media/") == 0 ||
        mount.mountPoint.compare(0, 11, "/run/media/") == 0)
        return true;
    if (mount.source.compare(0, 5, "/dev/") != 0)
        return false;
    struct stat st;
    if (stat(mount.source.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
        return false;
    // Device 8:17 gives "/sys/dev/block/8:17", a symbolic link that the kernel follows before
    // applying "..", so the second path reaches the folder above the real device folder.
    const std::string base = "/sys/dev/block/" + std::to_string(major(st.st_rdev)) + ":" +
                             std::to_string(minor(st.st_rdev));
    // A partition's flag is on its disk, one folder up.
    return read_flag(base + "/removable") || read_flag(base + "/../removable");
}

bool volume_is_persistent(const MountInfo& mount) {
    // Tested first because the source of such a mount is free text and could begin with "/dev/".
    static const std::set<std::string> memory = {"tmpfs", "ramfs", "devtmpfs"};
    if (memory.count(mount.fsType) != 0)
        return false;
    // Major 0 marks an anonymous device number, which btrfs and overlay also have; the source test
    // and the overlay test keep those persistent.
    return mount.source.compare(0, 5, "/dev/") == 0 || major(mount.stDev) != 0 ||
           mount.fsType == "overlay";
}

bool volume_is_shared(const MountInfo& mount) {
    // The whole kind must match, so a plain "fuse" mount is not counted as shared.
    static const std::set<std::string> network = {
        "nfs",         "nfs4",      "cifs",           "smb3",   "smbfs",      "9p",
        "afs",         "ceph",      "glusterfs",      "davfs",  "fuse.sshfs", "fuse.rclone",
        "fuse.davfs2", "fuse.s3fs", "fuse.glusterfs", "lustre",
    };
    return network.count(mount.fsType) != 0;
}

bool volume_knows_attr(const MountInfo& mount) {
    // Kinds that never keep user xattrs need no probe.
    static const std::set<std::string> without = {
        "ramfs",     "proc",        "sysfs",    "devpts", "cgroup",   "cgroup2", "debugfs",
        "tracefs",   "securityfs",  "pstore",   "bpf",    "configfs", "autofs",  "mqueue",
        "hugetlbfs", "binfmt_misc", "efivarfs", "vfat",   "msdos",    "exfat",   "iso9660",
    };
    if (without.count(mount.fsType) != 0)
        return false;

    // The kernel hands a mount's id and anonymous device number to the next
    // mount once it is gone, so both name one mount only with its kind, its
    // source and its place.
    using Key = std::tuple<int32, uint64, std::string, std::string, std::string>;
    static std::mutex lock;
    static std::map<Key, bool> known;
    const Key key(mount.mountId, mount.stDev, mount.fsType, mount.source, mount.mountPoint);
    {
        // The lock is dropped before the probe, so a slow mount does not hold up other callers.
        // Two threads may then probe the same mount, and the later result is stored.
        std::lock_guard guard(lock);
        auto found = known.find(key);
        if (found != known.end())
            return found->second;
    }
    char value[1];
    const ssize_t result =
        getxattr(mount.mountPoint.c_str(), "user.corvane.probe", value, sizeof(value));
    bool supported;
    // ENODATA means attributes work but this one is absent; ERANGE means it exists and is longer
    // than the one-byte buffer.
    if (result >= 0 || errno == ENODATA || errno == ERANGE)
        supported = true;
    else if (errno == ENOTSUP || errno == EOPNOTSUPP)
        supported = false;
    else {
        // Unreadable mount point: go by the file system's kind.
        static const std::set<std::string> withXattrs = {
            "ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "jfs", "reiserfs", "zfs", "bcachefs",
        };
        // Returned without being stored, so the next call probes again and can get a real answer
        // once the mount point is readable.
        return withXattrs.count(mount.fsType) != 0;
    }
    std::lock_guard guard(lock);
    known[key] = supported;
    return supported;
}

} // namespace BPrivate

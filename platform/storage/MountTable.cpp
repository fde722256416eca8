// MountTable: the process's mounts from /proc/self/mountinfo.

#include "MountTable.h"

#include <EntryRef.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// Kernel and desktop plumbing that no user browses.
const std::set<std::string>& hidden_types() {
    // Lookup is by the exact type string, so fuse.portal is hidden while another fuse subtype such
    // as fuse.sshfs passes this test.
    static const std::set<std::string> types = {
        "proc",        "sysfs",    "cgroup",          "cgroup2",     "devpts",
        "mqueue",      "debugfs",  "tracefs",         "securityfs",  "bpf",
        "pstore",      "configfs", "fusectl",         "hugetlbfs",   "autofs",
        "binfmt_misc", "nsfs",     "devtmpfs",        "efivarfs",    "rpc_pipefs",
        "selinuxfs",   "ramfs",    "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs",
        "squashfs",    "nfsd",     "sockfs",          "pipefs",
    };
    return types;
}

// Matches whole path components: /dev and /dev/shm are under /dev, /devices is not. The folder
// must be given without a trailing slash, because the character just after the prefix has to be
// the slash.
bool is_under(const std::string& path, const char* folder) {
    const size_t length = std::char_traits<char>::length(folder);
    return path.compare(0, length, folder) == 0 && (path.size() == length || path[length] == '/');
}

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string unescape(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const char a = text[i + 1];
            const char b = text[i + 2];
            const char c = text[i + 3];
            // Capping the first digit at 3 keeps the value within one byte (\377 is 255). For \040
            // the sum is 0, 4 << 3 and 0, which gives 32, a space. A backslash without three such
            // digits after it is copied as it stands.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
                result += static_cast<char>(((a - '0') << 6) | ((b - '0') << 3) | (c - '0'));
                i += 3;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

// Compares whole comma-separated items, so "ro" is not found inside "errors=remount-ro".
bool has_option(const std::string& options, const char* option) {
    std::stringstream stream(options);
    std::string item;
    while (std::getline(stream, item, ','))
        if (item == option)
            return true;
    return false;
}

// Rewinds first, so the one descriptor kept open can be read again for every refresh. On false,
// the text may hold a partial read and must not be parsed.
bool read_all(int fd, std::string* text) {
    text->clear();
    if (lseek(fd, 0, SEEK_SET) != 0)
        return false;
    char buffer[16384];
    while (true) {
        const ssize_t got = read(fd, buffer, sizeof(buffer));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        text->append(buffer, static_cast<size_t>(got));
    }
}

} // namespace

MountTable& MountTable::Default() {
    static MountTable table;
    return table;
}

MountTable::MountTable() {
    // The descriptor stays open for the life of the table because it serves both for reading the
    // mounts and for polling for changes to them.
    fFd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
}

MountTable::~MountTable() {
    if (fFd >= 0)
        close(fFd);
}

// The order of the tests matters. The root is accepted before its type is looked at, so a system
// running from squashfs still shows "/". The type and folder tests then drop system mounts, and
// tmpfs is accepted only in a few places.
bool MountTable::IsUserVisible(const std::string& fsType, const std::string& mountPoint,
                               const std::string& source) {
    if (mountPoint == "/")
        return true;
    if (hidden_types().count(fsType) != 0)
        return false;
    if (is_under(mountPoint, "/proc") || is_under(mountPoint, "/sys") ||
        is_under(mountPoint, "/dev") || is_under(mountPoint, "/snap") ||
        is_under(mountPoint, "/var/lib/docker") || is_under(mountPoint, "/boot/efi"))
        return false;
    if (is_under(mountPoint, "/run") && !is_under(mountPoint, "/run/media"))
        return false;
    if (fsType == "tmpfs")
        return mountPoint == "/tmp" || is_under(mountPoint, "/media") ||
               is_under(mountPoint, "/mnt") || is_under(mountPoint, "/run/media");
    (void)source;
    return true;
}

std::vector<MountInfo> MountTable::Parse(const std::string& text) {
    std::vector<MountInfo> mounts;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::stringstream fields(line);
        std::vector<std::string> parts;
        std::string part;
        while (fields >> part)
            parts.push_back(part);
        // id parent major:minor root mountpoint options [optional...] - type source super
        size_t separator = 6;
        // The number of optional fields varies and may be zero, so the "-" has to be searched for.
        // In "36 35 98:0 / /mnt rw shared:1 - ext4 /dev/sda1 rw" it is part 7, which puts the type
        // at 8, the source at 9 and the super options at 10.
        while (separator < parts.size() && parts[separator] != "-")
            ++separator;
        // Without a "-" the separator ends at or past the end of the parts, so this test skips the
        // line too. Missing super options are tolerated.
        if (parts.size() < 6 || separator + 3 > parts.size())
            continue;
        MountInfo info;
        char* end = nullptr;
        info.mountId = static_cast<int32>(strtol(parts[0].c_str(), &end, 10));
        unsigned major = 0;
        unsigned minor = 0;
        if (sscanf(parts[2].c_str(), "%u:%u", &major, &minor) != 2)
            continue;
        info.stDev = makedev(major, minor);
        // Unescaping has to wait until the line is split, or a space in a path would break the
        // field in two.
        info.fsRoot = unescape(parts[3]);
        info.mountPoint = unescape(parts[4]);
        info.fsType = unescape(parts[separator + 1]);
        info.source = unescape(parts[separator + 2]);
        const std::string superOptions = separator + 3 < parts.size() ? parts[separator + 3] : "";
        // A mount can be read-only by itself or through its filesystem, so either option list is
        // enough.
        info.readOnly = has_option(parts[5], "ro") || has_option(superOptions, "ro");
        info.userVisible = IsUserVisible(info.fsType, info.mountPoint, info.source);
        mounts.push_back(std::move(info));
    }
    return mounts;
}

// The caller must hold fLock. Once loaded, a zero-timeout poll decides whether to reread: the
// kernel flags a changed mount table with POLLPRI and POLLERR, and otherwise the cached fMounts
// stays.
void MountTable::RefreshLocked() {
    if (fLoaded && fFd >= 0) {
        struct pollfd watch = {fFd, POLLPRI, 0};
        if (poll(&watch, 1, 0) <= 0 || (watch.revents & (POLLPRI | POLLERR)) == 0)
            return;
    }
    std::string text;
    if (fFd < 0 || !read_all(fFd, &text)) {
        fLoaded = true; // no mountinfo (no /proc): no volumes, asked again on change
        return;
    }
    std::vector<MountInfo> mounts = Parse(text);
    for (MountInfo& info : mounts) {
        struct statx stx;
        // Avoids triggering automounts and asks for cached attributes, so that a slow network
        // server need not be contacted on each refresh.
        const int flags = AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC | AT_SYMLINK_NOFOLLOW;
        if (statx(AT_FDCWD, info.mountPoint.c_str(), flags, STATX_TYPE | STATX_INO | STATX_MNT_ID,
                  &stx) == 0) {
            // The path leads to the topmost mount there. A mount covered by a later one must not
            // take over that one's inode, so the mount ids are compared, or the device numbers
            // where the kernel gives no id.
            const bool sameMount =
                (stx.stx_mask & STATX_MNT_ID) != 0
                    ? stx.stx_mnt_id == static_cast<uint64>(info.mountId)
                    : makedev(stx.stx_dev_major, stx.stx_dev_minor) == info.stDev;
            if (sameMount) {
                // Some filesystems, such as btrfs with its subvolumes, report another device here
                // than in mountinfo. Taking this one makes the entry agree with what stat returns
                // for files.
                info.stDev = makedev(stx.stx_dev_major, stx.stx_dev_minor);
                info.rootNode = static_cast<node_t>(stx.stx_ino);
            }
            // A file bind-mounted over a file (containers do this for
            // /etc/hosts) is no volume to browse.
            if ((stx.stx_mask & STATX_TYPE) != 0 && !S_ISDIR(stx.stx_mode))
                info.userVisible = false;
        } else {
            info.userVisible = info.userVisible && info.mountPoint == "/";
        }
        // Has to come after the statx step, which may have replaced stDev.
        info.device = device_for_st_dev(info.stDev);
        if (info.rootNode >= 0)
            remember_folder_path(node_ref(info.device, info.rootNode), info.mountPoint);
    }
    fMounts = std::move(mounts);
    fLoaded = true;
    // Counts reloads, so a higher number means the table was reread, not that its contents differ.
    ++fGeneration;
}

std::vector<MountInfo> MountTable::Mounts() {
    std::lock_guard lock(fLock);
    RefreshLocked();
    return fMounts;
}

// Several mounts can share a device, as bind mounts do, so the best ranked one is returned. A null
// info just asks whether the device is mounted.
bool MountTable::FindDevice(device_t device, MountInfo* info) {
    std::lock_guard lock(fLock);
    RefreshLocked();
    const MountInfo* best = nullptr;
    for (const MountInfo& mount : fMounts) {
        if (mount.device != device)
            continue;
        // The weights make visibility decisive: a visible bind mount of a subfolder with no known
        // root node scores 4 and beats a hidden full mount with 3. On a tie the earlier mount
        // stays.
        const auto rank = [](const MountInfo& m) {
            return (m.userVisible ? 4 : 0) + (m.fsRoot == "/" ? 2 : 0) + (m.rootNode >= 0 ? 1 : 0);
        };
        if (best == nullptr || rank(mount) > rank(*best))
            best = &mount;
    }
    if (best == nullptr)
        return false;
    if (info != nullptr)
        *info = *best;
    return true;
}

// The path must equal the mount point exactly: "/mnt/" does not find "/mnt", nor does a file below
// it.
bool MountTable::FindMountPoint(const std::string& path, MountInfo* info) {
    std::lock_guard lock(fLock);
    RefreshLocked();
    // The last mount at a place is the one on top.
    for (auto it = fMounts.rbegin(); it != fMounts.rend(); ++it) {
        if (it->mountPoint == path) {
            if (info != nullptr)
                *info = *it;
            return true;
        }
    }
    return false;
}

// Refreshes first, so a pending mount change already shows in the number returned.
uint64 MountTable::Generation() {
    std::lock_guard lock(fLock);
    RefreshLocked();
    return fGeneration;
}

} // namespace BPrivate

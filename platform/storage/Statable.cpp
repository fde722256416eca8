// BStatable: stat questions and changes over a descriptor or a path.

#include <Statable.h>

#include <Errors.h>
#include <Volume.h>

#include "NodeMonitorPrivate.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// UTIME_OMIT tells the kernel to leave that time alone, which lets the setters below change one
// time without reading the other.
timespec omitted() {
    timespec time{};
    time.tv_nsec = UTIME_OMIT;
    return time;
}

} // namespace

BStatable::~BStatable() = default;

// False also covers a failed GetStat, so it does not prove that the node is of another kind. The
// two tests below work the same way.
bool BStatable::IsFile() const {
    struct stat st;
    return GetStat(&st) == B_OK && S_ISREG(st.st_mode);
}

bool BStatable::IsDirectory() const {
    struct stat st;
    return GetStat(&st) == B_OK && S_ISDIR(st.st_mode);
}

bool BStatable::IsSymLink() const {
    struct stat st;
    return GetStat(&st) == B_OK && S_ISLNK(st.st_mode);
}

status_t BStatable::GetNodeRef(node_ref* ref) const {
    if (ref == nullptr)
        return B_BAD_VALUE;
    struct stat st;
    const status_t status = GetStat(&st);
    if (status != B_OK)
        return status;
    // node_ref holds the kit's own device number, not the raw st_dev, so the value is translated
    // first.
    ref->device = BPrivate::device_for_st_dev(st.st_dev);
    ref->node = static_cast<node_t>(st.st_ino);
    // Whoever asks for a node_ref may watch it next: remember where the node
    // lives, since the node monitor can only find it by path.
    int fd = -1;
    std::string path;
    // Remembering the path is an extra: if StatTarget fails or gives no path, the node_ref is
    // still valid and the call succeeds.
    if (StatTarget(&fd, &path) == B_OK && !path.empty()) {
        if (S_ISDIR(st.st_mode))
            BPrivate::remember_folder_path(*ref, path);
        else
            BPrivate::remember_node_path(*ref, path.c_str());
    }
    return B_OK;
}

// Like the getters after it, this writes the result only on success, so the caller's variable
// keeps its value when the stat fails.
status_t BStatable::GetOwner(uid_t* owner) const {
    if (owner == nullptr)
        return B_BAD_VALUE;
    struct stat st;
    const status_t status = GetStat(&st);
    if (status == B_OK)
        *owner = st.st_uid;
    return status;
}

status_t BStatable::GetGroup(gid_t* group) const {
    if (group == nullptr)
        return B_BAD_VALUE;
    struct stat st;
    const status_t status = GetStat(&st);
    if (status == B_OK)
        *group = st.st_gid;
    return status;
}

status_t BStatable::GetPermissions(mode_t* permissions) const {
    if (permissions == nullptr)
        return B_BAD_VALUE;
    struct stat st;
    const status_t status = GetStat(&st);
    // Keeps the permission, setuid, setgid and sticky bits and drops the file type: 0100644
    // becomes 0644.
    if (status == B_OK)
        *permissions = st.st_mode & 07777;
    return status;
}

status_t BStatable::GetSize(off_t* size) const {
    if (size == nullptr)
        return B_BAD_VALUE;
    struct stat st;
    const status_t status = GetStat(&st);
    if (status == B_OK)
        *size = st.st_size;
    return status;
}

status_t BStatable::GetModificationTime(time_t* mtime) const {
    if (mtime == nullptr)
        return B_BAD_VALUE;
    struct stat st;
    const status_t status = GetStat(&st);
    if (status == B_OK)
        *mtime = st.st_mtime;
    return status;
}

status_t BStatable::GetAccessTime(time_t* atime) const {
    if (atime == nullptr)
        return B_BAD_VALUE;
    struct stat st;
    const status_t status = GetStat(&st);
    if (status == B_OK)
        *atime = st.st_atime;
    return status;
}

// Uses statx because struct stat has no birth time.
status_t BStatable::GetCreationTime(time_t* ctime) const {
    if (ctime == nullptr)
        return B_BAD_VALUE;
    int fd = -1;
    std::string path;
    status_t status = StatTarget(&fd, &path);
    if (status != B_OK)
        return status;
    struct statx stx;
    // With AT_EMPTY_PATH the empty name means the descriptor itself. The path form does not follow
    // a final link, so the link is asked about and not its target.
    const int result = fd >= 0 ? statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_CTIME, &stx)
                               : statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW,
                                       STATX_BTIME | STATX_CTIME, &stx);
    if (result != 0)
        return status_from_errno(errno);
    // File systems without a birth time give the change time instead.
    *ctime = (stx.stx_mask & STATX_BTIME) != 0 ? stx.stx_btime.tv_sec : stx.stx_ctime.tv_sec;
    return B_OK;
}

// StatTarget yields either a descriptor or a path, and a negative fd selects the path form; the
// setters below share this pattern. The group passed as -1 stays unchanged, and lchown changes a
// link itself.
status_t BStatable::SetOwner(uid_t owner) {
    int fd = -1;
    std::string path;
    status_t status = StatTarget(&fd, &path);
    if (status != B_OK)
        return status;
    const int result = fd >= 0 ? fchown(fd, owner, static_cast<gid_t>(-1))
                               : lchown(path.c_str(), owner, static_cast<gid_t>(-1));
    return result == 0 ? B_OK : status_from_errno(errno);
}

status_t BStatable::SetGroup(gid_t group) {
    int fd = -1;
    std::string path;
    status_t status = StatTarget(&fd, &path);
    if (status != B_OK)
        return status;
    // The mirror of SetOwner: here -1 keeps the owner.
    const int result = fd >= 0 ? fchown(fd, static_cast<uid_t>(-1), group)
                               : lchown(path.c_str(), static_cast<uid_t>(-1), group);
    return result == 0 ? B_OK : status_from_errno(errno);
}

status_t BStatable::SetPermissions(mode_t permissions) {
    int fd = -1;
    std::string path;
    status_t status = StatTarget(&fd, &path);
    if (status != B_OK)
        return status;
    // Drops file type bits, so a full st_mode value may be passed in.
    permissions &= 07777;
    const int result = fd >= 0 ? fchmod(fd, permissions)
                               : fchmodat(AT_FDCWD, path.c_str(), permissions, AT_SYMLINK_NOFOLLOW);
    if (result == 0)
        return B_OK;
    // Links have no permissions of their own on Linux.
    if (errno == EOPNOTSUPP || errno == ENOTSUP)
        return B_NOT_SUPPORTED;
    return status_from_errno(errno);
}

status_t BStatable::SetModificationTime(time_t mtime) {
    int fd = -1;
    std::string path;
    status_t status = StatTarget(&fd, &path);
    if (status != B_OK)
        return status;
    // Slot 0 is the access time and slot 1 the modification time. Only whole seconds are set; the
    // nanoseconds become 0.
    timespec times[2] = {omitted(), {}};
    times[1].tv_sec = mtime;
    const int result = fd >= 0 ? futimens(fd, times)
                               : utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return result == 0 ? B_OK : status_from_errno(errno);
}

status_t BStatable::SetAccessTime(time_t atime) {
    int fd = -1;
    std::string path;
    status_t status = StatTarget(&fd, &path);
    if (status != B_OK)
        return status;
    // The slots are the other way round here: the access time is set and the modification time
    // left out.
    timespec times[2] = {{}, omitted()};
    times[0].tv_sec = atime;
    const int result = fd >= 0 ? futimens(fd, times)
                               : utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    return result == 0 ? B_OK : status_from_errno(errno);
}

// Linux has no call that sets a birth time, so this fails whatever the value.
status_t BStatable::SetCreationTime(time_t) {
    return B_NOT_SUPPORTED;
}

status_t BStatable::GetVolume(BVolume* volume) const {
    if (volume == nullptr)
        return B_BAD_VALUE;
    struct stat st;
    const status_t status = GetStat(&st);
    if (status != B_OK)
        return status;
    // The volume is looked up by the device the node lives on, and a failure of SetTo goes back to
    // the caller.
    return volume->SetTo(BPrivate::device_for_st_dev(st.st_dev));
}

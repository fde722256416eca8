// BNode: an open node and its typed attributes.

#include <Node.h>

#include "AttributeStore.h"
#include "NodeMonitorPrivate.h"
#include "TargetPath.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <String.h>
#include <TypeConstants.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using BPrivate::AttributeStore;

namespace {

// ReadAttrString never loads more than this.
constexpr off_t kMaxStringAttr = 16 * 1024 * 1024;

} // namespace

BNode::BNode() = default;

// A failed open is kept in fStatus rather than reported here, so callers have to ask InitCheck
// before they rely on the node.
BNode::BNode(const entry_ref* ref) {
    SetTo(ref);
}

BNode::BNode(const BEntry* entry) {
    SetTo(entry);
}

BNode::BNode(const char* path) {
    SetTo(path);
}

BNode::BNode(const BDirectory* dir, const char* path) {
    SetTo(dir, path);
}

// Copying goes through the assignment operator, so the new object gets a duplicated descriptor of
// its own and either object can be destroyed first.
BNode::BNode(const BNode& node) : BStatable() {
    *this = node;
}

BNode::~BNode() {
    Unset();
}

// The node is duplicated by descriptor, not reopened by path, so the copy refers to the same file
// even if the path has since been given to another one. The copy starts with fLocked false and
// with no attribute listing, whatever state the source was in.
BNode& BNode::operator=(const BNode& node) {
    if (this == &node)
        return *this;
    Unset();
    // A source without a node passes on just its status, so the copy answers InitCheck with the
    // same error.
    if (node.fStatus != B_OK || node.fFd < 0) {
        fStatus = node.fStatus;
        return *this;
    }
    const int fd = fcntl(node.fFd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        fStatus = status_from_errno(errno);
        return *this;
    }
    AdoptDescriptor(fd, node.fPath, node.fPathOnly);
    return *this;
}

// The old node is dropped before the ref is resolved, so a failed call leaves an empty object
// carrying the new error and not the previous node. The other SetTo overloads work the same way.
status_t BNode::SetTo(const entry_ref* ref) {
    Unset();
    std::string path;
    if (const status_t status = BPrivate::target_path(ref, &path); status != B_OK)
        return fStatus = status;
    // With followLink false, a ref to a symbolic link opens the link itself and not what it points
    // to.
    return OpenNode(path, false);
}

status_t BNode::SetTo(const BEntry* entry) {
    Unset();
    std::string path;
    if (const status_t status = BPrivate::target_path(entry, &path); status != B_OK)
        return fStatus = status;
    return OpenNode(path, false);
}

status_t BNode::SetTo(const char* path) {
    Unset();
    std::string absolute;
    if (const status_t status = BPrivate::target_path(path, &absolute); status != B_OK)
        return fStatus = status;
    return OpenNode(absolute, false);
}

status_t BNode::SetTo(const BDirectory* dir, const char* path) {
    Unset();
    std::string absolute;
    if (const status_t status = BPrivate::target_path(dir, path, &absolute); status != B_OK)
        return fStatus = status;
    return OpenNode(absolute, false);
}

// Returns the object to its empty state and forgets the attribute listing as well, since that
// belongs to the node being closed.
void BNode::Unset() {
    if (fFd >= 0) {
        // Closing alone would not be enough: flock belongs to the open file description, which
        // copies and Dup results share, so the lock would last as long as one of them stayed open.
        if (fLocked)
            flock(fFd, LOCK_UN);
        close(fFd);
    }
    fFd = -1;
    fPathOnly = false;
    fLocked = false;
    fPath.clear();
    fStatus = B_NO_INIT;
    fAttrNames.clear();
    fAttrIndex = 0;
    fAttrListed = false;
}

status_t BNode::InitCheck() const {
    return fStatus;
}

// Looks at the kind of node first and then picks the descriptor. Files and folders get a readable
// one; a symbolic link seen by lstat skips that branch and is held with O_PATH, which sets
// fPathOnly.
status_t BNode::OpenNode(const std::string& absolutePath, bool followLink) {
    Unset();
    struct stat st;
    const int statResult =
        followLink ? stat(absolutePath.c_str(), &st) : lstat(absolutePath.c_str(), &st);
    if (statResult != 0)
        return fStatus = status_from_errno(errno);

    // If a link takes the place of a file after the lstat, O_NOFOLLOW makes the read-only open
    // fail instead of landing on the link's target. Together with O_PATH the same flag opens the
    // link itself.
    const int nofollow = followLink ? 0 : O_NOFOLLOW;
    if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
        // O_NONBLOCK in case the entry was swapped for a FIFO since the stat.
        const int fd = open(absolutePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | nofollow);
        if (fd >= 0)
            return AdoptDescriptor(fd, absolutePath, false);
        // EACCES alone falls through to the O_PATH open; other errors, such as the entry having
        // vanished, end the call.
        if (errno != EACCES)
            return fStatus = status_from_errno(errno);
        // A node we may not read is still a node: stat calls keep working.
    }
    // Links and special files are held without opening them.
    const int fd = open(absolutePath.c_str(), O_PATH | O_CLOEXEC | nofollow);
    if (fd < 0)
        return fStatus = status_from_errno(errno);
    return AdoptDescriptor(fd, absolutePath, true);
}

// Takes ownership of fd. A descriptor held before is closed unless it has the same number, and the
// attribute listing is reset because it may describe another node.
status_t BNode::AdoptDescriptor(int fd, const std::string& absolutePath, bool isPathOnly) {
    if (fFd >= 0 && fFd != fd)
        close(fFd);
    fFd = fd;
    fPath = absolutePath;
    fPathOnly = isPathOnly;
    fLocked = false;
    fAttrNames.clear();
    fAttrIndex = 0;
    fAttrListed = false;
    return fStatus = B_OK;
}

// Unset leaves B_NO_INIT behind, so the caller's status has to be stored after it.
status_t BNode::SetInitStatus(status_t status) {
    if (status != B_OK)
        Unset();
    return fStatus = status;
}

// Hands out -1 for a path-only node so that the caller works by path. The descriptor is lent, not
// duplicated: this object still closes it.
status_t BNode::StatTarget(int* fd, std::string* path) const {
    if (fStatus != B_OK)
        return fStatus;
    *fd = fPathOnly ? -1 : fFd;
    *path = fPath;
    return B_OK;
}

status_t BNode::GetStat(struct stat* st) const {
    if (st == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // fstat accepts an O_PATH descriptor, so unlike Sync and Lock this needs no check of
    // fPathOnly.
    return fstat(fFd, st) == 0 ? B_OK : status_from_errno(errno);
}

status_t BNode::Sync() {
    if (fStatus != B_OK)
        return fStatus;
    if (fPathOnly)
        return B_BAD_VALUE;
    return fsync(fFd) == 0 ? B_OK : status_from_errno(errno);
}

// Takes an exclusive advisory lock without waiting. A second call on a locked object gives
// B_BAD_VALUE, while a lock held through another open of the file gives B_BUSY.
status_t BNode::Lock() {
    if (fStatus != B_OK)
        return fStatus;
    if (fLocked)
        return B_BAD_VALUE;
    if (fPathOnly)
        return B_NOT_SUPPORTED;
    while (flock(fFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EWOULDBLOCK ? B_BUSY : status_from_errno(errno);
    }
    fLocked = true;
    return B_OK;
}

status_t BNode::Unlock() {
    if (fStatus != B_OK)
        return fStatus;
    if (!fLocked)
        return B_BAD_VALUE;
    flock(fFd, LOCK_UN);
    fLocked = false;
    return B_OK;
}

// The caller owns the returned descriptor and must close it. It shares the file offset and any
// flock with this node, and for a path-only node it is an O_PATH descriptor too.
int BNode::Dup() const {
    if (fStatus != B_OK)
        return -1;
    return fcntl(fFd, F_DUPFD_CLOEXEC, 0);
}

// Two objects without a node are equal, and one with a node differs from one without. Otherwise
// the node refs decide, not the paths, so two hard links to one file compare equal.
bool BNode::operator==(const BNode& other) const {
    if (fStatus != B_OK || other.fStatus != B_OK)
        return fStatus != B_OK && other.fStatus != B_OK;
    node_ref mine;
    node_ref theirs;
    return GetNodeRef(&mine) == B_OK && other.GetNodeRef(&theirs) == B_OK && mine == theirs;
}

bool BNode::operator!=(const BNode& other) const {
    return !(*this == other);
}

// #pragma mark - attributes

status_t BNode::CheckAttrTarget() const {
    if (fStatus != B_OK)
        return fStatus;
    if (!fPathOnly)
        return B_OK;
    // Held with O_PATH: a link or special file (no user xattrs on Linux), or
    // a file or folder we may not read.
    struct stat st;
    // OpenNode leaves a file or folder path-only when reading it was refused, hence the different
    // error for those two kinds.
    if (fstat(fFd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
        return B_PERMISSION_DENIED;
    return B_NOT_SUPPORTED;
}

// The type argument is ignored: the stored bytes come back whatever type they were written with.
ssize_t BNode::ReadAttr(const char* name, type_code, off_t offset, void* buffer,
                        size_t length) const {
    const status_t status = CheckAttrTarget();
    if (status != B_OK)
        return status;
    return AttributeStore::Read(fFd, name, offset, buffer, length);
}

ssize_t BNode::WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                         size_t length) {
    const status_t status = CheckAttrTarget();
    if (status != B_OK)
        return status;
    const ssize_t result = AttributeStore::Write(fFd, name, type, offset, buffer, length);
    // Watchers are told after a successful write, and a result of zero bytes counts as success.
    if (result >= 0)
        NotifyAttrChanged(name);
    return result;
}

status_t BNode::RemoveAttr(const char* name) {
    status_t status = CheckAttrTarget();
    if (status != B_OK)
        return status;
    status = AttributeStore::Remove(fFd, name);
    if (status == B_OK)
        NotifyAttrChanged(name);
    return status;
}

status_t BNode::RenameAttr(const char* oldName, const char* newName) {
    status_t status = CheckAttrTarget();
    if (status != B_OK)
        return status;
    status = AttributeStore::Rename(fFd, oldName, newName);
    // A rename looks like two changes to a watcher, the old name going and the new one arriving,
    // so both are reported.
    if (status == B_OK) {
        NotifyAttrChanged(oldName);
        NotifyAttrChanged(newName);
    }
    return status;
}

status_t BNode::GetAttrInfo(const char* name, attr_info* info) const {
    const status_t status = CheckAttrTarget();
    if (status != B_OK)
        return status;
    return AttributeStore::Stat(fFd, name, info);
}

// The first call takes a snapshot of the names and later calls step through it. Attributes added
// meanwhile show up after RewindAttrs. At the end it keeps returning B_ENTRY_NOT_FOUND.
status_t BNode::GetNextAttrName(char* buffer) {
    if (buffer == nullptr)
        return B_BAD_VALUE;
    const status_t status = CheckAttrTarget();
    if (status != B_OK)
        return status;
    if (!fAttrListed) {
        const status_t listed = AttributeStore::List(fFd, &fAttrNames);
        // fAttrListed stays false after a failure, so the next call lists again.
        if (listed != B_OK)
            return listed;
        fAttrListed = true;
        fAttrIndex = 0;
    }
    while (fAttrIndex < fAttrNames.size()) {
        const std::string& name = fAttrNames[fAttrIndex++];
        // The buffer must hold B_ATTR_NAME_LENGTH bytes. A name has to be shorter than that, which
        // leaves room for the NUL copied with it.
        if (name.size() >= static_cast<size_t>(B_ATTR_NAME_LENGTH))
            continue; // cannot be named through the platform calls
        memcpy(buffer, name.c_str(), name.size() + 1);
        return B_OK;
    }
    return B_ENTRY_NOT_FOUND;
}

status_t BNode::RewindAttrs() {
    if (fStatus != B_OK)
        return fStatus;
    fAttrNames.clear();
    fAttrIndex = 0;
    fAttrListed = false;
    return B_OK;
}

status_t BNode::WriteAttrString(const char* name, const BString* data) {
    if (data == nullptr)
        return B_BAD_VALUE;
    // The terminating NUL is stored too: "abc" is written as 4 bytes and an empty string as 1.
    const ssize_t result =
        WriteAttr(name, B_STRING_TYPE, 0, data->String(), static_cast<size_t>(data->Length()) + 1);
    return result < 0 ? static_cast<status_t>(result) : B_OK;
}

status_t BNode::ReadAttrString(const char* name, BString* result) const {
    if (result == nullptr)
        return B_BAD_VALUE;
    attr_info info;
    status_t status = GetAttrInfo(name, &info);
    if (status != B_OK)
        return status;
    // The size comes from the stored attribute, so it is checked before that much memory is
    // allocated.
    if (info.size > kMaxStringAttr)
        return B_NO_MEMORY;
    std::string text(static_cast<size_t>(info.size), '\0');
    const ssize_t got = ReadAttr(name, B_STRING_TYPE, 0, text.data(), text.size());
    if (got < 0)
        return static_cast<status_t>(got);
    // The attribute can shrink between GetAttrInfo and the read, so the length really read counts.
    // The text then ends at the first NUL: a stored "abc" of 4 bytes gives 3 characters.
    text.resize(static_cast<size_t>(got));
    const size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    result->SetTo(text.c_str());
    return B_OK;
}

// The attribute has already changed when this runs, so a failed GetNodeRef costs the notice and
// not the result of the call.
void BNode::NotifyAttrChanged(const char* name) const {
    node_ref node;
    if (GetNodeRef(&node) == B_OK)
        BPrivate::notify_attribute_changed(node, name);
}

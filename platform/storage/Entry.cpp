// BEntry: a named place in a folder.

#include <Entry.h>

#include "AttributeStore.h"
#include "StoragePaths.h"
#include "TargetPath.h"
#include "TrashPlaces.h"

#include <Directory.h>
#include <Errors.h>
#include <Path.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using BPrivate::AttributeStore;

namespace {

// Follows links at the end of path to the end of the chain; the target need
// not exist. B_LINK_LIMIT on a loop.
status_t resolve_links(std::string* path) {
    // The bound on hops ends a loop, such as a pointing to b and b back to a.
    for (int hops = 0; hops <= B_MAX_SYMLINKS * 2; ++hops) {
        struct stat st;
        // A missing name ends the chain just like a node that is no link, so an entry can be set
        // to something yet to be created.
        if (lstat(path->c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return B_OK;
        char target[PATH_MAX];
        // readlink writes no terminator, so one byte is held back for it.
        const ssize_t length = readlink(path->c_str(), target, sizeof(target) - 1);
        if (length < 0)
            return status_from_errno(errno);
        target[length] = '\0';
        if (target[0] == '/') {
            *path = BPrivate::clean_path(target);
            continue;
        }
        // A relative target is taken from the link's folder as the kernel
        // sees it, links included.
        std::string parent;
        std::string leaf;
        // With /a a link to /r/s, the link /a/l holding "../x" is joined as /r/s/../x, not as
        // /a/../x.
        BPrivate::split_path(*path, &parent, &leaf);
        char* real = realpath(parent.c_str(), nullptr);
        if (real == nullptr)
            return status_from_errno(errno);
        *path = BPrivate::clean_path(BPrivate::join_path(real, target));
        free(real);
    }
    return B_LINK_LIMIT;
}

// Moves src to dst; without clobber an existing dst is never replaced.
status_t rename_entry(const std::string& src, const std::string& dst, bool clobber) {
    if (clobber)
        return rename(src.c_str(), dst.c_str()) == 0 ? B_OK : status_from_errno(errno);
    // The kernel tests and moves in one step here, so an entry that appears at dst in the meantime
    // is not overwritten.
    if (renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), RENAME_NOREPLACE) == 0)
        return B_OK;
    // Only these errors lead to the fallback; any other, a taken name included, is the real
    // result.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return status_from_errno(errno);
    // The file system refuses RENAME_NOREPLACE: check, then move.
    struct stat st;
    // lstat also sees a link whose target is missing, so such a name counts as taken.
    if (lstat(dst.c_str(), &st) == 0)
        return B_FILE_EXISTS;
    return rename(src.c_str(), dst.c_str()) == 0 ? B_OK : status_from_errno(errno);
}

// A descriptor on a node that is about to lose a link, so its overflow values
// can be dropped once it is really gone (st_nlink 0). -1 when it cannot be
// opened; then ids are collected through the path.
int open_for_cleanup(const std::string& path, std::vector<std::string>* ids) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return -1;
    // Opening a device or pipe can block or have an effect of its own, so only files and folders
    // go on.
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return -1;
    // The node may have changed since lstat: O_NOFOLLOW refuses a link, and O_NONBLOCK keeps a
    // pipe from holding up the call.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        AttributeStore::CollectOwnedValues(fd, ids);
    return fd;
}

// Takes over fd and closes it. A file with two hard links still has st_nlink 1 after losing one,
// so its values stay. The count comes from the descriptor because the path no longer leads to the
// node.
void finish_cleanup(int fd, const std::vector<std::string>& ids) {
    if (fd < 0)
        return;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_nlink == 0)
        AttributeStore::DropOverflowValues(ids);
    close(fd);
}

} // namespace

BEntry::BEntry() = default;

// A constructor cannot return the status, so it stays in fStatus, to be read with InitCheck.
BEntry::BEntry(const BDirectory* dir, const char* path, bool traverse) {
    SetTo(dir, path, traverse);
}

BEntry::BEntry(const entry_ref* ref, bool traverse) {
    SetTo(ref, traverse);
}

BEntry::BEntry(const char* path, bool traverse) {
    SetTo(path, traverse);
}

BEntry::BEntry(const BEntry& entry)
    : BStatable(), fRef(entry.fRef), fPath(entry.fPath), fStatus(entry.fStatus) {}

BEntry::~BEntry() = default;

BEntry& BEntry::operator=(const BEntry& entry) {
    if (this != &entry) {
        fRef = entry.fRef;
        fPath = entry.fPath;
        fStatus = entry.fStatus;
    }
    return *this;
}

// Unset comes first so that a failure leaves no earlier path behind, only the error in fStatus.
// The three SetTo variants differ in how they get an absolute path and then share SetToPath.
status_t BEntry::SetTo(const BDirectory* dir, const char* path, bool traverse) {
    Unset();
    std::string absolute;
    if (const status_t status = BPrivate::target_path(dir, path, &absolute); status != B_OK)
        return fStatus = status;
    return SetToPath(absolute, traverse);
}

status_t BEntry::SetTo(const entry_ref* ref, bool traverse) {
    Unset();
    std::string path;
    if (const status_t status = BPrivate::target_path(ref, &path); status != B_OK)
        return fStatus = status;
    return SetToPath(BPrivate::clean_path(path), traverse);
}

status_t BEntry::SetTo(const char* path, bool traverse) {
    Unset();
    std::string absolute;
    if (const status_t status = BPrivate::target_path(path, &absolute); status != B_OK)
        return fStatus = status;
    return SetToPath(absolute, traverse);
}

// fRef and fPath are assigned only when each step has succeeded. MoveToPath calls this without
// Unset, so the failure branches clear the old place themselves.
status_t BEntry::SetToPath(const std::string& absolutePath, bool traverse) {
    std::string path = absolutePath;
    if (traverse) {
        const status_t status = resolve_links(&path);
        if (status != B_OK) {
            Unset();
            return fStatus = status;
        }
    }
    std::string parent;
    std::string leaf;
    BPrivate::split_path(path, &parent, &leaf);
    // A name of exactly B_FILE_NAME_LENGTH bytes is refused too, as the terminating zero needs one
    // of them in GetName.
    if (leaf.size() >= static_cast<size_t>(B_FILE_NAME_LENGTH)) {
        Unset();
        return fStatus = B_NAME_TOO_LONG;
    }
    entry_ref ref;
    const status_t status = BPrivate::ref_for_parent_path(parent.c_str(), leaf.c_str(), &ref);
    if (status != B_OK) {
        Unset();
        return fStatus = status;
    }
    fRef = std::move(ref);
    // Built from the parent the ref holds, so that fPath and fRef name the same place.
    fPath = BPrivate::join_path(fRef.parent_path(), leaf);
    return fStatus = B_OK;
}

void BEntry::Unset() {
    fRef = entry_ref();
    fPath.clear();
    fStatus = B_NO_INIT;
}

status_t BEntry::InitCheck() const {
    return fStatus;
}

// A link counts as existing even when its target is gone.
bool BEntry::Exists() const {
    struct stat st;
    return fStatus == B_OK && lstat(fPath.c_str(), &st) == 0;
}

status_t BEntry::GetStat(struct stat* st) const {
    if (st == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return lstat(fPath.c_str(), st) == 0 ? B_OK : status_from_errno(errno);
}

// An entry holds no open descriptor, so the caller gets -1 and has to go through the path.
status_t BEntry::StatTarget(int* fd, std::string* path) const {
    if (fStatus != B_OK)
        return fStatus;
    *fd = -1;
    *path = fPath;
    return B_OK;
}

status_t BEntry::GetRef(entry_ref* ref) const {
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    *ref = fRef;
    return B_OK;
}

status_t BEntry::GetPath(BPath* path) const {
    if (path == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    return path->SetTo(fPath.c_str());
}

status_t BEntry::GetParent(BEntry* entry) const {
    if (entry == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // The root is its own top: there is no parent to give.
    if (fPath == "/")
        return B_ENTRY_NOT_FOUND;
    return entry->SetTo(fRef.parent_path());
}

status_t BEntry::GetParent(BDirectory* dir) const {
    if (dir == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fPath == "/")
        return B_ENTRY_NOT_FOUND;
    return dir->SetTo(fRef.parent_path());
}

status_t BEntry::GetName(char* buffer) const {
    if (buffer == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    // buffer needs room for B_FILE_NAME_LENGTH bytes even for a short name, since strncpy fills
    // the rest with zeros.
    strncpy(buffer, fRef.name, B_FILE_NAME_LENGTH - 1);
    buffer[B_FILE_NAME_LENGTH - 1] = '\0';
    return B_OK;
}

status_t BEntry::Rename(const char* newName, bool clobber) {
    if (fStatus != B_OK)
        return fStatus;
    return MoveToPath(fRef.parent_path(), newName, clobber);
}

status_t BEntry::MoveTo(BDirectory* dir, const char* newName, bool clobber) {
    if (fStatus != B_OK)
        return fStatus;
    if (dir == nullptr)
        return B_BAD_VALUE;
    if (dir->InitCheck() != B_OK)
        return dir->InitCheck();
    return MoveToPath(dir->PathString(), newName != nullptr ? newName : fRef.name, clobber);
}

// Shared by Rename and MoveTo. It writes a trash record if one is needed, moves the entry, then
// brings the old record up to date and points this object at the new place. If the move fails, a
// new record is taken back and the object stays as it was.
status_t BEntry::MoveToPath(const std::string& parentPath, const char* newName, bool clobber) {
    if (!BPrivate::is_valid_leaf_name(newName))
        return B_BAD_VALUE;
    if (fPath == "/")
        return B_NOT_ALLOWED;
    const std::string source = fPath;
    std::string target = BPrivate::join_path(parentPath, newName);
    // Without this, moving an entry onto itself with clobber off would fail because the name is
    // taken.
    if (source == target)
        return B_OK;

    BPrivate::TrashPlace fromTrash;
    BPrivate::TrashPlace toTrash;
    const bool leavesTrash = BPrivate::trash_place_for_files_dir(fRef.parent_path(), &fromTrash);
    const bool entersTrash = BPrivate::trash_place_for_files_dir(parentPath, &toTrash);
    // A move between two different trashes counts as leaving one and entering the other: a new
    // record is written and the old one deleted.
    const bool withinTrash = leavesTrash && entersTrash && fromTrash.trash == toTrash.trash;

    // The record of a trashed entry comes first, so a trash never holds an
    // entry nobody can restore; a taken name fails before anything moves.
    std::string newInfo;
    if (entersTrash && !withinTrash) {
        // What already lies in the trash must not be overwritten, whatever the caller asked for.
        clobber = false;
        // A name too long for its record takes a shortened one in the trash.
        std::string trashedName;
        const status_t status =
            BPrivate::record_trashed_entry(toTrash, newName, source, &trashedName, &newInfo);
        if (status != B_OK)
            return status;
        target = BPrivate::join_path(parentPath, trashedName);
    }

    std::vector<std::string> replacedIds;
    // After the move this name leads to the moved entry, so the one being replaced has to be
    // opened before.
    const int replaced = clobber ? open_for_cleanup(target, &replacedIds) : -1;
    const status_t status = rename_entry(source, target, clobber);
    // Runs after a failed move too, to close the descriptor; the target then still has its link,
    // so its values stay.
    finish_cleanup(replaced, replacedIds);
    if (status != B_OK) {
        // newInfo stays empty unless the entry was entering the trash, so other failed moves
        // delete no record.
        if (!newInfo.empty())
            unlink(newInfo.c_str());
        return status;
    }

    // Within one trash the record follows the entry to its new name, contents unchanged. An entry
    // that leaves needs it no more.
    if (withinTrash) {
        const std::string oldInfo = BPrivate::trash_info_path(fromTrash, fRef.name);
        const std::string movedInfo = BPrivate::trash_info_path(toTrash, newName);
        rename(oldInfo.c_str(), movedInfo.c_str());
    } else if (leavesTrash) {
        unlink(BPrivate::trash_info_path(fromTrash, fRef.name).c_str());
    }
    // No traversal, or a moved link would be swapped for its target. This comes last because
    // newName may point to fRef.name, which SetToPath replaces.
    return SetToPath(target, false);
}

// Removes a single name; rmdir refuses a folder that is not empty. The object keeps its ref and
// path, so InitCheck still gives B_OK afterwards while Exists turns false.
status_t BEntry::Remove() {
    if (fStatus != B_OK)
        return fStatus;
    if (fPath == "/")
        return B_NOT_ALLOWED;
    struct stat st;
    if (lstat(fPath.c_str(), &st) != 0)
        return status_from_errno(errno);

    std::vector<std::string> ids;
    const int fd = open_for_cleanup(fPath, &ids);
    // A file that cannot be opened, for lack of read permission for instance, has no descriptor to
    // ask later. Its ids are therefore collected only when this is its last link.
    if (fd < 0 && S_ISREG(st.st_mode) && st.st_nlink <= 1)
        AttributeStore::CollectOwnedValues(fPath.c_str(), &ids);

    // st comes from lstat, so a link to a folder is unlinked itself and the folder stays.
    const int result = S_ISDIR(st.st_mode) ? rmdir(fPath.c_str()) : unlink(fPath.c_str());
    if (result != 0) {
        // Taken before close, which may set errno anew.
        const status_t status = status_from_errno(errno);
        if (fd >= 0)
            close(fd);
        return status;
    }
    // Without a descriptor, ids is empty for a file with further links, so those keep their
    // values.
    if (fd >= 0)
        finish_cleanup(fd, ids);
    else
        AttributeStore::DropOverflowValues(ids);

    BPrivate::TrashPlace trash;
    // An entry deleted from the trash takes its restore record with it.
    if (BPrivate::trash_place_for_files_dir(fRef.parent_path(), &trash))
        unlink(BPrivate::trash_info_path(trash, fRef.name).c_str());
    return B_OK;
}

bool BEntry::operator==(const BEntry& other) const {
    // Two entries that are not set compare equal, even with different errors; a set one differs
    // from one that is not.
    if (fStatus != B_OK || other.fStatus != B_OK)
        return fStatus != B_OK && other.fStatus != B_OK;
    return fRef == other.fRef;
}

bool BEntry::operator!=(const BEntry& other) const {
    return !(*this == other);
}

status_t get_ref_for_path(const char* path, entry_ref* ref) {
    if (path == nullptr || ref == nullptr)
        return B_BAD_VALUE;
    BEntry entry(path);
    const status_t status = entry.InitCheck();
    if (status != B_OK)
        return status;
    return entry.GetRef(ref);
}

// Orders by device, then folder, then name. A null name sorts before any other and two null names
// count as equal, which keeps the order strict and null away from strcmp.
bool operator<(const entry_ref& a, const entry_ref& b) {
    if (a.device != b.device)
        return a.device < b.device;
    if (a.directory != b.directory)
        return a.directory < b.directory;
    if (a.name == nullptr || b.name == nullptr)
        return a.name == nullptr && b.name != nullptr;
    return strcmp(a.name, b.name) < 0;
}

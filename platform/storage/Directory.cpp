// BDirectory: an open folder, its walk and the calls that create entries.

#include <Directory.h>

#include "MountTable.h"
#include "StoragePaths.h"
#include "TargetPath.h"

#include <Entry.h>
#include <Errors.h>
#include <File.h>
#include <SymLink.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Closes the stream when the walk is dropped. Copying is disabled because two owners would close
// the same stream twice.
struct BDirectory::Walk {
    explicit Walk(DIR* dir) : dir(dir) {}
    ~Walk() { closedir(dir); }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    DIR* dir; // owned
};

namespace {

bool is_dot_or_dotdot(const char* name) {
    // The tests run left to right and stop at the terminator, so short names are not read past
    // their end. Names such as ".a" and "..a" are not matched.
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// A stream of its own over the folder, so walks do not share a position.
DIR* open_stream(int fd) {
    // Opening "." creates a new open file description with its own offset; a dup of fd would share
    // the offset.
    const int own = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return nullptr;
    // On success the stream owns the descriptor and closedir closes it, so it is closed by hand
    // only on failure.
    DIR* dir = fdopendir(own);
    if (dir == nullptr)
        close(own);
    return dir;
}

// What is neither a folder nor a link counts as a file, including sockets, pipes and devices. A
// link is recognised only if the mode comes from a stat that does not follow links.
bool matches_flavor(mode_t mode, int32 nodeFlags) {
    if (S_ISDIR(mode))
        return (nodeFlags & B_DIRECTORY_NODE) != 0;
    if (S_ISLNK(mode))
        return (nodeFlags & B_SYMLINK_NODE) != 0;
    return (nodeFlags & B_FILE_NODE) != 0;
}

} // namespace

BDirectory::BDirectory() = default;

BDirectory::BDirectory(const entry_ref* ref) {
    SetTo(ref);
}

BDirectory::BDirectory(const node_ref* nref) {
    SetTo(nref);
}

BDirectory::BDirectory(const BEntry* entry) {
    SetTo(entry);
}

BDirectory::BDirectory(const char* path) {
    SetTo(path);
}

BDirectory::BDirectory(const BDirectory* dir, const char* path) {
    SetTo(dir, path);
}

// The walk is not copied: the new object starts its own at the first entry. The path string is
// shared, not duplicated.
BDirectory::BDirectory(const BDirectory& dir) : BNode(dir) {
    fNodeRef = dir.fNodeRef;
    fSharedPath = dir.fSharedPath;
}

BDirectory::~BDirectory() = default;

BDirectory& BDirectory::operator=(const BDirectory& dir) {
    // Without this test, assigning an object to itself would throw away its current walk.
    if (this != &dir) {
        fWalk.reset();
        BNode::operator=(dir);
        fNodeRef = dir.fNodeRef;
        fSharedPath = dir.fSharedPath;
    }
    return *this;
}

status_t BDirectory::SetTo(const entry_ref* ref) {
    Unset();
    std::string path;
    if (const status_t status = BPrivate::target_path(ref, &path); status != B_OK)
        return SetInitStatus(status);
    return OpenDirectory(BPrivate::clean_path(path));
}

status_t BDirectory::SetTo(const node_ref* nref) {
    Unset();
    if (nref == nullptr)
        return SetInitStatus(B_BAD_VALUE);
    std::string path;
    // A node_ref carries only a device and a node number, so the path must come from a lookup. On
    // a miss the mount table is read and the lookup is tried once more.
    if (!BPrivate::folder_path(*nref, &path)) {
        // Volume roots are recorded when the mount table is read.
        BPrivate::MountTable::Default().Mounts();
        if (!BPrivate::folder_path(*nref, &path))
            return SetInitStatus(B_ENTRY_NOT_FOUND);
    }
    return OpenDirectory(path);
}

status_t BDirectory::SetTo(const BEntry* entry) {
    Unset();
    std::string path;
    if (const status_t status = BPrivate::target_path(entry, &path); status != B_OK)
        return SetInitStatus(status);
    return OpenDirectory(path);
}

status_t BDirectory::SetTo(const char* path) {
    Unset();
    std::string absolute;
    if (const status_t status = BPrivate::target_path(path, &absolute); status != B_OK)
        return SetInitStatus(status);
    return OpenDirectory(absolute);
}

status_t BDirectory::SetTo(const BDirectory* dir, const char* path) {
    Unset();
    std::string absolute;
    if (const status_t status = BPrivate::target_path(dir, path, &absolute); status != B_OK)
        return SetInitStatus(status);
    return OpenDirectory(absolute);
}

// Each SetTo calls this first, so a failed one does not leave the old folder, path or walk behind.
void BDirectory::Unset() {
    fWalk.reset();
    fNodeRef = node_ref();
    fSharedPath.reset();
    BNode::Unset();
}

// Common last step of the SetTo overloads. The node reference and path are set only after the
// descriptor has been adopted, so they stay empty on failure.
status_t BDirectory::OpenDirectory(const std::string& absolutePath) {
    const int fd = open(absolutePath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return SetInitStatus(status_from_errno(errno));
    struct stat st;
    // Asking the descriptor rather than the path makes the numbers belong to the folder that was
    // opened, even if the path is renamed or replaced meanwhile.
    if (fstat(fd, &st) != 0) {
        const status_t status = status_from_errno(errno);
        close(fd);
        return SetInitStatus(status);
    }
    const status_t status = AdoptDescriptor(fd, absolutePath, false);
    if (status != B_OK)
        return status;
    fNodeRef = node_ref(BPrivate::device_for_st_dev(st.st_dev), static_cast<node_t>(st.st_ino));
    fSharedPath = std::make_shared<const std::string>(absolutePath);
    BPrivate::remember_folder_path(fNodeRef, absolutePath);
    return B_OK;
}

// An absolute path is returned unchanged and so may point outside this folder. The path must not
// be null, which the callers have to check.
std::string BDirectory::ChildPath(const char* path) const {
    if (path[0] == '/')
        return path;
    return BPrivate::join_path(PathString(), path);
}

status_t BDirectory::GetEntry(BEntry* entry) const {
    if (entry == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    return entry->SetTo(PathString().c_str());
}

bool BDirectory::IsRootDirectory() const {
    if (InitCheck() != B_OK)
        return false;
    struct stat self;
    struct stat parent;
    if (fstat(Descriptor(), &self) != 0 || fstatat(Descriptor(), "..", &parent, 0) != 0)
        return false;
    // True for the root of each mounted volume, where ".." lies on another device, and for "/",
    // which is its own parent.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

status_t BDirectory::FindEntry(const char* path, BEntry* entry, bool traverse) const {
    if (path == nullptr || entry == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    status_t status = entry->SetTo(this, path, traverse);
    if (status != B_OK)
        return status;
    // Setting an entry can succeed for a name that does not exist, so existence is a separate
    // test. The entry is unset again so that the caller does not keep a missing one.
    if (!entry->Exists()) {
        entry->Unset();
        return B_ENTRY_NOT_FOUND;
    }
    return B_OK;
}

// Compares paths as text, so entries at any depth below the folder count, not just direct
// children.
bool BDirectory::Contains(const char* path, int32 nodeFlags) const {
    if (path == nullptr || path[0] == '\0' || InitCheck() != B_OK)
        return false;
    const std::string full = BPrivate::clean_path(ChildPath(path));
    const std::string& self = PathString();
    // The slash at the end keeps "/a/b" from containing "/a/bc". The root already ends in one and
    // would otherwise become "//".
    const std::string prefix = self == "/" ? self : self + "/";
    // A path no longer than the prefix cannot name anything below it, so the folder does not
    // contain itself.
    if (full.size() <= prefix.size() || full.compare(0, prefix.size(), prefix) != 0)
        return false;
    struct stat st;
    // lstat looks at a link itself, so a dangling link is still contained and is matched as a
    // link.
    if (lstat(full.c_str(), &st) != 0)
        return false;
    return matches_flavor(st.st_mode, nodeFlags);
}

bool BDirectory::Contains(const BEntry* entry, int32 nodeFlags) const {
    if (entry == nullptr || entry->InitCheck() != B_OK)
        return false;
    return Contains(entry->PathString().c_str(), nodeFlags);
}

status_t BDirectory::GetStatFor(const char* path, struct stat* st) const {
    if (path == nullptr || st == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    // A relative path is resolved from the open descriptor, so it still works after the folder has
    // been renamed. A link in the last place is not followed.
    if (fstatat(Descriptor(), path, st, AT_SYMLINK_NOFOLLOW) != 0)
        return status_from_errno(errno);
    return B_OK;
}

// Opens the stream on first use and moves it on by one entry. GetNextEntry, GetNextRef and
// GetNextDirents all advance this one position. The result belongs to the stream and may be
// overwritten by the next read, so callers must copy what they keep. Null stands for the end as
// well as for a failure to open.
const struct dirent* BDirectory::NextChild() {
    if (!fWalk) {
        DIR* dir = open_stream(Descriptor());
        if (dir == nullptr)
            return nullptr;
        fWalk = std::make_unique<Walk>(dir);
    }
    while (const struct dirent* child = readdir(fWalk->dir)) {
        if (!is_dot_or_dotdot(child->d_name))
            return child;
    }
    return nullptr;
}

status_t BDirectory::GetNextEntry(BEntry* entry, bool traverse) {
    if (entry == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    const struct dirent* child = NextChild();
    if (child == nullptr) {
        entry->Unset();
        return B_ENTRY_NOT_FOUND;
    }
    return entry->SetTo(this, child->d_name, traverse);
}

status_t BDirectory::GetNextRef(entry_ref* ref) {
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    const struct dirent* child = NextChild();
    if (child == nullptr)
        return B_ENTRY_NOT_FOUND;
    // Names from the folder are leaf names already; no check, no stat.
    char* name = strdup(child->d_name);
    if (name == nullptr)
        return B_NO_MEMORY;
    // The old name is freed only once the copy exists, so running out of memory leaves the ref as
    // it was.
    free(ref->name);
    ref->name = name;
    ref->device = fNodeRef.device;
    ref->directory = fNodeRef.node;
    // Compares pointers, not text. In a loop that reuses one ref the path is already the shared
    // one, and setting it again is skipped.
    if (ref->shared_parent_path() != fSharedPath)
        ref->set_parent_path(fSharedPath);
    return B_OK;
}

// Packs as many whole records as fit, up to count, and returns their number. Zero means the end of
// the folder for a positive count; errors come back as status codes in the same int32.
int32 BDirectory::GetNextDirents(struct dirent* buffer, size_t length, int32 count) {
    if (buffer == nullptr)
        return B_BAD_VALUE;
    if (InitCheck() != B_OK)
        return InitCheck();
    char* out = reinterpret_cast<char*>(buffer);
    size_t used = 0;
    int32 written = 0;
    // The stream is opened here rather than in NextChild, whose null result could not tell a
    // failed open from the end of the folder.
    if (!fWalk) {
        DIR* dir = open_stream(Descriptor());
        if (dir == nullptr)
            return status_from_errno(errno);
        fWalk = std::make_unique<Walk>(dir);
    }
    while (written < count) {
        // Remembered before the read, so that an entry that turns out not to fit can be put back
        // and delivered by the next call.
        const long position = telldir(fWalk->dir);
        const struct dirent* child = NextChild();
        if (child == nullptr)
            break;
        const size_t nameLength = strlen(child->d_name);
        size_t recordLength = offsetof(struct dirent, d_name) + nameLength + 1;
        // Rounds up so that the next record starts aligned. With d_name at offset 19 and an
        // alignment of 8, a five-letter name needs 25 bytes and takes 32. Readers must step by
        // d_reclen, not by sizeof.
        recordLength = (recordLength + alignof(struct dirent) - 1) & ~(alignof(struct dirent) - 1);
        if (used + recordLength > length) {
            seekdir(fWalk->dir, position);
            if (written == 0)
                return B_BAD_VALUE; // not even one record fits
            break;
        }
        struct dirent* record = reinterpret_cast<struct dirent*>(out + used);
        record->d_ino = child->d_ino;
        record->d_off = child->d_off;
        record->d_reclen = static_cast<unsigned short>(recordLength);
        record->d_type = child->d_type;
        memcpy(record->d_name, child->d_name, nameLength + 1);
        used += recordLength;
        ++written;
    }
    return written;
}

status_t BDirectory::Rewind() {
    if (InitCheck() != B_OK)
        return InitCheck();
    // Without a walk there is nothing to rewind, as the next read starts at the first entry
    // anyway.
    if (fWalk)
        rewinddir(fWalk->dir);
    return B_OK;
}

int32 BDirectory::CountEntries() const {
    if (InitCheck() != B_OK)
        return InitCheck();
    // Counts on a separate stream, so a walk in progress keeps its position. Each call reads the
    // whole folder.
    DIR* dir = open_stream(Descriptor());
    if (dir == nullptr)
        return status_from_errno(errno);
    int32 count = 0;
    while (const struct dirent* child = readdir(dir)) {
        if (!is_dot_or_dotdot(child->d_name))
            ++count;
    }
    closedir(dir);
    return count;
}

status_t BDirectory::CreateFile(const char* name, BFile* file, bool failIfExists) {
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!BPrivate::is_valid_leaf_name(name))
        return B_BAD_VALUE;
    // Without failIfExists an existing file is emptied by O_TRUNC. With it, O_EXCL makes the
    // existence test and the creation one atomic step.
    const int flags = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | (failIfExists ? O_EXCL : 0);
    const int fd = openat(Descriptor(), name, flags, 0666);
    if (fd < 0)
        return status_from_errno(errno);
    // Passing no file object is allowed: the file is still created, and only the descriptor is
    // given up.
    if (file == nullptr) {
        close(fd);
        return B_OK;
    }
    file->Unset();
    const status_t status = file->AdoptDescriptor(fd, ChildPath(name), false);
    if (status == B_OK)
        file->fMode = B_READ_WRITE;
    return status;
}

status_t BDirectory::CreateDirectory(const char* name, BDirectory* dir) {
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!BPrivate::is_valid_leaf_name(name))
        return B_BAD_VALUE;
    // The folder is made relative to the open descriptor but opened by path below. If that opening
    // fails, the new folder stays on disk and the error is returned.
    if (mkdirat(Descriptor(), name, 0777) != 0)
        return status_from_errno(errno);
    if (dir == nullptr)
        return B_OK;
    return dir->SetTo(ChildPath(name).c_str());
}

status_t BDirectory::CreateSymLink(const char* name, const char* linkToPath, BSymLink* link) {
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!BPrivate::is_valid_leaf_name(name) || linkToPath == nullptr || linkToPath[0] == '\0')
        return B_BAD_VALUE;
    // The target text is stored as given and not checked, so a link to something that does not
    // exist is created without an error.
    if (symlinkat(linkToPath, Descriptor(), name) != 0)
        return status_from_errno(errno);
    if (link == nullptr)
        return B_OK;
    return link->SetTo(ChildPath(name).c_str());
}

// Creates the folder and its missing parents, giving mode, less the umask, to each one it makes.
// If a step fails, the levels made before it remain.
status_t create_directory(const char* path, mode_t mode) {
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    const std::string absolute = BPrivate::absolute_path(path);
    if (absolute.empty())
        return B_ENTRY_NOT_FOUND;
    struct stat st;
    if (stat(absolute.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? B_OK : B_NOT_A_DIRECTORY;
    // Starts behind the leading slash so that the first prefix is not empty. For "/a/b" the
    // prefixes are "/a" and "/a/b"; then position is 5, past the size of 4, and the loop ends.
    size_t position = 1;
    while (position <= absolute.size()) {
        size_t end = absolute.find('/', position);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string prefix = absolute.substr(0, end);
        if (mkdir(prefix.c_str(), mode) != 0) {
            // An existing level is fine as long as it is a folder or a link to one. This also
            // covers another process creating it at the same moment.
            if (errno != EEXIST)
                return status_from_errno(errno);
            if (stat(prefix.c_str(), &st) != 0)
                return status_from_errno(errno);
            if (!S_ISDIR(st.st_mode))
                return B_NOT_A_DIRECTORY;
        }
        position = end + 1;
    }
    return B_OK;
}

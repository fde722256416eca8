// entry_ref, node_ref, the device table and the folder-path table.

#include <EntryRef.h>

#include <Errors.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// The folder table only speeds up lookups of refs made from fields alone, so
// it is bounded: when it is full it starts over rather than growing.
constexpr size_t kMaxFolders = 32768;

char* copy_name(const char* name) {
    return name != nullptr ? strdup(name) : nullptr;
}

// Folds one more value into a running hash. The shifts of the seed make the order of the inputs
// matter, so swapping node and device generally gives another result.
size_t mix(size_t seed, size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

// Maps each st_dev to a small id and back. An id is the index of its st_dev in fDevices, given in
// order of first sight: the first device gets 0, the next 1. Entries are not removed, so an id
// keeps its meaning while the process runs.
class DeviceTable {
public:
    device_t ForStDev(uint64 stDev) {
        {
            // Known devices are the common case and need only the shared lock, so lookups do not
            // block each other.
            std::shared_lock lock(fLock);
            auto found = fIds.find(stDev);
            if (found != fIds.end())
                return found->second;
        }
        std::unique_lock lock(fLock);
        // Another thread may have added the device between the two locks. emplace then leaves the
        // existing id alone and inserted is false, which keeps fDevices free of duplicates. The
        // new id is the size before push_back, hence the index the device is about to get.
        auto [it, inserted] = fIds.emplace(stDev, static_cast<device_t>(fDevices.size()));
        if (inserted)
            fDevices.push_back(stDev);
        return it->second;
    }

    bool StDevFor(device_t device, uint64* stDev) {
        std::shared_lock lock(fLock);
        if (device < 0 || static_cast<size_t>(device) >= fDevices.size())
            return false;
        *stDev = fDevices[static_cast<size_t>(device)];
        return true;
    }

private:
    std::shared_mutex fLock;
    std::unordered_map<uint64, device_t> fIds;
    std::vector<uint64> fDevices;
};

// Remembers one path for each folder node. Paths are held by shared_ptr, so a string handed out
// earlier outlives its entry being replaced, erased or cleared.
class FolderTable {
public:
    void Remember(const node_ref& folder, std::shared_ptr<const std::string> path) {
        std::unique_lock lock(fLock);
        auto found = fPaths.find(folder);
        if (found != fPaths.end()) {
            // An equal path keeps the old string, so refs that already share it go on sharing it
            // with later ones.
            if (*found->second != *path)
                found->second = std::move(path);
            return;
        }
        // Losing entries here is no error: a later lookup misses until the folder is recorded
        // again, and refs that carry their own parent path are not affected.
        if (fPaths.size() >= kMaxFolders)
            fPaths.clear();
        fPaths.emplace(folder, std::move(path));
    }

    std::shared_ptr<const std::string> Find(const node_ref& folder) {
        std::shared_lock lock(fLock);
        auto found = fPaths.find(folder);
        return found != fPaths.end() ? found->second : nullptr;
    }

    void Forget(const node_ref& folder, const std::shared_ptr<const std::string>& stale) {
        std::unique_lock lock(fLock);
        auto found = fPaths.find(folder);
        // Compares pointers, not text: if another thread recorded a new path after the caller
        // fetched the stale one, the new entry stays.
        if (found != fPaths.end() && found->second == stale)
            fPaths.erase(found);
    }

private:
    std::shared_mutex fLock;
    std::unordered_map<node_ref, std::shared_ptr<const std::string>> fPaths;
};

DeviceTable& device_table() {
    static DeviceTable table;
    return table;
}

FolderTable& folder_table() {
    static FolderTable table;
    return table;
}

// A remembered path may since have been renamed, removed or taken by another folder, so it counts
// only if it still leads to a directory with the same inode and device.
bool stat_matches(const std::string& path, const node_ref& folder) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return static_cast<node_t>(st.st_ino) == folder.node &&
           BPrivate::device_for_st_dev(st.st_dev) == folder.device;
}

// A path that can be used as it is: absolute, no empty, "." or ".."
// components, no trailing slash (except for "/" itself).
bool is_clean_absolute(const char* path) {
    if (path[0] != '/')
        return false;
    if (path[1] == '\0')
        return true;
    const char* component = path + 1;
    for (const char* p = path + 1;; ++p) {
        if (*p == '/' || *p == '\0') {
            // The text between two slashes is one component. "/a//b" and "/a/" both produce an
            // empty one and fail, "/.." fails by its dots, while "/.x" and "/..." pass.
            const size_t length = static_cast<size_t>(p - component);
            if (length == 0)
                return false;
            if (component[0] == '.' && (length == 1 || (length == 2 && component[1] == '.')))
                return false;
            if (*p == '\0')
                return true;
            component = p + 1;
        }
    }
}

// Adds a slash only where the parent lacks one: "/" and "usr" give "/usr", "/usr" and "lib" give
// "/usr/lib". The name "." stands for the parent itself.
std::string join_path(const std::string& parent, const char* name) {
    if (strcmp(name, ".") == 0)
        return parent;
    std::string path;
    path.reserve(parent.size() + strlen(name) + 1);
    path = parent;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

} // namespace

// #pragma mark - node_ref

node_ref::node_ref() : device(-1), node(-1) {}

node_ref::node_ref(device_t device, node_t node) : device(device), node(node) {}

bool node_ref::operator==(const node_ref& other) const {
    return device == other.device && node == other.node;
}

bool node_ref::operator!=(const node_ref& other) const {
    return !(*this == other);
}

// Orders by device first and by node within a device, in step with operator==, so node_ref can be
// a key in sorted containers.
bool node_ref::operator<(const node_ref& other) const {
    if (device != other.device)
        return device < other.device;
    return node < other.node;
}

// #pragma mark - entry_ref

entry_ref::entry_ref() : device(-1), directory(-1), name(nullptr) {}

entry_ref::entry_ref(device_t device, node_t directory, const char* name)
    : device(device), directory(directory), name(copy_name(name)) {}

// The name is duplicated because each ref frees its own; the parent path is immutable and can be
// shared.
entry_ref::entry_ref(const entry_ref& other)
    : device(other.device), directory(other.directory), name(copy_name(other.name)),
      fParentPath(other.fParentPath) {}

entry_ref::entry_ref(entry_ref&& other) noexcept
    : device(other.device), directory(other.directory), name(other.name),
      fParentPath(std::move(other.fParentPath)) {
    // The name now belongs to this ref. Clearing it in the source keeps its destructor from
    // freeing it a second time, and the ids go back to unset with it.
    other.name = nullptr;
    other.device = -1;
    other.directory = -1;
}

entry_ref::~entry_ref() {
    free(name);
}

entry_ref& entry_ref::operator=(const entry_ref& other) {
    if (this == &other)
        return *this;
    char* copy = copy_name(other.name);
    free(name);
    name = copy;
    device = other.device;
    directory = other.directory;
    fParentPath = other.fParentPath;
    return *this;
}

entry_ref& entry_ref::operator=(entry_ref&& other) noexcept {
    if (this == &other)
        return *this;
    free(name);
    name = other.name;
    device = other.device;
    directory = other.directory;
    fParentPath = std::move(other.fParentPath);
    other.name = nullptr;
    other.device = -1;
    other.directory = -1;
    return *this;
}

status_t entry_ref::set_name(const char* newName) {
    if (newName == nullptr) {
        free(name);
        name = nullptr;
        return B_OK;
    }
    // "." is the root folder's own name; anything else must be a leaf.
    if (strcmp(newName, ".") != 0 && !BPrivate::is_valid_leaf_name(newName))
        return B_BAD_VALUE;
    // Copies before freeing, so newName may point to the ref's current name, and a failed
    // allocation leaves the old name in place.
    char* copy = strdup(newName);
    if (copy == nullptr)
        return B_NO_MEMORY;
    free(name);
    name = copy;
    return B_OK;
}

// The parent path takes no part in the comparison: two refs to the same entry are equal even if
// only one carries a path. An unset name equals only another unset name.
bool entry_ref::operator==(const entry_ref& other) const {
    if (device != other.device || directory != other.directory)
        return false;
    if (name == nullptr || other.name == nullptr)
        return name == other.name;
    return strcmp(name, other.name) == 0;
}

bool entry_ref::operator!=(const entry_ref& other) const {
    return !(*this == other);
}

// The pointer belongs to the shared string, so it must not be kept past a change of the parent
// path or the end of the ref.
const char* entry_ref::parent_path() const {
    return fParentPath ? fParentPath->c_str() : nullptr;
}

void entry_ref::set_parent_path(const char* path) {
    if (path == nullptr)
        fParentPath.reset();
    else
        fParentPath = std::make_shared<const std::string>(path);
}

void entry_ref::set_parent_path(std::shared_ptr<const std::string> path) {
    fParentPath = std::move(path);
}

// #pragma mark - tables

namespace BPrivate {

device_t device_for_st_dev(uint64 stDev) {
    return device_table().ForStDev(stDev);
}

bool st_dev_for_device(device_t device, uint64* stDev) {
    if (stDev == nullptr)
        return false;
    return device_table().StDevFor(device, stDev);
}

void remember_folder_path(const node_ref& folder, const std::string& path) {
    if (folder.device < 0 || path.empty() || path[0] != '/')
        return;
    // Looks under the shared lock first, so recording the same path again costs neither an
    // allocation nor the exclusive lock.
    std::shared_ptr<const std::string> known = folder_table().Find(folder);
    if (known && *known == path)
        return;
    folder_table().Remember(folder, std::make_shared<const std::string>(path));
}

// Answers only with a path that stat has just confirmed. One that no longer matches is dropped
// from the table, so the next call fails without another stat. On failure the output string is
// left alone.
bool folder_path(const node_ref& folder, std::string* path) {
    if (folder.device < 0 || path == nullptr)
        return false;
    std::shared_ptr<const std::string> known = folder_table().Find(folder);
    if (!known)
        return false;
    if (!stat_matches(*known, folder)) {
        folder_table().Forget(folder, known);
        return false;
    }
    *path = *known;
    return true;
}

// Prefers the parent path carried by the ref, which is used as it stands without touching the
// disk. Only a ref made from bare fields goes through the folder table, and it fails with
// B_ENTRY_NOT_FOUND if the folder was not recorded or has moved.
status_t path_for_ref(const entry_ref& ref, std::string* path) {
    if (path == nullptr || ref.device < 0 || ref.name == nullptr)
        return B_BAD_VALUE;
    if (strcmp(ref.name, ".") != 0 && !is_valid_leaf_name(ref.name))
        return B_BAD_VALUE;
    if (const char* parent = ref.parent_path()) {
        *path = join_path(parent, ref.name);
        return B_OK;
    }
    std::string parent;
    if (!folder_path(node_ref(ref.device, ref.directory), &parent))
        return B_ENTRY_NOT_FOUND;
    *path = join_path(parent, ref.name);
    return B_OK;
}

// Fills a ref from a folder path and a leaf name. The folder must exist but the entry need not,
// since only the folder is checked with stat.
status_t ref_for_parent_path(const char* parentPath, const char* name, entry_ref* ref) {
    if (parentPath == nullptr || parentPath[0] == '\0' || name == nullptr || ref == nullptr)
        return B_BAD_VALUE;
    const bool self = strcmp(name, ".") == 0;
    if (!self && !is_valid_leaf_name(name))
        return B_BAD_VALUE;

    std::string parent;
    // A clean path skips realpath and keeps its spelling, symbolic links included. Others, such as
    // "lib/../src", are resolved against the disk, and the buffer that realpath allocates is freed
    // here.
    if (is_clean_absolute(parentPath)) {
        parent = parentPath;
    } else {
        char* resolved = realpath(parentPath, nullptr);
        if (resolved == nullptr)
            return status_from_errno(errno);
        parent = resolved;
        free(resolved);
    }

    struct stat st;
    if (stat(parent.c_str(), &st) != 0)
        return status_from_errno(errno);
    if (!S_ISDIR(st.st_mode))
        return B_NOT_A_DIRECTORY;
    // "." names a folder in itself, which only the root is.
    if (self && parent != "/")
        return B_BAD_VALUE;

    const node_ref folder(device_for_st_dev(st.st_dev), static_cast<node_t>(st.st_ino));
    // set_name is the last step that can return an error, so a failing status leaves the caller's
    // ref as it was.
    status_t status = ref->set_name(name);
    if (status != B_OK)
        return status;
    ref->device = folder.device;
    ref->directory = folder.node;

    // Reuses the table's string when it holds the same path, so many refs into one folder share a
    // single copy. Otherwise the new string goes both to the table and to the ref.
    std::shared_ptr<const std::string> shared = folder_table().Find(folder);
    if (!shared || *shared != parent) {
        shared = std::make_shared<const std::string>(std::move(parent));
        folder_table().Remember(folder, shared);
    }
    ref->set_parent_path(std::move(shared));
    return B_OK;
}

bool is_valid_leaf_name(const char* name) {
    if (name == nullptr || name[0] == '\0')
        return false;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
        return false;
    size_t length = 0;
    for (const char* p = name; *p != '\0'; ++p, ++length) {
        // Counts bytes, not characters: length is 255 when the 256th byte is reached, so a name of
        // 255 bytes still passes.
        if (*p == '/' || length >= 255)
            return false;
    }
    return true;
}

} // namespace BPrivate

size_t std::hash<node_ref>::operator()(const node_ref& ref) const noexcept {
    return mix(std::hash<int64>()(ref.node), static_cast<size_t>(ref.device));
}

// Uses the same three fields as operator== and leaves out the parent path, because equal refs must
// have equal hashes. An unset name adds nothing.
size_t std::hash<entry_ref>::operator()(const entry_ref& ref) const noexcept {
    size_t seed = mix(std::hash<int64>()(ref.directory), static_cast<size_t>(ref.device));
    if (ref.name != nullptr)
        seed = mix(seed, std::hash<std::string_view>()(ref.name));
    return seed;
}

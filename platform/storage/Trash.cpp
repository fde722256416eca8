// The freedesktop trash: where each volume's trash is, .trashinfo records,
// emptying.

#include <Trash.h>

#include "AttributeStore.h"
#include "MountTable.h"
#include "StoragePaths.h"
#include "TrashPlaces.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// Relative values are ignored, as they would depend on the working directory. Without a usable
// HOME the result is "/.local/share".
std::string data_home() {
    const char* value = getenv("XDG_DATA_HOME");
    if (value != nullptr && value[0] == '/')
        return clean_path(value);
    const char* home = getenv("HOME");
    return join_path(home != nullptr && home[0] == '/' ? clean_path(home) : std::string("/"),
                     ".local/share");
}

std::string leaf_of(const std::string& path) {
    std::string parent;
    std::string leaf;
    split_path(path, &parent, &leaf);
    return leaf;
}

std::string parent_of(const std::string& path) {
    std::string parent;
    std::string leaf;
    split_path(path, &parent, &leaf);
    return parent;
}

// The device of the closest existing folder at or above path.
bool device_of(const std::string& path, dev_t* device) {
    std::string current = path;
    while (true) {
        struct stat st;
        if (stat(current.c_str(), &st) == 0) {
            *device = st.st_dev;
            return true;
        }
        if (current == "/")
            return false;
        // The trash may not have been made yet, so the search climbs to a parent that exists,
        // which is on the volume where the trash would be created. The path must be absolute, as
        // the climb ends at "/".
        current = parent_of(current);
    }
}

// Compares device and inode with links followed, so two different paths to one folder are equal.
// False if either cannot be examined.
bool same_node(const std::string& a, const std::string& b) {
    struct stat sa;
    struct stat sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// A real folder of ours: not a link, owned by us.
bool is_own_folder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid();
}

// Tries mkdir first and looks at an existing entry only on EEXIST, so there is no gap between a
// check and the creation. An existing entry is accepted only if is_own_folder() agrees. Parents
// are not created.
status_t make_private_folder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) == 0)
        return B_OK;
    if (errno == EEXIST)
        return is_own_folder(path) ? B_OK : B_NOT_ALLOWED;
    if (errno == EACCES || errno == EPERM || errno == EROFS)
        return B_NOT_ALLOWED;
    return status_from_errno(errno);
}

status_t make_trash_folders(const std::string& trash) {
    status_t status = make_private_folder(join_path(trash, "files"));
    if (status == B_OK)
        status = make_private_folder(join_path(trash, "info"));
    return status;
}

// Local time without a zone offset; the 19 characters fit the buffer with room to spare.
std::string deletion_date() {
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[32];
    strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Removes what is inside the folder fd (owned by the caller), links not
// followed; overflow attribute values of removed nodes go too.
status_t empty_folder(int fd) {
    // closedir closes the descriptor that fdopendir was given. The duplicate is spent on that, and
    // fd stays open for the *at calls below and for the caller.
    DIR* dir = fdopendir(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (dir == nullptr)
        return status_from_errno(errno);
    // Reading and removing at once may skip entries; collect names first.
    std::vector<std::string> names;
    while (const struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);

    // Holds the first error while the loop goes on, so one entry that cannot be removed does not
    // keep the rest in place.
    status_t result = B_OK;
    for (const std::string& name : names) {
        struct stat st;
        if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        std::vector<std::string> ids;
        // The node stays open across the removal: its value ids have to be collected while it
        // exists, and its link count is read afterwards. It remains -1 for links and special
        // files, which are just unlinked.
        int node = -1;
        if (S_ISDIR(st.st_mode)) {
            // The type came from an earlier fstatat, so O_NOFOLLOW makes the open fail if the name
            // has become a link since.
            node = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (node >= 0) {
                const status_t status = empty_folder(node);
                if (status != B_OK && result == B_OK)
                    result = status;
            }
        } else if (S_ISREG(st.st_mode)) {
            node = openat(fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        }
        if (node >= 0)
            AttributeStore::CollectOwnedValues(node, &ids);
        const int flags = S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0;
        if (unlinkat(fd, name.c_str(), flags) != 0) {
            if (result == B_OK)
                result = status_from_errno(errno);
        } else if (node >= 0) {
            struct stat after;
            // A file with another hard link still needs its overflow values, so they are dropped
            // only when the last name is gone.
            if (fstat(node, &after) == 0 && after.st_nlink == 0)
                AttributeStore::DropOverflowValues(ids);
        }
        if (node >= 0)
            close(node);
    }
    return result;
}

status_t empty_trash(const TrashPlace& place) {
    status_t result = B_OK;
    for (const char* part : {"files", "info"}) {
        const std::string path = join_path(place.trash, part);
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            // A trash without one of its two folders counts as already empty there.
            if (errno != ENOENT && result == B_OK)
                result = status_from_errno(errno);
            continue;
        }
        // empty_folder() works on a duplicate, so this descriptor is still ours to close.
        const status_t status = empty_folder(fd);
        close(fd);
        if (status != B_OK && result == B_OK)
            result = status;
    }
    // The size cache of the trash names entries that are gone now.
    unlink(join_path(place.trash, "directorysizes").c_str());
    return result;
}

} // namespace

std::string home_trash_path() {
    return join_path(data_home(), "Trash");
}

// Compares the device number of the home trash, or of its closest existing parent, with the one
// for the given device. False if either is unknown.
bool is_home_trash_device(device_t device) {
    dev_t homeDevice;
    uint64 wanted;
    return st_dev_for_device(device, &wanted) && device_of(home_trash_path(), &homeDevice) &&
           static_cast<uint64>(homeDevice) == wanted;
}

// Recognises a trash by the path of its files folder: the home trash,
// "<topdir>/.Trash-<uid>/files" or "<topdir>/.Trash/<uid>/files". For uid 1000,
// "/mnt/usb/.Trash-1000/files" gives trash "/mnt/usb/.Trash-1000" and topdir "/mnt/usb". *place is
// written only when the result is true.
bool trash_place_for_files_dir(const std::string& folder, TrashPlace* place) {
    // At least one character must precede "/files", which also keeps the subtraction from wrapping
    // on short strings.
    if (folder.size() < 7 || folder.compare(folder.size() - 6, 6, "/files") != 0)
        return false;
    const std::string trash = parent_of(folder);
    const std::string trashLeaf = leaf_of(trash);
    if (trashLeaf == "Trash") {
        const std::string home = home_trash_path();
        // The node comparison accepts the home trash when it is reached by another path, for
        // example through a link; it runs only if the strings differ.
        if (trash != home && !same_node(trash, home))
            return false;
        place->trash = trash;
        // An empty topdir marks the home trash; write_trash_info() then records the original path
        // in full.
        place->topdir.clear();
        return true;
    }
    const std::string uid = std::to_string(getuid());
    std::string topdir;
    if (trashLeaf == ".Trash-" + uid) {
        topdir = parent_of(trash);
    } else if (trashLeaf == uid && leaf_of(parent_of(trash)) == ".Trash") {
        topdir = parent_of(parent_of(trash));
    } else {
        return false;
    }
    // The folder name alone is not enough: the topdir must also be found in the mount table.
    if (!MountTable::Default().FindMountPoint(topdir, nullptr))
        return false;
    place->trash = trash;
    place->topdir = topdir;
    return true;
}

// Picks the home trash for its own device, otherwise the per-user folder inside a shared .Trash,
// otherwise .Trash-<uid> at the top of the volume. With create false nothing is made on disk, and
// a trash that does not exist gives B_ENTRY_NOT_FOUND.
status_t trash_place_for_device(device_t device, bool create, TrashPlace* place) {
    if (device < 0)
        return B_ENTRY_NOT_FOUND;
    const std::string home = home_trash_path();
    if (is_home_trash_device(device)) {
        if (create) {
            const status_t status = create_directory(home.c_str(), 0700);
            if (status != B_OK)
                return status;
            const status_t folders = make_trash_folders(home);
            if (folders != B_OK)
                return folders;
        } else if (!is_own_folder(home)) {
            return B_ENTRY_NOT_FOUND;
        }
        place->trash = home;
        place->topdir.clear();
        return B_OK;
    }

    MountInfo mount;
    if (!MountTable::Default().FindDevice(device, &mount))
        return B_ENTRY_NOT_FOUND;
    const std::string topdir = mount.mountPoint;
    const std::string uid = std::to_string(getuid());

    // $topdir/.Trash/$uid, when the admin made .Trash a sticky, real folder.
    const std::string shared = join_path(topdir, ".Trash");
    struct stat st;
    if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0) {
        const std::string mine = join_path(shared, uid);
        bool usable = is_own_folder(mine);
        if (!usable && create && !mount.readOnly)
            usable = make_private_folder(mine) == B_OK;
        // A failure in the shared folder is not returned; control falls through to the user's own
        // .Trash-<uid>.
        if (usable && (!create || make_trash_folders(mine) == B_OK)) {
            place->trash = mine;
            place->topdir = topdir;
            return B_OK;
        }
    }

    const std::string own = join_path(topdir, ".Trash-" + uid);
    if (!is_own_folder(own)) {
        if (!create)
            return B_ENTRY_NOT_FOUND;
        // Tested only once the folder is known to be missing, so an existing trash on a read-only
        // volume can still be found with create false.
        if (mount.readOnly)
            return B_NOT_ALLOWED;
        const status_t status = make_private_folder(own);
        if (status != B_OK)
            return status;
    }
    // Runs for a folder that was already there too, since it may lack files or info.
    if (create) {
        const status_t status = make_trash_folders(own);
        if (status != B_OK)
            return status;
    }
    place->trash = own;
    place->topdir = topdir;
    return B_OK;
}

std::string trash_info_path(const TrashPlace& place, const std::string& name) {
    return join_path(join_path(place.trash, "info"), name + ".trashinfo");
}

// Encodes byte by byte and leaves '/' alone, so "a b%" becomes "a%20b%25" and each byte of a UTF-8
// character gets its own escape. A newline turns into "%0A" and cannot split the Path line of the
// record.
std::string trash_encode_path(const std::string& path) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(path.size());
    for (const char c : path) {
        const uchar byte = static_cast<uchar>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~' || byte == '/') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 0x0F];
        }
    }
    return encoded;
}

// Reserves a name in the trash by creating its record; moving the entry itself is left to the
// caller. *infoPath is set only on success.
status_t write_trash_info(const TrashPlace& place, const std::string& name,
                          const std::string& originalPath, std::string* infoPath) {
    struct stat st;
    // Something may lie in files without a record, so the name is checked there as well. lstat
    // makes a dangling link count as taken.
    if (lstat(join_path(join_path(place.trash, "files"), name).c_str(), &st) == 0)
        return B_FILE_EXISTS;
    std::string recorded = originalPath;
    if (!place.topdir.empty()) {
        // The path is stored relative to the volume's top, so it holds if the volume is mounted
        // elsewhere: with topdir "/mnt/usb", "/mnt/usb/docs/a" becomes "docs/a". The slash in the
        // prefix keeps "/mnt/usb2/a" from matching.
        const std::string prefix = place.topdir == "/" ? "/" : place.topdir + "/";
        if (recorded.compare(0, prefix.size(), prefix) == 0)
            recorded = recorded.substr(prefix.size());
    }
    const std::string info = trash_info_path(place, name);
    // O_EXCL makes creation the claim on the name: of two programs trashing the same name at once,
    // one gets the record and the other fails.
    int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == ENOENT) {
        // A trash some other program left without info/.
        const status_t status = make_private_folder(join_path(place.trash, "info"));
        if (status != B_OK)
            return status;
        fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return status_from_errno(errno);
    const std::string text = "[Trash Info]\nPath=" + trash_encode_path(recorded) +
                             "\nDeletionDate=" + deletion_date() + "\n";
    size_t done = 0;
    status_t status = B_OK;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            status = status_from_errno(errno);
            break;
        }
        done += static_cast<size_t>(wrote);
    }
    // Some file systems report a failed write only at close, so its result counts unless an
    // earlier error is already held.
    if (close(fd) != 0 && status == B_OK)
        status = status_from_errno(errno);
    if (status != B_OK) {
        // A half-written record would keep the name occupied, so it is removed.
        unlink(info.c_str());
        return status;
    }
    *infoPath = info;
    return B_OK;
}

namespace {

// ".trashinfo" is added to a trashed entry's name to name its record, which
// must itself be a valid file name.
constexpr size_t kRecordSuffixLength = 10;
// This is 245 bytes; a name of that length plus the suffix comes to exactly 255.
constexpr size_t kMaxTrashedNameLength = 255 - kRecordSuffixLength;
// An extension longer than this is no file type worth keeping.
constexpr size_t kMaxKeptExtensionLength = 16;
// How many shortened names are tried before the trash counts as full.
constexpr int32 kMaxShortenedNames = 10000;

// UTF-8 continuation bytes have the bit pattern 10xxxxxx.
bool is_continuation_byte(char c) {
    return (static_cast<uchar>(c) & 0xC0) == 0x80;
}

} // namespace

// Builds stem, "~number" and extension within 245 bytes. For a 300-byte name ending in ".jpeg" and
// number 1, the stem of 295 bytes is cut to 245 - 2 - 5 = 238.
std::string shortened_trash_name(const std::string& wanted, int32 number) {
    std::string extension;
    const size_t dot = wanted.rfind('.');
    // A leading dot marks a hidden file, not an extension, and a trailing dot has nothing after
    // it. The length limit includes the dot.
    if (dot != std::string::npos && dot > 0 && wanted.size() - dot >= 2 &&
        wanted.size() - dot <= kMaxKeptExtensionLength)
        extension = wanted.substr(dot);
    const std::string stem = wanted.substr(0, wanted.size() - extension.size());
    const std::string mark = "~" + std::to_string(number);
    // The subtraction cannot wrap for the numbers used below: the longest mark, "~10000", takes 6
    // bytes and the extension at most 16, which leaves 223.
    size_t cut = std::min(stem.size(), kMaxTrashedNameLength - mark.size() - extension.size());
    // Never inside a UTF-8 sequence.
    while (cut > 0 && cut < stem.size() && is_continuation_byte(stem[cut]))
        cut--;
    return stem.substr(0, cut) + mark + extension;
}

// A name that fits is tried once as it is, and a clash is returned to the caller as B_FILE_EXISTS.
// Only names that are too long get numbered variants. *name is set even when the call fails.
status_t record_trashed_entry(const TrashPlace& place, const std::string& wanted,
                              const std::string& originalPath, std::string* name,
                              std::string* infoPath) {
    if (wanted.size() <= kMaxTrashedNameLength) {
        *name = wanted;
        return write_trash_info(place, wanted, originalPath, infoPath);
    }
    for (int32 number = 1; number <= kMaxShortenedNames; number++) {
        *name = shortened_trash_name(wanted, number);
        const status_t status = write_trash_info(place, *name, originalPath, infoPath);
        // Only a taken name leads to another attempt; success and other errors end the search at
        // once.
        if (status != B_FILE_EXISTS)
            return status;
    }
    return B_FILE_EXISTS;
}

// #pragma mark - public calls

status_t FSGetTrashDir(BDirectory* trash, device_t volume) {
    if (trash == nullptr)
        return B_BAD_VALUE;
    TrashPlace place;
    // Passing true means that asking for the trash folder also creates it where needed.
    const status_t status = trash_place_for_device(volume, true, &place);
    if (status != B_OK)
        return status;
    return trash->SetTo(join_path(place.trash, "files").c_str());
}

status_t FSEmptyTrash() {
    std::set<std::string> done;
    status_t result = B_OK;
    TrashPlace home;
    // The home trash is emptied directly, so it does not depend on its volume appearing among the
    // visible mounts.
    home.trash = home_trash_path();
    if (is_own_folder(home.trash)) {
        done.insert(home.trash);
        result = empty_trash(home);
    }
    for (const MountInfo& mount : MountTable::Default().Mounts()) {
        if (!mount.userVisible || mount.device < 0)
            continue;
        TrashPlace place;
        // Passing false keeps emptying from creating trash folders on volumes that have none.
        if (trash_place_for_device(mount.device, false, &place) != B_OK)
            continue;
        // Several mounts can lead to the same trash, and the home volume leads back to the one
        // handled above; the set ensures each path is emptied once.
        if (!done.insert(place.trash).second)
            continue;
        const status_t status = empty_trash(place);
        if (status != B_OK && result == B_OK)
            result = status;
    }
    return result;
}

bool FSIsTrashDir(const BEntry* entry) {
    if (entry == nullptr || entry->InitCheck() != B_OK)
        return false;
    TrashPlace place;
    return trash_place_for_files_dir(entry->PathString(), &place);
}

bool FSIsTrashDir(const entry_ref* ref) {
    if (ref == nullptr)
        return false;
    std::string path;
    if (path_for_ref(*ref, &path) != B_OK)
        return false;
    TrashPlace place;
    return trash_place_for_files_dir(clean_path(path), &place);
}

// Climbs from the entry towards the root and tests each folder on the way, so deeply nested
// entries are found. The files folder itself also counts as in the trash, because the test starts
// with the path given.
bool FSInTrashDir(const entry_ref* ref) {
    if (ref == nullptr)
        return false;
    std::string path;
    if (path_for_ref(*ref, &path) != B_OK)
        return false;
    path = clean_path(path);
    TrashPlace place;
    while (path != "/") {
        if (trash_place_for_files_dir(path, &place))
            return true;
        path = parent_of(path);
    }
    return false;
}

} // namespace BPrivate

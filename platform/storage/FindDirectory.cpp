// find_directory: the well-known folders, after the XDG base directories.

#include <FindDirectory.h>

#include "StoragePaths.h"
#include "TrashPlaces.h"

#include <Directory.h>
#include <Errors.h>
#include <Path.h>
#include <Volume.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Falls back step by step: HOME when absolute, then the user database, then the root, so callers
// get a folder to build on in each case.
std::string home_folder() {
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return BPrivate::clean_path(home);
    // The strings in entry point into this buffer, so it has to live until the result is built.
    // Were it too small, getpwuid_r would fail and the root be used.
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return BPrivate::clean_path(found->pw_dir);
    return "/";
}

// An XDG base folder: the variable when it holds an absolute path, else the
// default under the home folder.
std::string xdg_folder(const char* variable, const char* fallback) {
    // A relative value is ignored like a missing one: XDG_CACHE_HOME=cache still gives .cache
    // under the home folder.
    const char* value = getenv(variable);
    if (value != nullptr && value[0] == '/')
        return BPrivate::clean_path(value);
    return BPrivate::join_path(home_folder(), fallback);
}

// XDG_DESKTOP_DIR of user-dirs.dirs: "$HOME/..." or an absolute path.
std::string desktop_folder() {
    const std::string home = home_folder();
    // If the file cannot be opened, the loop does not run and the default at the end is used.
    std::ifstream file(
        BPrivate::join_path(xdg_folder("XDG_CONFIG_HOME", ".config"), "user-dirs.dirs"));
    std::string line;
    while (std::getline(file, line)) {
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        static constexpr char kKey[] = "XDG_DESKTOP_DIR=";
        // sizeof counts the terminating zero, 17 for the 16 characters of the key, so one is taken
        // off here and where the value starts.
        if (line.compare(start, sizeof(kKey) - 1, kKey) != 0)
            continue;
        std::string value = line.substr(start + sizeof(kKey) - 1);
        while (!value.empty() &&
               (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
            value.pop_back();
        // The size test keeps a lone quote from passing as both the opening and the closing one.
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        if (value == "$HOME")
            return home;
        // With the home folder /home/me, "$HOME/Work" gives /home/me/Work: six characters are cut
        // off, slash included. Other variables are not expanded; such a line is passed over and
        // the search goes on.
        if (value.compare(0, 6, "$HOME/") == 0)
            return BPrivate::clean_path(BPrivate::join_path(home, value.substr(6)));
        if (!value.empty() && value[0] == '/')
            return BPrivate::clean_path(value);
    }
    return BPrivate::join_path(home, "Desktop");
}

std::string temp_folder() {
    const char* value = getenv("TMPDIR");
    if (value != nullptr && value[0] == '/')
        return BPrivate::clean_path(value);
    return "/tmp";
}

// True when path is still the private folder made earlier: a real folder
// (not a link) of this user, open to no one else.
bool still_private(const std::string& path) {
    // The mask covers the bits of group and others: mode 0700 passes, 0750 leaves 0050 and is
    // refused.
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 0077) == 0;
}

// This run's private folder, made at the first call (and again should it
// have gone).
status_t private_temp_folder(std::string* path) {
    // Shared by the whole process. The lock is held from the check to the creation, so two threads
    // calling at once get the same folder rather than one each.
    static std::mutex lock;
    static std::string made;
    std::lock_guard guard(lock);
    if (!made.empty() && still_private(made)) {
        *path = made;
        return B_OK;
    }
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    std::vector<std::string> bases;
    if (runtime != nullptr && runtime[0] == '/')
        bases.push_back(BPrivate::clean_path(runtime));
    bases.push_back(temp_folder());
    status_t status = B_ERROR;
    // The runtime folder is tried first, the temp folder when that is unset or mkdtemp fails
    // there. If no base works, the error of the last attempt is returned.
    for (const std::string& base : bases) {
        std::string pattern = BPrivate::join_path(base, "corvane-XXXXXX");
        // mkdtemp replaces the six X in place and creates the folder with mode 0700, which
        // still_private expects at later calls.
        if (mkdtemp(pattern.data()) != nullptr) {
            made = pattern;
            *path = made;
            return B_OK;
        }
        status = status_from_errno(errno);
    }
    return status;
}

// The folder for which; *perUser tells whether a created folder is private.
status_t folder_for(directory_which which, device_t volume, bool create, std::string* path,
                    bool* perUser) {
    *perUser = true;
    // Of these cases only the trash and the private temp folder can create anything here;
    // otherwise that is left to find_directory, which picks the mode by perUser.
    switch (which) {
    case B_DESKTOP_DIRECTORY:
        *path = desktop_folder();
        return B_OK;
    case B_TRASH_DIRECTORY: {
        BPrivate::TrashPlace place;
        // A negative volume, as passed when the caller gives no BVolume, means the home trash.
        if (volume >= 0 && !BPrivate::is_home_trash_device(volume)) {
            const status_t status = BPrivate::trash_place_for_device(volume, create, &place);
            if (status != B_OK)
                return status;
        } else {
            place.trash = BPrivate::home_trash_path();
            if (create) {
                // find_directory creates only the folder returned, "files", so "info" beside it
                // has to be made here.
                const status_t status =
                    create_directory(BPrivate::join_path(place.trash, "info").c_str(), 0700);
                if (status != B_OK)
                    return status;
            }
        }
        *path = BPrivate::join_path(place.trash, "files");
        return B_OK;
    }
    case B_USER_DIRECTORY:
        *path = home_folder();
        return B_OK;
    case B_USER_CONFIG_DIRECTORY:
        *path = xdg_folder("XDG_CONFIG_HOME", ".config");
        return B_OK;
    case B_USER_SETTINGS_DIRECTORY:
        *path = BPrivate::join_path(xdg_folder("XDG_CONFIG_HOME", ".config"), "corvane");
        return B_OK;
    case B_USER_DATA_DIRECTORY:
        *path = BPrivate::join_path(xdg_folder("XDG_DATA_HOME", ".local/share"), "corvane");
        return B_OK;
    case B_USER_CACHE_DIRECTORY:
        *path = BPrivate::join_path(xdg_folder("XDG_CACHE_HOME", ".cache"), "corvane");
        return B_OK;
    case B_USER_ADDONS_DIRECTORY:
        *path = BPrivate::join_path(xdg_folder("XDG_DATA_HOME", ".local/share"), "corvane/add-ons");
        return B_OK;
    case B_PRIVATE_TEMP_DIRECTORY:
        // Made whatever create says: its name is only known once made.
        *perUser = true;
        return private_temp_folder(path);
    case B_COMMON_TEMP_DIRECTORY:
    case B_SYSTEM_TEMP_DIRECTORY:
        *perUser = false;
        *path = temp_folder();
        return B_OK;
    case B_BEOS_DIRECTORY:
    case B_SYSTEM_DIRECTORY:
        *perUser = false;
        *path = "/usr/lib/corvane";
        return B_OK;
    case B_BEOS_ADDONS_DIRECTORY:
    case B_SYSTEM_ADDONS_DIRECTORY:
        *perUser = false;
        *path = "/usr/lib/corvane/add-ons";
        return B_OK;
    case B_COMMON_DIRECTORY:
        *perUser = false;
        *path = "/usr/local/lib/corvane";
        return B_OK;
    case B_APPS_DIRECTORY:
        *perUser = false;
        *path = "/usr/share/applications";
        return B_OK;
    }
    // A value of which without a case ends here, before find_directory creates anything.
    return B_BAD_VALUE;
}

} // namespace

status_t find_directory(directory_which which, device_t volume, bool create, char* path,
                        int32 length) {
    if (path == nullptr || length <= 0)
        return B_BAD_VALUE;
    std::string folder;
    bool perUser = true;
    status_t status = folder_for(which, volume, create, &folder, &perUser);
    if (status != B_OK)
        return status;
    if (create) {
        // Shared folders get 0755 because other users have to read them too.
        status = create_directory(folder.c_str(), perUser ? 0700 : 0755);
        if (status != B_OK)
            return status;
    }
    // The terminating zero needs a byte as well: a folder of 10 characters takes a length of 11.
    // With create set, the folder has already been made when this fails.
    if (folder.size() >= static_cast<size_t>(length))
        return B_NAME_TOO_LONG;
    memcpy(path, folder.c_str(), folder.size() + 1);
    return B_OK;
}

status_t find_directory(directory_which which, BPath* path, bool create, BVolume* volume) {
    if (path == nullptr)
        return B_BAD_VALUE;
    char buffer[B_PATH_NAME_LENGTH];
    // -1 stands for no particular volume. Only the trash looks at it; the other folders do not
    // depend on the volume.
    const device_t device = volume != nullptr ? volume->Device() : -1;
    const status_t status = find_directory(which, device, create, buffer, sizeof(buffer));
    if (status != B_OK)
        return status;
    // Reached only after a successful lookup, so a failed one leaves path as it was.
    return path->SetTo(buffer);
}

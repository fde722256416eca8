// find_directory: the well-known folders, after the XDG base directories.
//
// Settings live under $XDG_CONFIG_HOME/corvane, data under
// $XDG_DATA_HOME/corvane, caches under $XDG_CACHE_HOME/corvane; a variable
// that is unset or not absolute gives the XDG default under $HOME. The trash
// is the freedesktop home trash's files/ folder.
#pragma once

#include <StorageDefs.h>

class BPath;
class BVolume;

enum directory_which {
    B_DESKTOP_DIRECTORY = 0,
    B_TRASH_DIRECTORY = 1,

    B_BEOS_DIRECTORY = 1000,
    B_BEOS_ADDONS_DIRECTORY,

    B_SYSTEM_DIRECTORY = 1100,
    B_SYSTEM_ADDONS_DIRECTORY,
    B_SYSTEM_TEMP_DIRECTORY,

    B_COMMON_DIRECTORY = 2000,
    B_COMMON_TEMP_DIRECTORY,

    B_USER_DIRECTORY = 3000,
    B_USER_CONFIG_DIRECTORY,
    B_USER_ADDONS_DIRECTORY,
    B_USER_SETTINGS_DIRECTORY,
    B_USER_DATA_DIRECTORY,
    B_USER_CACHE_DIRECTORY,
    // A folder of this run's own (0700, made once per process) under
    // $XDG_RUNTIME_DIR when set, else under the temporary folder: files
    // copied there to be opened are seen by no other user.
    B_PRIVATE_TEMP_DIRECTORY,

    B_APPS_DIRECTORY = 4000,
};

// The folder's path into path (length bytes with the NUL). volume picks the
// trash of that volume for B_TRASH_DIRECTORY and is ignored otherwise; -1
// means the home's. create makes missing folders (0700 for per-user ones).
// B_BAD_VALUE for an unknown folder, B_NAME_TOO_LONG when path is too short.
status_t find_directory(directory_which which, device_t volume, bool create, char* path,
                        int32 length);
status_t find_directory(directory_which which, BPath* path, bool create = false,
                        BVolume* volume = nullptr);

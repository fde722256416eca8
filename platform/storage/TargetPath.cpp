/*
 * Turns the ways a caller can name a node (a ref, an entry, a path, or a folder with a path) into
 * one path string, and rejects null arguments and empty paths with B_BAD_VALUE.
 */
#include "TargetPath.h"

#include "StoragePaths.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>

namespace BPrivate {

status_t target_path(const entry_ref* ref, std::string* path) {
    if (ref == nullptr)
        return B_BAD_VALUE;
    return path_for_ref(*ref, path);
}

status_t target_path(const BEntry* entry, std::string* path) {
    if (entry == nullptr)
        return B_BAD_VALUE;
    if (entry->InitCheck() != B_OK)
        return entry->InitCheck();
    *path = entry->PathString();
    return B_OK;
}

status_t target_path(const char* path, std::string* absolute) {
    if (path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    *absolute = absolute_path(path);
    // absolute_path gives an empty string when the current folder cannot be determined.
    return absolute->empty() ? B_ENTRY_NOT_FOUND : B_OK;
}

// An absolute path overrides dir, yet dir must still be initialized.
status_t target_path(const BDirectory* dir, const char* path, std::string* absolute) {
    if (dir == nullptr || path == nullptr || path[0] == '\0')
        return B_BAD_VALUE;
    if (dir->InitCheck() != B_OK)
        return dir->InitCheck();
    *absolute = clean_path(path[0] == '/' ? std::string(path) : join_path(dir->PathString(), path));
    return B_OK;
}

} // namespace BPrivate

/*
 * Keeps a most-recent-first list of absolute paths, each with the signature of an application, in
 * one small file in the user's settings folder. Nothing is cached: Items() decodes the file
 * afresh, and Add() reads it, puts the new entry in front and replaces the file whole. Both hold
 * one process-wide lock throughout, so threads cannot lose each other's changes. Data that cannot
 * be read or decoded counts as an empty list.
 */
#include "RecentList.h"

#include "SmallFile.h"

#include <FindDirectory.h>
#include <Message.h>

#include <Errors.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// A list of a few dozen paths is a few KiB; anything far larger is damage.
constexpr size_t kMaxFileSize = 1024 * 1024;

// One lock for every list: changes are read-modify-write of small files.
std::mutex sListLock;

std::vector<RecentList::Item> decode(const std::string& data) {
    std::vector<RecentList::Item> items;
    BMessage message;
    if (message.Unflatten(data.data(), data.size()) != B_OK)
        return items;
    const char* path = nullptr;
    // Path i belongs to app i. A skipped relative path still advances i, so later pairs stay
    // matched.
    for (int32 i = 0; message.FindString("path", i, &path) == B_OK; i++) {
        const char* app = nullptr;
        if (message.FindString("app", i, &app) != B_OK)
            app = "";
        if (path[0] == '/')
            items.push_back({path, app});
    }
    return items;
}

} // namespace

RecentList::RecentList(const char* leafName, size_t limit) : fLeafName(leafName), fLimit(limit) {}

status_t RecentList::FilePath(std::string* path, bool create) const {
    char settings[B_PATH_NAME_LENGTH];
    const status_t status =
        find_directory(B_USER_SETTINGS_DIRECTORY, -1, create, settings, sizeof(settings));
    if (status != B_OK)
        return status;
    *path = std::string(settings) + "/" + fLeafName;
    return B_OK;
}

std::vector<RecentList::Item> RecentList::Items() const {
    std::lock_guard<std::mutex> lock(sListLock);
    std::string path;
    std::string data;
    // Reading passes create as false, and any failure simply gives an empty list.
    if (FilePath(&path, false) != B_OK || read_small_file(path, kMaxFileSize, &data) != B_OK)
        return {};
    std::vector<Item> items = decode(data);
    if (items.size() > fLimit)
        items.resize(fLimit);
    return items;
}

status_t RecentList::Add(const std::string& path, const char* appSignature) {
    if (path.empty() || path[0] != '/')
        return B_BAD_VALUE;
    std::lock_guard<std::mutex> lock(sListLock);
    const status_t status = AddLocked(path, appSignature);
    // Callers have no way to show it, so the user hears of a failure here,
    // once until the list can be saved again.
    if (status != B_OK && !fFailureTold) {
        std::string file;
        if (FilePath(&file, false) != B_OK)
            file = fLeafName;
        std::string what = fLeafName;
        std::replace(what.begin(), what.end(), '_', ' ');
        fprintf(stderr, "corvane: cannot save the %s in \"%s\": %s\n", what.c_str(), file.c_str(),
                status == B_ERROR ? "the settings folder cannot be used" : strerror_status(status));
    }
    // A successful save clears the flag, so a later failure is reported again.
    fFailureTold = status != B_OK;
    return status;
}

// The caller must hold sListLock, which is not recursive: calling Items() from here would
// deadlock.
status_t RecentList::AddLocked(const std::string& path, const char* appSignature) {
    std::string file;
    status_t status = FilePath(&file, true);
    if (status != B_OK)
        return status;
    std::string data;
    std::vector<Item> items;
    if (read_small_file(file, kMaxFileSize, &data) == B_OK)
        items = decode(data);

    std::vector<Item> updated;
    updated.push_back({path, appSignature != nullptr ? appSignature : ""});
    // With a limit of 3 and A, B, C stored, adding B gives B, A, C, while adding D gives D, A, B
    // and drops C.
    for (Item& item : items)
        if (item.path != path && updated.size() < fLimit)
            updated.push_back(std::move(item));

    BMessage message;
    for (const Item& item : updated) {
        message.AddString("path", item.path.c_str());
        // An empty app is stored too; leaving it out would shift the later apps onto the wrong
        // paths.
        message.AddString("app", item.app.c_str());
    }
    const ssize_t size = message.FlattenedSize();
    if (size <= 0)
        return B_ERROR;
    std::vector<char> flat(static_cast<size_t>(size));
    if ((status = message.Flatten(flat.data(), size)) != B_OK)
        return status;

    // The temporary file sits beside the real one because rename() replaces a file in one step
    // only within a filesystem. Until then the old list stays intact.
    std::string temp = file + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return status_from_errno(errno);
    status = write_fully(fd, flat.data(), flat.size());
    // close() runs even after a failed write, but the first error is the one kept.
    if (close(fd) != 0 && status == B_OK)
        status = status_from_errno(errno);
    if (status == B_OK && rename(temp.c_str(), file.c_str()) != 0)
        status = status_from_errno(errno);
    if (status != B_OK)
        unlink(temp.c_str());
    return status;
}

} // namespace BPrivate

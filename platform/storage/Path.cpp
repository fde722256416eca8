// BPath: an absolute path name, kept as text.

#include <Path.h>

#include "StoragePaths.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>

#include <cstring>

// Keeps a path as text together with a status that says whether the text may be used. The
// constructors and the overloads for directories, entries and refs reduce their input to a string
// and end in the text form of SetTo(), the one place that stores a new path. A failure clears the
// text and leaves an error in the status, which the accessors check first.
BPath::BPath() = default;

BPath::BPath(const char* dir, const char* leaf, bool normalize) {
    SetTo(dir, leaf, normalize);
}

BPath::BPath(const BDirectory* dir, const char* leaf, bool normalize) {
    SetTo(dir, leaf, normalize);
}

BPath::BPath(const BEntry* entry) {
    SetTo(entry);
}

BPath::BPath(const entry_ref* ref) {
    SetTo(ref);
}

BPath::BPath(const BPath& path) = default;

BPath::~BPath() = default;

BPath& BPath::operator=(const BPath& path) = default;

BPath& BPath::operator=(const char* path) {
    // Null gives B_NO_INIT through Unset(), while an empty string goes to SetTo() and gives
    // B_BAD_VALUE.
    if (path == nullptr)
        Unset();
    else
        SetTo(path);
    return *this;
}

// Builds the result in a local string and changes fPath only after the last read of path and leaf,
// so both may point into this object's own text.
status_t BPath::SetTo(const char* path, const char* leaf, bool normalize) {
    if (path == nullptr || path[0] == '\0') {
        // Unset() sets B_NO_INIT, so the specific error has to be assigned after it.
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    if (leaf != nullptr && leaf[0] == '/') {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    std::string full = BPrivate::absolute_path(path);
    if (full.empty()) {
        Unset();
        return fStatus = B_ENTRY_NOT_FOUND;
    }
    if (leaf != nullptr && leaf[0] != '\0')
        full = BPrivate::clean_path(BPrivate::join_path(full, leaf));
    if (normalize)
        full = BPrivate::resolve_existing_prefix(full);
    // size() leaves out the terminating null, hence >=. The test comes last because joining and
    // resolving can change the length.
    if (full.size() >= static_cast<size_t>(B_PATH_NAME_LENGTH)) {
        Unset();
        return fStatus = B_NAME_TOO_LONG;
    }
    fPath = std::move(full);
    return fStatus = B_OK;
}

status_t BPath::SetTo(const BDirectory* dir, const char* leaf, bool normalize) {
    if (dir == nullptr || dir->InitCheck() != B_OK) {
        Unset();
        return fStatus = dir == nullptr ? B_BAD_VALUE : dir->InitCheck();
    }
    const std::string base = dir->PathString();
    return SetTo(base.c_str(), leaf, normalize);
}

status_t BPath::SetTo(const BEntry* entry) {
    if (entry == nullptr || entry->InitCheck() != B_OK) {
        Unset();
        return fStatus = entry == nullptr ? B_BAD_VALUE : entry->InitCheck();
    }
    const std::string base = entry->PathString();
    return SetTo(base.c_str());
}

status_t BPath::SetTo(const entry_ref* ref) {
    if (ref == nullptr) {
        Unset();
        return fStatus = B_BAD_VALUE;
    }
    std::string path;
    const status_t status = BPrivate::path_for_ref(*ref, &path);
    if (status != B_OK) {
        Unset();
        return fStatus = status;
    }
    return SetTo(path.c_str());
}

void BPath::Unset() {
    fPath.clear();
    fStatus = B_NO_INIT;
}

status_t BPath::InitCheck() const {
    return fStatus;
}

const char* BPath::Path() const {
    return fStatus == B_OK ? fPath.c_str() : nullptr;
}

const char* BPath::Leaf() const {
    if (fStatus != B_OK)
        return nullptr;
    // For "/boot/home" the last slash is at 5, so the leaf starts at 6, "home". For "/" it is an
    // empty string, not null.
    return fPath.c_str() + fPath.rfind('/') + 1;
}

status_t BPath::GetParent(BPath* path) const {
    if (path == nullptr)
        return B_BAD_VALUE;
    if (fStatus != B_OK)
        return fStatus;
    if (fPath == "/")
        return B_ENTRY_NOT_FOUND;
    std::string parent;
    std::string leaf;
    BPrivate::split_path(fPath, &parent, &leaf);
    // parent is a local copy, so path may be this same object.
    return path->SetTo(parent.c_str());
}

status_t BPath::Append(const char* path, bool normalize) {
    if (fStatus != B_OK)
        return fStatus;
    const std::string base = fPath;
    // If this fails, the earlier path is lost too, since SetTo() clears the object.
    return SetTo(base.c_str(), path, normalize);
}

bool BPath::operator==(const BPath& other) const {
    // Two paths without a valid status are equal even if their error codes differ.
    if (fStatus != B_OK || other.fStatus != B_OK)
        return fStatus != B_OK && other.fStatus != B_OK;
    return fPath == other.fPath;
}

bool BPath::operator==(const char* path) const {
    // Null equals only a path whose status is not B_OK.
    if (fStatus != B_OK || path == nullptr)
        return fStatus != B_OK && path == nullptr;
    return fPath == path;
}

bool BPath::operator!=(const BPath& other) const {
    return !(*this == other);
}

bool BPath::operator!=(const char* path) const {
    return !(*this == path);
}

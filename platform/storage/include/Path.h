// BPath: an absolute path name, kept as text.
//
// A path is joined and cleaned lexically ("//", "." and ".." resolved, a
// relative path taken from the current folder) and need not exist, so
// virtual volumes can keep their own paths in a BPath. With normalize, links
// in the part that exists are resolved as well.
#pragma once

#include <EntryRef.h>
#include <StorageDefs.h>

#include <string>

class BDirectory;
class BEntry;

class BPath {
public:
    BPath();
    BPath(const char* dir, const char* leaf = nullptr, bool normalize = false);
    BPath(const BDirectory* dir, const char* leaf, bool normalize = false);
    BPath(const BEntry* entry);
    BPath(const entry_ref* ref);
    BPath(const BPath& path);
    ~BPath();

    BPath& operator=(const BPath& path);
    BPath& operator=(const char* path);

    // A leaf that is an absolute path answers B_BAD_VALUE.
    status_t SetTo(const char* path, const char* leaf = nullptr, bool normalize = false);
    status_t SetTo(const BDirectory* dir, const char* leaf, bool normalize = false);
    status_t SetTo(const BEntry* entry);
    status_t SetTo(const entry_ref* ref);
    void Unset();
    status_t InitCheck() const;

    // NULL when not initialised.
    const char* Path() const;
    // The last component ("" for "/"); NULL when not initialised.
    const char* Leaf() const;
    // B_ENTRY_NOT_FOUND for "/".
    status_t GetParent(BPath* path) const;
    status_t Append(const char* path, bool normalize = false);

    bool operator==(const BPath& other) const;
    bool operator==(const char* path) const;
    bool operator!=(const BPath& other) const;
    bool operator!=(const char* path) const;

private:
    std::string fPath;
    status_t fStatus = B_NO_INIT;
};

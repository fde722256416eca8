// BDirectory: an open folder, its walk and the calls that create entries in it.
//
// The walk reads the folder with its own stream, skips "." and "..", and makes
// refs without a stat per entry: the children share one parent-path string.
// Opening a folder records its path in the folder table, so a node_ref or a
// ref made from fields alone finds it again. CountEntries uses a stream of its
// own and does not disturb the walk.
#pragma once

#include <Node.h>

#include <dirent.h>
#include <memory>

class BFile;
class BSymLink;

class BDirectory : public BNode {
public:
    BDirectory();
    BDirectory(const entry_ref* ref);
    BDirectory(const node_ref* nref);
    BDirectory(const BEntry* entry);
    BDirectory(const char* path);
    BDirectory(const BDirectory* dir, const char* path);
    BDirectory(const BDirectory& dir);
    ~BDirectory() override;

    BDirectory& operator=(const BDirectory& dir);

    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const node_ref* nref);
    status_t SetTo(const BEntry* entry);
    status_t SetTo(const char* path);
    status_t SetTo(const BDirectory* dir, const char* path);
    void Unset();

    status_t GetEntry(BEntry* entry) const;
    // True for the root folder of a volume.
    bool IsRootDirectory() const;

    // path is relative to this folder (or absolute); the entry must exist.
    status_t FindEntry(const char* path, BEntry* entry, bool traverse = false) const;
    bool Contains(const char* path, int32 nodeFlags = B_ANY_NODE) const;
    bool Contains(const BEntry* entry, int32 nodeFlags = B_ANY_NODE) const;
    status_t GetStatFor(const char* path, struct stat* st) const;

    // B_ENTRY_NOT_FOUND at the end of the walk.
    status_t GetNextEntry(BEntry* entry, bool traverse = false);
    status_t GetNextRef(entry_ref* ref);
    // Fills buffer with up to count Linux dirent records (each d_reclen long);
    // answers the number of records, 0 at the end, or a negative status.
    int32 GetNextDirents(struct dirent* buffer, size_t length, int32 count = INT32_MAX);
    status_t Rewind();
    int32 CountEntries() const;

    // failIfExists false empties an existing file of that name.
    status_t CreateFile(const char* name, BFile* file, bool failIfExists = false);
    status_t CreateDirectory(const char* name, BDirectory* dir);
    status_t CreateSymLink(const char* name, const char* linkToPath, BSymLink* link);

    const node_ref& NodeRef() const { return fNodeRef; }

private:
    struct Walk;

    status_t OpenDirectory(const std::string& absolutePath);
    std::string ChildPath(const char* path) const;
    const struct dirent* NextChild();

    node_ref fNodeRef;
    std::shared_ptr<const std::string> fSharedPath; // handed to every child ref
    std::unique_ptr<Walk> fWalk;
};

// Creates the folder at path and every missing folder above it (mkdir -p).
// B_OK when it exists already as a folder; B_NOT_A_DIRECTORY when something
// else is in the way.
status_t create_directory(const char* path, mode_t mode);

// BEntry: a named place in a folder, which may or may not hold a node.
//
// The entry is kept as an entry_ref (device, folder inode, name and the
// folder's path), so it names a place rather than a node: a BEntry for a file
// that does not exist yet initialises as long as its folder exists (Exists
// answers false). Rename and MoveTo never replace an entry unless asked to,
// and afterwards the BEntry names the new place.
#pragma once

#include <EntryRef.h>
#include <Statable.h>
#include <StorageDefs.h>

class BDirectory;
class BPath;

class BEntry : public BStatable {
public:
    BEntry();
    BEntry(const BDirectory* dir, const char* path, bool traverse = false);
    BEntry(const entry_ref* ref, bool traverse = false);
    BEntry(const char* path, bool traverse = false);
    BEntry(const BEntry& entry);
    ~BEntry() override;

    BEntry& operator=(const BEntry& entry);

    // traverse follows a symbolic link at the end of the path to the end of
    // its chain (B_LINK_LIMIT on a loop). A relative path is taken from the
    // current folder, or from dir for the BDirectory form.
    status_t SetTo(const BDirectory* dir, const char* path, bool traverse = false);
    status_t SetTo(const entry_ref* ref, bool traverse = false);
    status_t SetTo(const char* path, bool traverse = false);
    void Unset();
    status_t InitCheck() const;

    bool Exists() const;

    status_t GetStat(struct stat* st) const override;

    status_t GetRef(entry_ref* ref) const;
    status_t GetPath(BPath* path) const;
    // The folder holding this entry; B_ENTRY_NOT_FOUND for the root "/".
    status_t GetParent(BEntry* entry) const;
    status_t GetParent(BDirectory* dir) const;
    // Copies the leaf name (at most B_FILE_NAME_LENGTH bytes with the NUL).
    status_t GetName(char* buffer) const;

    // newName is a leaf name. B_FILE_EXISTS when clobber is false and the
    // name is taken.
    status_t Rename(const char* newName, bool clobber = false);
    // Moves the entry into dir, under newName or its own name. Across volumes
    // B_CROSS_DEVICE_LINK. Moving into a trash's files/ folder records the
    // original place (.trashinfo); moving out of it drops that record.
    status_t MoveTo(BDirectory* dir, const char* newName = nullptr, bool clobber = false);
    // Removes the file, link or empty folder, with its overflow attribute
    // values when this was the node's last link.
    status_t Remove();

    bool operator==(const BEntry& other) const;
    bool operator!=(const BEntry& other) const;

    // The full path of the entry (empty when not initialised).
    const std::string& PathString() const { return fPath; }

protected:
    status_t StatTarget(int* fd, std::string* path) const override;

private:
    status_t SetToPath(const std::string& absolutePath, bool traverse);
    status_t MoveToPath(const std::string& parentPath, const char* newName, bool clobber);

    entry_ref fRef;
    std::string fPath;
    status_t fStatus = B_NO_INIT;
};

// A ref for a path (links not followed at the end); the entry need not exist.
status_t get_ref_for_path(const char* path, entry_ref* ref);
bool operator<(const entry_ref& a, const entry_ref& b);

// BNode: an open node (file, folder or link) and its attributes.
//
// A node is held by an open descriptor, so it stays the same node when its
// entry is renamed or moved. Regular files and folders are opened read-only;
// links and special files (FIFOs, devices) are held with O_PATH, which never
// blocks or touches a device. A BNode does not follow a link at the end of
// its path; BFile and BDirectory do.
//
// Attributes are Linux "user." extended attributes whose value starts with a
// small header carrying the type code. Values the file system will not keep
// inline go to a per-user overflow store; the xattr then links to it, so the
// link moves with the file. Writing at offset 0 replaces the value; writing at
// a positive offset patches the existing value (zero-filling any gap). A file
// system without user xattrs, and any link, answers B_NOT_SUPPORTED.
#pragma once

#include <Statable.h>
#include <StorageDefs.h>
#include <fs_attr.h>

#include <string>
#include <vector>

class BDirectory;
class BEntry;
class BFile;
class BNode;
class BString;

namespace BPrivate {
ssize_t copy_file_data(BFile* source, BFile* target, size_t length);
}

class BNode : public BStatable {
public:
    BNode();
    BNode(const entry_ref* ref);
    BNode(const BEntry* entry);
    BNode(const char* path);
    BNode(const BDirectory* dir, const char* path);
    BNode(const BNode& node);
    ~BNode() override;

    BNode& operator=(const BNode& node);

    status_t SetTo(const entry_ref* ref);
    status_t SetTo(const BEntry* entry);
    status_t SetTo(const char* path);
    status_t SetTo(const BDirectory* dir, const char* path);
    void Unset();
    status_t InitCheck() const;

    status_t GetStat(struct stat* st) const override;
    status_t Sync();

    // An exclusive advisory lock on the node (flock). B_BUSY when another
    // holder has it; B_BAD_VALUE when already locked through this object.
    status_t Lock();
    status_t Unlock();

    ssize_t ReadAttr(const char* name, type_code type, off_t offset, void* buffer,
                     size_t length) const;
    ssize_t WriteAttr(const char* name, type_code type, off_t offset, const void* buffer,
                      size_t length);
    status_t RemoveAttr(const char* name);
    // Replaces an attribute called newName.
    status_t RenameAttr(const char* oldName, const char* newName);
    status_t GetAttrInfo(const char* name, attr_info* info) const;
    // The walk over attribute names: buffer takes B_ATTR_NAME_LENGTH bytes;
    // B_ENTRY_NOT_FOUND at the end.
    status_t GetNextAttrName(char* buffer);
    status_t RewindAttrs();
    // A string attribute (B_STRING_TYPE, written with its NUL).
    status_t WriteAttrString(const char* name, const BString* data);
    status_t ReadAttrString(const char* name, BString* result) const;

    bool operator==(const BNode& other) const;
    bool operator!=(const BNode& other) const;

    // The descriptor (owned by the node) and the path it was opened by.
    int Dup() const; // a new descriptor the caller owns, or -1
    const std::string& PathString() const { return fPath; }

protected:
    status_t StatTarget(int* fd, std::string* path) const override;

    // Opens absolutePath; the descriptor kind follows the node type.
    // followLink: open what a link at the end points to (BFile, BDirectory).
    status_t OpenNode(const std::string& absolutePath, bool followLink);
    // Takes over an open descriptor (this object owns it from now on).
    status_t AdoptDescriptor(int fd, const std::string& absolutePath, bool isPathOnly);
    int Descriptor() const { return fFd; }
    // Records a failed set-up as this object's InitCheck; answers status.
    status_t SetInitStatus(status_t status);

private:
    friend ssize_t BPrivate::copy_file_data(BFile* source, BFile* target, size_t length);

    status_t CheckAttrTarget() const;
    void NotifyAttrChanged(const char* name) const;

    int fFd = -1;           // owned
    bool fPathOnly = false; // an O_PATH descriptor (link or special file)
    bool fLocked = false;
    std::string fPath;
    status_t fStatus = B_NO_INIT;
    std::vector<std::string> fAttrNames; // the walk's snapshot
    size_t fAttrIndex = 0;
    bool fAttrListed = false;
};

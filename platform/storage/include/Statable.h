// BStatable: the stat-based questions shared by entries and nodes.
//
// A subclass supplies GetStat and says where changes go (StatTarget): an open
// descriptor for a node, a path (links not followed) for an entry. The setters
// and the creation time (statx birth time, else the change time) are written
// once here over that target.
#pragma once

#include <EntryRef.h>
#include <SupportDefs.h>

#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

class BVolume;

class BStatable {
public:
    virtual ~BStatable();

    virtual status_t GetStat(struct stat* st) const = 0;

    bool IsFile() const;
    bool IsDirectory() const;
    bool IsSymLink() const;

    status_t GetNodeRef(node_ref* ref) const;

    status_t GetOwner(uid_t* owner) const;
    status_t SetOwner(uid_t owner);
    status_t GetGroup(gid_t* group) const;
    status_t SetGroup(gid_t group);
    status_t GetPermissions(mode_t* permissions) const;
    status_t SetPermissions(mode_t permissions);
    status_t GetSize(off_t* size) const;

    status_t GetModificationTime(time_t* mtime) const;
    status_t SetModificationTime(time_t mtime);
    status_t GetCreationTime(time_t* ctime) const;
    status_t SetCreationTime(time_t ctime); // Linux cannot set it: B_NOT_SUPPORTED
    status_t GetAccessTime(time_t* atime) const;
    status_t SetAccessTime(time_t atime);

    status_t GetVolume(BVolume* volume) const;

protected:
    // Where stat calls go: *fd >= 0 for an open descriptor (the path is then
    // only informative), else the path, whose last component is not followed.
    // B_NO_INIT when the object is not set.
    virtual status_t StatTarget(int* fd, std::string* path) const = 0;
};

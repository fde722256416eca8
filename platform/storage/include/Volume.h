// BVolume: one mounted volume, named by its platform device number.
//
// Everything is read from the mount table (/proc/self/mountinfo) and statvfs
// when asked, so a BVolume stays cheap to copy and never holds the volume
// open. A volume that is unmounted answers B_BAD_VALUE from then on.
#pragma once

#include <StorageDefs.h>

class BDirectory;

class BVolume {
public:
    BVolume();
    BVolume(device_t device);
    BVolume(const BVolume& volume);
    ~BVolume();

    BVolume& operator=(const BVolume& volume);

    status_t SetTo(device_t device);
    void Unset();
    status_t InitCheck() const;

    device_t Device() const;
    status_t GetRootDirectory(BDirectory* directory) const;

    off_t Capacity() const;  // bytes, or a negative status
    off_t FreeBytes() const; // bytes available to the user, or a negative status
    off_t BlockSize() const;

    // The label when /dev/disk/by-label names the file system, else the
    // mount point's leaf ("/" gives the host name, else "System").
    status_t GetName(char* name) const; // B_FILE_NAME_LENGTH bytes
    status_t SetName(const char* name); // B_NOT_ALLOWED

    bool IsRemovable() const;
    bool IsReadOnly() const;
    bool IsPersistent() const; // backed by a block device
    bool IsShared() const;     // a network file system
    bool KnowsMime() const;
    bool KnowsAttr() const;  // user xattrs
    bool KnowsQuery() const; // false

    bool operator==(const BVolume& volume) const;
    bool operator!=(const BVolume& volume) const;

private:
    device_t fDevice = -1;
    status_t fStatus = B_NO_INIT;
};

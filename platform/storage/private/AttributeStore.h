// AttributeStore: typed node attributes over Linux "user." xattrs.
//
// Every value we write starts with a 12-byte header (magic, version, flags,
// type code, little-endian). A value too large for the file system to keep
// inline (E2BIG/ENOSPC, or beyond the 64 KiB xattr limit) is written to a file
// of the overflow store ($XDG_DATA_HOME/corvane/attributes, one file per value
// under a random id) and the xattr holds the header with the overflow flag,
// the size and the id. A write makes the new value complete before the xattr
// is switched to it, then drops the old store file if it owns it, so a failed
// write leaves the old value. An xattr without our header is foreign: it
// reads as B_STRING_TYPE when its bytes are text, else B_RAW_TYPE.
//
// Tools that copy xattrs (cp -a, rsync -X, tar --xattrs) copy the link, not
// the value, so a store file names its owner (device, inode and birth time):
// only the owner drops its value or replaces it. A copy reads the shared
// value and, on a write or removal, leaves it to the owner (so the copy's
// value goes when the owner changes or drops it). Values whose owner no
// longer links to them are swept now and then at idle priority; store files
// whose owner cannot be found stay. A link's size counts only
// when its store file holds exactly that many bytes.
//
// All calls take a descriptor of a regular file or folder (Linux refuses user
// xattrs on links and special files).
#pragma once

#include <SupportDefs.h>
#include <fs_attr.h>

#include <string>
#include <vector>

namespace BPrivate {

class AttributeStore {
public:
    static ssize_t Read(int fd, const char* name, off_t offset, void* buffer, size_t length);
    static ssize_t Write(int fd, const char* name, type_code type, off_t offset, const void* buffer,
                         size_t length);
    static status_t Remove(int fd, const char* name);
    static status_t Rename(int fd, const char* oldName, const char* newName);
    static status_t Stat(int fd, const char* name, attr_info* info);
    // Attribute names (without the "user." prefix), in the file system's order.
    static status_t List(int fd, std::vector<std::string>* names);

    // The ids of the overflow values the node owns (an outside copy carries
    // links to values it does not own).
    static void CollectOwnedValues(int fd, std::vector<std::string>* ids);
    // The same through a path (links not followed).
    static void CollectOwnedValues(const char* path, std::vector<std::string>* ids);
    // Drops store files, after the node that owned them is gone.
    static void DropOverflowValues(const std::vector<std::string>& ids);
    // Drops store files whose owner no longer links to them, now. A store
    // file younger than an hour, or whose owner cannot be reached, stays. The
    // store also runs this by itself on an idle thread, once a day at most.
    static void SweepOrphans();

    // The overflow store's folder (not created).
    static std::string StoreFolder();
    // The size above which values never go inline.
    static constexpr size_t kMaxInlineValue = 65536;
};

} // namespace BPrivate

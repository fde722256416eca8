// References to entries (entry_ref) and to nodes (node_ref).
//
// Linux cannot open a file by (device, directory inode), so besides the
// platform fields an entry_ref carries the path of its parent folder, shared
// between copies. Refs compare by the platform fields only. Device numbers are
// small non-negative ids, one per mounted st_dev, handed out in order of first
// use and stable for the run; negative numbers are left to virtual volumes,
// whose refs have no parent path and never reach the file system.
//
// The full path of a ref is its parent path joined with its name; a ref made
// from its fields alone (a node-monitor message, a flattened message) finds its
// parent path in a process-wide table of folder paths that every ref and
// folder lookup of the storage kit fills. The root folder "/" is the entry "."
// in itself.
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <memory>
#include <string>

struct node_ref {
    node_ref();
    node_ref(device_t device, node_t node);

    bool operator==(const node_ref& other) const;
    bool operator!=(const node_ref& other) const;
    bool operator<(const node_ref& other) const;

    device_t device;
    node_t node;
};

struct entry_ref {
    entry_ref();
    entry_ref(device_t device, node_t directory, const char* name);
    entry_ref(const entry_ref& other);
    entry_ref(entry_ref&& other) noexcept;
    ~entry_ref();

    entry_ref& operator=(const entry_ref& other);
    entry_ref& operator=(entry_ref&& other) noexcept;

    // Copies the name; NULL clears it. B_BAD_VALUE for a name that is not a
    // leaf name ("." is taken: the root's own name), B_NO_MEMORY when the
    // copy fails.
    status_t set_name(const char* name);

    bool operator==(const entry_ref& other) const;
    bool operator!=(const entry_ref& other) const;

    // The parent folder's path, or NULL when the ref does not carry one.
    const char* parent_path() const;
    void set_parent_path(const char* path);
    void set_parent_path(std::shared_ptr<const std::string> path);
    const std::shared_ptr<const std::string>& shared_parent_path() const { return fParentPath; }

    device_t device;
    node_t directory;
    char* name;

private:
    std::shared_ptr<const std::string> fParentPath;
};

namespace BPrivate {

// The platform device number of a Linux st_dev, handed out on first use.
device_t device_for_st_dev(uint64 stDev);
// The Linux st_dev of a platform device number; false for an unknown number.
bool st_dev_for_device(device_t device, uint64* stDev);

// Remembers where a folder lives, for refs and node_refs made from fields alone.
void remember_folder_path(const node_ref& folder, const std::string& path);
// The path of a folder: from the table, checked against the file system (the
// path must still name that node). False when unknown or stale.
bool folder_path(const node_ref& folder, std::string* path);

// The full path of a ref, from its parent path or the folder table.
// B_ENTRY_NOT_FOUND when the parent folder is unknown, B_BAD_VALUE for a ref
// without a name or on a virtual (negative) device.
status_t path_for_ref(const entry_ref& ref, std::string* path);

// A ref for the entry `name` of the folder at `parentPath` (which must exist;
// the entry need not). Fills device, directory, name and the parent path, and
// remembers the folder. The name must be a leaf name, or "." for the folder
// itself when it is the root "/".
status_t ref_for_parent_path(const char* parentPath, const char* name, entry_ref* ref);

// True for a usable leaf name: not empty, not "." or "..", no '/', and at most
// 255 bytes. Every call that takes a leaf name refuses others with B_BAD_VALUE.
bool is_valid_leaf_name(const char* name);

} // namespace BPrivate

template <> struct std::hash<node_ref> { size_t operator()(const node_ref& ref) const noexcept; };
template <> struct std::hash<entry_ref> { size_t operator()(const entry_ref& ref) const noexcept; };

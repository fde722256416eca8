// Limits, open modes and node flavors of the storage kit.
//
// The open modes are our own bit values; BFile translates them to open(2)
// flags, so they never need to match O_* numerically.
#pragma once

#include <Errors.h>
#include <SupportDefs.h>

#include <climits>

constexpr int32 B_DEV_NAME_LENGTH = 128;
constexpr int32 B_FILE_NAME_LENGTH = 256;
constexpr int32 B_PATH_NAME_LENGTH = PATH_MAX;
constexpr int32 B_ATTR_NAME_LENGTH = 256;
constexpr int32 B_MIME_TYPE_LENGTH = 240;
constexpr int32 B_MAX_SYMLINKS = 16;

// Open modes of BFile (one access mode, then any of the flags).
enum : uint32 {
    B_READ_ONLY = 0x0000,
    B_WRITE_ONLY = 0x0001,
    B_READ_WRITE = 0x0002,
    B_ACCESS_MODE_MASK = 0x0003,

    B_FAIL_IF_EXISTS = 0x0100, // with B_CREATE_FILE: refuse an existing file
    B_CREATE_FILE = 0x0200,
    B_ERASE_FILE = 0x0400,  // truncate on open
    B_OPEN_AT_END = 0x0800, // every write appends
};

// Node flavors, for BDirectory::Contains and the like.
enum node_flavor : int32 {
    B_FILE_NODE = 0x01,
    B_SYMLINK_NODE = 0x02,
    B_DIRECTORY_NODE = 0x04,
    B_ANY_NODE = 0x07,
};

// Attribute information and the descriptor-based attribute calls.
//
// The calls work on an open descriptor with the same value format as BNode
// (a typed header, large values in the overflow store).
#pragma once

#include <SupportDefs.h>

#include <sys/types.h>

struct attr_info {
    uint32 type;
    off_t size;
};

// Each answers like the matching BNode call (bytes moved or a negative status).
ssize_t fs_read_attr(int fd, const char* attribute, uint32 type, off_t pos, void* buffer,
                     size_t readBytes);
ssize_t fs_write_attr(int fd, const char* attribute, uint32 type, off_t pos, const void* buffer,
                      size_t writeBytes);
status_t fs_remove_attr(int fd, const char* attribute);
status_t fs_stat_attr(int fd, const char* attribute, attr_info* attrInfo);

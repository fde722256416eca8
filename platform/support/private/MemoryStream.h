// What BMemoryIO and BMallocIO share: reading from a block of memory and
// moving a position within a stream of known length.
#pragma once

#include <SupportDefs.h>

#include <sys/types.h>

namespace BPrivate {

class MemoryStream {
public:
    // Copies what data (length bytes) holds at position: the count copied,
    // 0 at or past the end, B_BAD_VALUE for a bad buffer or position.
    static ssize_t ReadAt(const char* data, size_t length, off_t position, void* buffer,
                          size_t size);
    // Moves *position as lseek would (SEEK_SET, SEEK_CUR, SEEK_END): the new
    // position, or B_BAD_VALUE (a bad mode, before the start, or overflow).
    static off_t Seek(off_t* position, size_t length, off_t offset, uint32 seekMode);
};

} // namespace BPrivate

// What BMemoryIO and BMallocIO share.

#include "MemoryStream.h"

#include <Errors.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace BPrivate {

ssize_t MemoryStream::ReadAt(const char* data, size_t length, off_t position, void* buffer,
                             size_t size) {
    if (buffer == nullptr || position < 0)
        return B_BAD_VALUE;
    // Reading at or past the end is end of file, not an error.
    if (static_cast<size_t>(position) >= length)
        return 0;
    // Length 10, position 8 and size 5 give 2 bytes.
    const size_t count = std::min(size, length - static_cast<size_t>(position));
    std::memcpy(buffer, data + position, count);
    return static_cast<ssize_t>(count);
}

// A position past length is accepted, and ReadAt then returns 0 there. A rejected seek leaves
// *position as it was.
off_t MemoryStream::Seek(off_t* position, size_t length, off_t offset, uint32 seekMode) {
    off_t base;
    switch (seekMode) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = *position;
        break;
    case SEEK_END:
        base = static_cast<off_t>(length);
        break;
    default:
        return B_BAD_VALUE;
    }
    // The upper bound is tested by subtraction because adding first could overflow a signed off_t.
    // Base 4 with offset -5 is refused, as 5 > 4.
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > INT64_MAX - base))
        return B_BAD_VALUE;
    *position = base + offset;
    return *position;
}

} // namespace BPrivate

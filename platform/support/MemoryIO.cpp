/*
 * Presents a caller's memory block as a seekable stream that can't grow past that block.
 * fBufferSize is the fixed capacity, and fLength is how much of it counts as content. Reads and
 * seeks go through MemoryStream, while WriteAt and SetSize check the read-only flag first and then
 * adjust fLength.
 */
#include <DataIO.h>

#include <Errors.h>

#include "MemoryStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

BMemoryIO::BMemoryIO(void* buffer, size_t length)
    : fReadOnly(false), fBuffer(static_cast<char*>(buffer)), fLength(buffer ? length : 0),
      fBufferSize(buffer ? length : 0) {}

// The const_cast is acceptable because fReadOnly makes WriteAt and SetSize refuse before they
// touch a byte.
BMemoryIO::BMemoryIO(const void* buffer, size_t length)
    : fReadOnly(true), fBuffer(const_cast<char*>(static_cast<const char*>(buffer))),
      fLength(buffer ? length : 0), fBufferSize(buffer ? length : 0) {}

BMemoryIO::~BMemoryIO() = default;

ssize_t BMemoryIO::ReadAt(off_t position, void* buffer, size_t size) {
    return BPrivate::MemoryStream::ReadAt(fBuffer, fLength, position, buffer, size);
}

ssize_t BMemoryIO::WriteAt(off_t position, const void* buffer, size_t size) {
    if (fReadOnly)
        return B_NOT_ALLOWED;
    if (buffer == nullptr || position < 0)
        return B_BAD_VALUE;
    if (static_cast<size_t>(position) >= fBufferSize)
        return size == 0 ? 0 : B_DEVICE_FULL;
    // In a 10-byte buffer, 5 bytes written at position 8 are cut to 2.
    const size_t count = std::min(size, fBufferSize - static_cast<size_t>(position));
    std::memmove(fBuffer + position, buffer, count);
    fLength = std::max(fLength, static_cast<size_t>(position) + count);
    return static_cast<ssize_t>(count);
}

off_t BMemoryIO::Seek(off_t position, uint32 seekMode) {
    return BPrivate::MemoryStream::Seek(&fPosition, fLength, position, seekMode);
}

status_t BMemoryIO::SetSize(off_t size) {
    if (fReadOnly)
        return B_NOT_ALLOWED;
    if (size < 0 || static_cast<size_t>(size) > fBufferSize)
        return B_BAD_VALUE;
    // Zeroes the newly exposed tail, so growing after a shrink doesn't bring old bytes back.
    if (static_cast<size_t>(size) > fLength)
        std::memset(fBuffer + fLength, 0, static_cast<size_t>(size) - fLength);
    fLength = static_cast<size_t>(size);
    return B_OK;
}

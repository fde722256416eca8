/*
 * Implements a seekable stream over a malloc buffer that grows on demand. fLength is the number of
 * content bytes and fMallocSize the space allocated, which may be larger. Writes and size changes
 * call Reserve before touching the buffer, while reads and seeks are handed to MemoryStream with
 * the current length.
 */
#include <DataIO.h>

#include <Errors.h>

#include "MemoryStream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

BMallocIO::BMallocIO() = default;

BMallocIO::~BMallocIO() {
    std::free(fData);
}

status_t BMallocIO::Reserve(size_t size) {
    if (size <= fMallocSize)
        return B_OK;
    // Round up to whole blocks; double while large so appends stay linear.
    size_t capacity = std::max(size, fMallocSize + fMallocSize / 2);
    if (capacity > SIZE_MAX - fBlockSize)
        return B_NO_MEMORY;
    // With 1000 bytes allocated and blocks of 256, a request for 1001 becomes 1500 by the growth
    // by half, then 1536, which is six blocks.
    capacity = (capacity + fBlockSize - 1) / fBlockSize * fBlockSize;
    void* grown = std::realloc(fData, capacity);
    if (grown == nullptr)
        return B_NO_MEMORY;
    fData = static_cast<char*>(grown);
    fMallocSize = capacity;
    return B_OK;
}

ssize_t BMallocIO::ReadAt(off_t position, void* buffer, size_t size) {
    return BPrivate::MemoryStream::ReadAt(fData, fLength, position, buffer, size);
}

ssize_t BMallocIO::WriteAt(off_t position, const void* buffer, size_t size) {
    if (buffer == nullptr || position < 0)
        return B_BAD_VALUE;
    if (size == 0)
        return 0;
    if (size > static_cast<size_t>(SSIZE_MAX) || static_cast<uint64>(position) > SIZE_MAX - size)
        return B_BAD_VALUE;
    const size_t end = static_cast<size_t>(position) + size;
    const status_t status = Reserve(end);
    if (status != B_OK)
        return status;
    // A write past the end leaves a hole of zero bytes.
    if (static_cast<size_t>(position) > fLength)
        std::memset(fData + fLength, 0, static_cast<size_t>(position) - fLength);
    // With 3 bytes of content, writing 2 at position 5 zeroes bytes 3 and 4 and makes the length
    // 7. fPosition is not moved.
    std::memcpy(fData + position, buffer, size);
    fLength = std::max(fLength, end);
    return static_cast<ssize_t>(size);
}

off_t BMallocIO::Seek(off_t position, uint32 seekMode) {
    return BPrivate::MemoryStream::Seek(&fPosition, fLength, position, seekMode);
}

status_t BMallocIO::SetSize(off_t size) {
    if (size < 0)
        return B_BAD_VALUE;
    if (size == 0) {
        std::free(fData);
        fData = nullptr;
        fMallocSize = 0;
        fLength = 0;
        return B_OK;
    }
    const status_t status = Reserve(static_cast<size_t>(size));
    if (status != B_OK)
        return status;
    if (static_cast<size_t>(size) > fLength)
        std::memset(fData + fLength, 0, static_cast<size_t>(size) - fLength);
    // Shrinking keeps the allocation. Growing again zeroes from the shorter length, so the cut
    // bytes do not reappear.
    fLength = static_cast<size_t>(size);
    return B_OK;
}

void BMallocIO::SetBlockSize(size_t blockSize) {
    // Reserve divides by the block size, so zero becomes 1.
    fBlockSize = blockSize > 0 ? blockSize : 1;
}

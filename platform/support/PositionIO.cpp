/*
 * Builds stream-style Read and Write out of the positioned ReadAt and WriteAt plus Position and
 * Seek. The exact variants hand positioned calls to transfer_exactly and don't seek themselves.
 * SetSize refuses by default, so a resizable stream has to override it.
 */
#include <DataIO.h>

#include <Errors.h>

#include "ExactTransfer.h"

#include <cstdio>

BPositionIO::~BPositionIO() = default;

ssize_t BPositionIO::Read(void* buffer, size_t size) {
    const off_t position = Position();
    const ssize_t result = ReadAt(position, buffer, size);
    // Advances by the bytes really transferred: a short read of 3 at position 10 leaves 13, while
    // 0 or an error moves nothing.
    if (result > 0)
        Seek(position + result, SEEK_SET);
    return result;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size) {
    const off_t position = Position();
    const ssize_t result = WriteAt(position, buffer, size);
    if (result > 0)
        Seek(position + result, SEEK_SET);
    return result;
}

status_t BPositionIO::SetSize(off_t) {
    return B_NOT_SUPPORTED;
}

status_t BPositionIO::GetSize(off_t* size) const {
    if (size == nullptr)
        return B_BAD_VALUE;
    // Seeking is not const, but the position is put back.
    auto* self = const_cast<BPositionIO*>(this);
    const off_t position = Position();
    const off_t end = self->Seek(0, SEEK_END);
    // The negative offset is itself the error code, and *size stays untouched.
    if (end < 0)
        return static_cast<status_t>(end);
    self->Seek(position, SEEK_SET);
    *size = end;
    return B_OK;
}

status_t BPositionIO::ReadAtExactly(off_t position, void* buffer, size_t size, size_t* bytesRead) {
    // done is the count already read: with position 10, size 100 and done 40, this asks for 60
    // bytes at 50.
    return BPrivate::transfer_exactly(size, bytesRead, [&](size_t done) {
        return ReadAt(position + static_cast<off_t>(done), static_cast<char*>(buffer) + done,
                      size - done);
    });
}

status_t BPositionIO::WriteAtExactly(off_t position, const void* buffer, size_t size,
                                     size_t* bytesWritten) {
    return BPrivate::transfer_exactly(size, bytesWritten, [&](size_t done) {
        return WriteAt(position + static_cast<off_t>(done), static_cast<const char*>(buffer) + done,
                       size - done);
    });
}

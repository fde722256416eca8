/*
 * Supplies the fallback behaviour of a byte stream: reading and writing are refused, while
 * flushing succeeds with nothing to do. The exact variants give transfer_exactly a callback that
 * asks Read or Write for the bytes still outstanding, starting after those done.
 */
#include <DataIO.h>

#include <Errors.h>

#include "ExactTransfer.h"

BDataIO::~BDataIO() = default;

ssize_t BDataIO::Read(void*, size_t) {
    return B_NOT_SUPPORTED;
}

ssize_t BDataIO::Write(const void*, size_t) {
    return B_NOT_SUPPORTED;
}

status_t BDataIO::Flush() {
    return B_OK;
}

status_t BDataIO::ReadExactly(void* buffer, size_t size, size_t* bytesRead) {
    return BPrivate::transfer_exactly(size, bytesRead, [&](size_t done) {
        return Read(static_cast<char*>(buffer) + done, size - done);
    });
}

status_t BDataIO::WriteExactly(const void* buffer, size_t size, size_t* bytesWritten) {
    return BPrivate::transfer_exactly(size, bytesWritten, [&](size_t done) {
        return Write(static_cast<const char*>(buffer) + done, size - done);
    });
}

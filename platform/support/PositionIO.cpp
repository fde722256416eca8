#include <DataIO.h>

#include <Errors.h>

#include <cstdio>

BPositionIO::~BPositionIO() = default;

ssize_t BPositionIO::Read(void* buffer, size_t size) {
    const off_t position = Position();
    const ssize_t result = ReadAt(position, buffer, size);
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
    if (end < 0)
        return static_cast<status_t>(end);
    self->Seek(position, SEEK_SET);
    *size = end;
    return B_OK;
}

status_t BPositionIO::ReadAtExactly(off_t position, void* buffer, size_t size, size_t* bytesRead) {
    size_t done = 0;
    status_t status = B_OK;
    while (done < size) {
        const ssize_t result = ReadAt(position + static_cast<off_t>(done),
                                      static_cast<char*>(buffer) + done, size - done);
        if (result <= 0) {
            status = result < 0 ? static_cast<status_t>(result) : B_IO_ERROR;
            break;
        }
        done += static_cast<size_t>(result);
    }
    if (bytesRead != nullptr)
        *bytesRead = done;
    return status;
}

status_t BPositionIO::WriteAtExactly(off_t position, const void* buffer, size_t size,
                                     size_t* bytesWritten) {
    size_t done = 0;
    status_t status = B_OK;
    while (done < size) {
        const ssize_t result = WriteAt(position + static_cast<off_t>(done),
                                       static_cast<const char*>(buffer) + done, size - done);
        if (result <= 0) {
            status = result < 0 ? static_cast<status_t>(result) : B_IO_ERROR;
            break;
        }
        done += static_cast<size_t>(result);
    }
    if (bytesWritten != nullptr)
        *bytesWritten = done;
    return status;
}

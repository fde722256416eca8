/*
 * Copies up to length bytes between two open files inside the kernel and returns the count, which
 * may be short, or 0 at the end of the source, so a caller has to loop.
 */
#include <private/storage/FileCopy.h>

#include <Errors.h>
#include <File.h>

#include <cerrno>
#include <unistd.h>

namespace BPrivate {

ssize_t copy_file_data(BFile* source, BFile* target, size_t length) {
    if (source == nullptr || target == nullptr)
        return B_BAD_VALUE;
    if (source->InitCheck() != B_OK || target->InitCheck() != B_OK)
        return B_NO_INIT;
    for (;;) {
        // Null offsets make the call use and advance both files' own positions.
        const ssize_t copied = ::copy_file_range(source->Descriptor(), nullptr,
                                                 target->Descriptor(), nullptr, length, 0);
        if (copied >= 0)
            return copied;
        switch (errno) {
        case EINTR:
            continue;
        // Kernels or file systems that cannot copy between these two files.
        case EXDEV:
        case ENOSYS:
        case EOPNOTSUPP:
        case EINVAL:
        case EBADF:
            return B_NOT_SUPPORTED;
        default:
            return status_from_errno(errno);
        }
    }
}

} // namespace BPrivate

/*
 * Reads a whole regular file of limited size into a string and writes a buffer out in full,
 * repeating calls that a signal interrupts and reporting errors as status_t.
 */
#include "SmallFile.h"

#include <Errors.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BPrivate {

status_t read_small_file(const std::string& path, size_t limit, std::string* contents,
                         struct stat* info) {
    // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the S_ISREG test then
    // rejects it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? B_ENTRY_NOT_FOUND : status_from_errno(errno);
    struct stat st;
    status_t status = B_OK;
    if (fstat(fd, &st) != 0)
        status = status_from_errno(errno);
    else if (!S_ISREG(st.st_mode) || st.st_size < 0 || static_cast<uint64>(st.st_size) > limit)
        status = B_BAD_DATA;
    std::string data;
    if (status == B_OK)
        data.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // The size from fstat is binding: a file that shrinks meanwhile hits end of file early and
    // gives B_BAD_DATA, and bytes appended later are not read.
    while (status == B_OK && got < data.size()) {
        const ssize_t n = read(fd, data.data() + got, data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            status = n < 0 ? status_from_errno(errno) : B_BAD_DATA;
        else
            got += static_cast<size_t>(n);
    }
    close(fd);
    if (status == B_OK)
        *contents = std::move(data);
    if (status == B_OK && info != nullptr)
        *info = st;
    return status;
}

status_t write_fully(int fd, const void* data, size_t length) {
    const uint8* bytes = static_cast<const uint8*>(data);
    size_t done = 0;
    while (done < length) {
        const ssize_t wrote = write(fd, bytes + done, length - done);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return status_from_errno(errno);
        }
        // write may take only part of the data, so the next round continues after it.
        done += static_cast<size_t>(wrote);
    }
    return B_OK;
}

} // namespace BPrivate

// BFile: a regular file opened for reading and/or writing.

#include <File.h>

#include "TargetPath.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The access mode is one value under the mask, not a set of bits, so it goes through a switch and
// an unknown value is refused. The other flags are added on top: B_WRITE_ONLY | B_CREATE_FILE
// gives O_WRONLY | O_CREAT | O_CLOEXEC.
status_t open_flags(uint32 openMode, int* flags) {
    switch (openMode & B_ACCESS_MODE_MASK) {
    case B_READ_ONLY:
        *flags = O_RDONLY;
        break;
    case B_WRITE_ONLY:
        *flags = O_WRONLY;
        break;
    case B_READ_WRITE:
        *flags = O_RDWR;
        break;
    default:
        return B_BAD_VALUE;
    }
    if ((openMode & B_CREATE_FILE) != 0)
        *flags |= O_CREAT;
    // Failing on an existing file only means something when creating.
    if ((openMode & B_FAIL_IF_EXISTS) != 0)
        *flags |= O_CREAT | O_EXCL;
    if ((openMode & B_ERASE_FILE) != 0)
        *flags |= O_TRUNC;
    // O_APPEND makes the kernel go to the end before each write, not just once at the open.
    if ((openMode & B_OPEN_AT_END) != 0)
        *flags |= O_APPEND;
    *flags |= O_CLOEXEC;
    return B_OK;
}

} // namespace

BFile::BFile() = default;

BFile::BFile(const entry_ref* ref, uint32 openMode) {
    SetTo(ref, openMode);
}

BFile::BFile(const BEntry* entry, uint32 openMode) {
    SetTo(entry, openMode);
}

BFile::BFile(const char* path, uint32 openMode) {
    SetTo(path, openMode);
}

BFile::BFile(const BDirectory* dir, const char* path, uint32 openMode) {
    SetTo(dir, path, openMode);
}

// The mode is kept beside the node, so the copy has to carry both, or IsReadable and IsWritable
// would judge by the wrong mode.
BFile::BFile(const BFile& file) : BNode(file), BPositionIO(), fMode(file.fMode) {}

BFile::~BFile() = default;

BFile& BFile::operator=(const BFile& file) {
    if (this != &file) {
        BNode::operator=(file);
        fMode = file.fMode;
    }
    return *this;
}

// Unset drops the former file before the ref is looked at, so a failure leaves the object without
// one and with the reason as its status. The other overloads do the same.
status_t BFile::SetTo(const entry_ref* ref, uint32 openMode) {
    Unset();
    std::string path;
    if (const status_t status = BPrivate::target_path(ref, &path); status != B_OK)
        return SetInitStatus(status);
    return OpenFile(path, openMode);
}

status_t BFile::SetTo(const BEntry* entry, uint32 openMode) {
    Unset();
    std::string path;
    if (const status_t status = BPrivate::target_path(entry, &path); status != B_OK)
        return SetInitStatus(status);
    return OpenFile(path, openMode);
}

status_t BFile::SetTo(const char* path, uint32 openMode) {
    Unset();
    std::string absolute;
    if (const status_t status = BPrivate::target_path(path, &absolute); status != B_OK)
        return SetInitStatus(status);
    return OpenFile(absolute, openMode);
}

status_t BFile::SetTo(const BDirectory* dir, const char* path, uint32 openMode) {
    Unset();
    std::string absolute;
    if (const status_t status = BPrivate::target_path(dir, path, &absolute); status != B_OK)
        return SetInitStatus(status);
    return OpenFile(absolute, openMode);
}

void BFile::Unset() {
    BNode::Unset();
    fMode = 0;
}

// The SetTo overloads end here once they have a path. A created file gets 0666 less the umask, so
// 0644 under 022. fMode is set only after the descriptor was adopted; until then it keeps the 0
// from Unset.
status_t BFile::OpenFile(const std::string& absolutePath, uint32 openMode) {
    int flags = 0;
    status_t status = open_flags(openMode, &flags);
    if (status != B_OK)
        return SetInitStatus(status);
    // O_NONBLOCK keeps a FIFO from blocking the open; it is cleared below.
    const int fd = open(absolutePath.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0)
        return SetInitStatus(status_from_errno(errno));
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // Taken before close, which may overwrite errno.
        status = status_from_errno(errno);
        close(fd);
        return SetInitStatus(status);
    }
    // The kernel lets a folder be opened read-only, so the open alone does not keep folders out.
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        return SetInitStatus(B_IS_A_DIRECTORY);
    }
    // Reading the flags first keeps O_APPEND, which F_SETFL would otherwise clear along with
    // O_NONBLOCK.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The descriptor is handed over here; this method does not close it afterwards, even if the
    // call fails.
    status = AdoptDescriptor(fd, absolutePath, false);
    if (status == B_OK)
        fMode = openMode;
    return status;
}

// This and IsWritable each exclude only the opposite mode, so B_READ_WRITE passes both. InitCheck
// comes first because the mode means nothing without an open file.
bool BFile::IsReadable() const {
    return InitCheck() == B_OK && (fMode & B_ACCESS_MODE_MASK) != B_WRITE_ONLY;
}

bool BFile::IsWritable() const {
    return InitCheck() == B_OK && (fMode & B_ACCESS_MODE_MASK) != B_READ_ONLY;
}

// Only an interrupting signal leads to another try. A short count is returned as it is: asking for
// 4096 bytes with 100 left in a regular file gives 100, and the next call gives 0.
ssize_t BFile::Read(void* buffer, size_t size) {
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!IsReadable())
        return B_NOT_ALLOWED;
    while (true) {
        const ssize_t result = read(Descriptor(), buffer, size);
        if (result >= 0)
            return result;
        if (errno != EINTR)
            return status_from_errno(errno);
    }
}

// May write less than size, for instance when the disk fills up; the caller has to go on with the
// rest.
ssize_t BFile::Write(const void* buffer, size_t size) {
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!IsWritable())
        return B_NOT_ALLOWED;
    while (true) {
        const ssize_t result = write(Descriptor(), buffer, size);
        if (result >= 0)
            return result;
        if (errno != EINTR)
            return status_from_errno(errno);
    }
}

// pread leaves the file position alone, so this can be mixed with Read and Seek.
ssize_t BFile::ReadAt(off_t position, void* buffer, size_t size) {
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!IsReadable())
        return B_NOT_ALLOWED;
    if (position < 0)
        return B_BAD_VALUE;
    while (true) {
        const ssize_t result = pread(Descriptor(), buffer, size, position);
        if (result >= 0)
            return result;
        if (errno != EINTR)
            return status_from_errno(errno);
    }
}

ssize_t BFile::WriteAt(off_t position, const void* buffer, size_t size) {
    if (InitCheck() != B_OK)
        return InitCheck();
    if (!IsWritable())
        return B_NOT_ALLOWED;
    if (position < 0)
        return B_BAD_VALUE;
    while (true) {
        const ssize_t result = pwrite(Descriptor(), buffer, size, position);
        if (result >= 0)
            return result;
        if (errno != EINTR)
            return status_from_errno(errno);
    }
}

// A position past the end is allowed and does not change the size; in a regular file, a later
// write there leaves a gap that reads as zeros.
off_t BFile::Seek(off_t position, uint32 seekMode) {
    if (InitCheck() != B_OK)
        return InitCheck();
    if (seekMode != SEEK_SET && seekMode != SEEK_CUR && seekMode != SEEK_END)
        return B_BAD_VALUE;
    const off_t result = lseek(Descriptor(), position, static_cast<int>(seekMode));
    return result >= 0 ? result : status_from_errno(errno);
}

off_t BFile::Position() const {
    if (InitCheck() != B_OK)
        return InitCheck();
    // A move by 0 from the current position changes nothing and reports where it is.
    const off_t result = lseek(Descriptor(), 0, SEEK_CUR);
    return result >= 0 ? result : status_from_errno(errno);
}

// Growing adds zeros and shrinking drops the tail. The position stays either way, so after a cut
// from 100 to 10 bytes it may lie beyond the end.
status_t BFile::SetSize(off_t size) {
    if (InitCheck() != B_OK)
        return InitCheck();
    if (size < 0)
        return B_BAD_VALUE;
    if (!IsWritable())
        return B_NOT_ALLOWED;
    return ftruncate(Descriptor(), size) == 0 ? B_OK : status_from_errno(errno);
}

status_t BFile::GetSize(off_t* size) const {
    return BNode::GetSize(size);
}

// Mapping between errno values and status codes, and texts for both.

#include <Errors.h>

#include <cerrno>
#include <cstring>

namespace {

// Translates errno values to status codes and back, and gives texts for status codes, by scanning
// constant tables from the top. The tables are the only shared state and are never written, so the
// three functions need no lock and can be called in any order. An errno without a row is carried
// as an offset from B_POSIX_ERROR_BASE, which errno_from_status and strerror_status undo by
// subtraction. The translation loses detail where rows share a code or an errno: EPERM becomes
// B_PERMISSION_DENIED, which turns back into EACCES.
struct ErrnoMapping {
    int error;
    status_t status;
};

// Where several errno values share a code, the first row is the one
// errno_from_status answers.
constexpr ErrnoMapping kMappings[] = {
    {ENOMEM, B_NO_MEMORY},
    {EIO, B_IO_ERROR},
    {EACCES, B_PERMISSION_DENIED},
    {EPERM, B_PERMISSION_DENIED},
    {EINVAL, B_BAD_VALUE},
    {ETIMEDOUT, B_TIMED_OUT},
    {EINTR, B_INTERRUPTED},
    {EAGAIN, B_WOULD_BLOCK},
    {EWOULDBLOCK, B_WOULD_BLOCK},
    {ECANCELED, B_CANCELED},
    {EBUSY, B_BUSY},
    {ENOENT, B_ENTRY_NOT_FOUND},
    {ENODATA, B_ENTRY_NOT_FOUND},
    {EEXIST, B_FILE_EXISTS},
    {ENAMETOOLONG, B_NAME_TOO_LONG},
    {ENOTDIR, B_NOT_A_DIRECTORY},
    {ENOTEMPTY, B_DIRECTORY_NOT_EMPTY},
    {ENOSPC, B_DEVICE_FULL},
    {EROFS, B_READ_ONLY_DEVICE},
    {EISDIR, B_IS_A_DIRECTORY},
    {EMFILE, B_NO_MORE_FDS},
    {ENFILE, B_NO_MORE_FDS},
    {EXDEV, B_CROSS_DEVICE_LINK},
    {ELOOP, B_LINK_LIMIT},
    {EPIPE, B_BUSTED_PIPE},
    {ENOTSUP, B_NOT_SUPPORTED},
    {EOPNOTSUPP, B_NOT_SUPPORTED},
};

// Codes without an errno row of their own that still have a close errno.
constexpr ErrnoMapping kExtraInverse[] = {
    {ENOENT, B_FILE_NOT_FOUND},
    {ENOENT, B_NAME_NOT_FOUND},
    {EBADF, B_FILE_ERROR},
    {ENOTSUP, B_UNSUPPORTED},
    {EPERM, B_NOT_ALLOWED},
    {EINVAL, B_BAD_INDEX},
    {EINVAL, B_BAD_TYPE},
    {EINVAL, B_BAD_DATA},
    {EINVAL, B_MISMATCHED_VALUES},
    {EEXIST, B_NAME_IN_USE},
    {EIO, B_ERROR},
};

struct StatusText {
    status_t status;
    // Must point to text that lives as long as the program, since strerror_status hands this
    // pointer straight to its caller.
    const char* text;
};

// Separate from the errno tables: a code added there needs its own row here, or strerror_status
// falls through to "Unknown error".
constexpr StatusText kTexts[] = {
    {B_OK, "No error"},
    {B_ERROR, "General error"},
    {B_NO_MEMORY, "Out of memory"},
    {B_IO_ERROR, "I/O error"},
    {B_PERMISSION_DENIED, "Permission denied"},
    {B_BAD_INDEX, "Index not in range"},
    {B_BAD_TYPE, "Bad argument type"},
    {B_BAD_VALUE, "Invalid argument"},
    {B_MISMATCHED_VALUES, "Mismatched values"},
    {B_NAME_NOT_FOUND, "Name not found"},
    {B_NAME_IN_USE, "Name in use"},
    {B_TIMED_OUT, "Operation timed out"},
    {B_INTERRUPTED, "Interrupted"},
    {B_WOULD_BLOCK, "Operation would block"},
    {B_CANCELED, "Operation canceled"},
    {B_NO_INIT, "Not initialized"},
    {B_BUSY, "Device or resource busy"},
    {B_NOT_ALLOWED, "Operation not allowed"},
    {B_BAD_DATA, "Bad data"},
    {B_DONT_DO_THAT, "Operation not permitted here"},
    {B_NOT_SUPPORTED, "Not supported"},
    {B_BAD_SEM_ID, "Bad semaphore ID"},
    {B_NO_MORE_SEMS, "No more semaphores"},
    {B_BAD_THREAD_ID, "Bad thread ID"},
    {B_NO_MORE_THREADS, "No more threads"},
    {B_BAD_THREAD_STATE, "Thread is inappropriate state"},
    {B_BAD_TEAM_ID, "Operation on invalid team"},
    {B_NO_MORE_TEAMS, "No more teams"},
    {B_BAD_PORT_ID, "Bad port ID"},
    {B_NO_MORE_PORTS, "No more ports available"},
    {B_BAD_IMAGE_ID, "Bad image ID"},
    {B_BAD_ADDRESS, "Bad address"},
    {B_NOT_AN_EXECUTABLE, "Not an executable"},
    {B_MISSING_LIBRARY, "Missing library"},
    {B_MISSING_SYMBOL, "Symbol not found"},
    {B_BAD_REPLY, "Bad reply"},
    {B_DUPLICATE_REPLY, "Duplicate reply"},
    {B_MESSAGE_TO_SELF, "Can't send message to self"},
    {B_BAD_HANDLER, "Bad handler"},
    {B_ALREADY_RUNNING, "Already running"},
    {B_LAUNCH_FAILED, "Launch failed"},
    {B_AMBIGUOUS_APP_LAUNCH, "Ambiguous application launch"},
    {B_UNKNOWN_MIME_TYPE, "Unknown MIME type"},
    {B_BAD_SCRIPT_SYNTAX, "Bad script syntax"},
    {B_LAUNCH_FAILED_NO_RESOLVE_LINK, "Could not resolve a link"},
    {B_LAUNCH_FAILED_EXECUTABLE, "File is mistakenly marked as executable"},
    {B_LAUNCH_FAILED_APP_NOT_FOUND, "Application could not be found"},
    {B_LAUNCH_FAILED_APP_IN_TRASH, "The application is in the trash"},
    {B_LAUNCH_FAILED_NO_PREFERRED_APP, "There is no preferred application for this type"},
    {B_LAUNCH_FAILED_FILES_APP_NOT_FOUND, "The file's application could not be found"},
    {B_BAD_MIME_SNIFFER_RULE, "Bad sniffer rule"},
    {B_NOT_A_MESSAGE, "Data is not a message"},
    {B_FILE_ERROR, "Bad file descriptor"},
    {B_FILE_NOT_FOUND, "No such file"},
    {B_FILE_EXISTS, "File or directory already exists"},
    {B_ENTRY_NOT_FOUND, "No such file or directory"},
    {B_NAME_TOO_LONG, "File or directory name too long"},
    {B_NOT_A_DIRECTORY, "Not a directory"},
    {B_DIRECTORY_NOT_EMPTY, "Directory not empty"},
    {B_DEVICE_FULL, "No space left on device"},
    {B_READ_ONLY_DEVICE, "Read-only file system"},
    {B_IS_A_DIRECTORY, "Is a directory"},
    {B_NO_MORE_FDS, "Too many open files"},
    {B_CROSS_DEVICE_LINK, "Cross-device link"},
    {B_LINK_LIMIT, "Too many symbolic links"},
    {B_BUSTED_PIPE, "Broken pipe"},
    {B_UNSUPPORTED, "Operation not supported"},
    {B_PARTITION_TOO_SMALL, "Partition too small"},
    {B_NO_TRANSLATOR, "No translator found"},
    {B_ILLEGAL_DATA, "Illegal data"},
};

// errno values fit well below this; it bounds the B_FROM_POSIX_ERROR range.
constexpr int kMaxErrno = 0x1000;

} // namespace

// Works on the argument alone and neither reads nor sets the global errno.
status_t status_from_errno(int error) {
    if (error == 0)
        return B_OK;
    // Keeps the addition at the end inside the errno range: -1 would land just below
    // B_POSIX_ERROR_BASE, among the storage codes, and 0x1000 would be B_NET_ERROR_BASE itself.
    if (error < 0 || error >= kMaxErrno)
        return B_ERROR;
    for (const ErrnoMapping& mapping : kMappings) {
        if (mapping.error == error)
            return mapping.status;
    }
    // EBADF, 9 on Linux, has no row in kMappings, so it becomes B_POSIX_ERROR_BASE + 9 and not
    // B_FILE_ERROR.
    return B_FROM_POSIX_ERROR(error);
}

int errno_from_status(status_t status) {
    // B_OK is in neither table, so without this test success would come out as EIO.
    if (status == B_OK)
        return 0;
    for (const ErrnoMapping& mapping : kMappings) {
        if (mapping.status == status)
            return mapping.error;
    }
    // These rows work in this direction only: B_FILE_NOT_FOUND gives ENOENT, but status_from_errno
    // turns ENOENT into B_ENTRY_NOT_FOUND.
    for (const ErrnoMapping& mapping : kExtraInverse) {
        if (mapping.status == status)
            return mapping.error;
    }
    // Both ends are exclusive: the base itself would stand for errno 0, and base + 0x1000 starts
    // the network codes. Testing the range first also keeps the subtraction from overflowing for
    // positive status values.
    if (status > B_POSIX_ERROR_BASE && status < B_POSIX_ERROR_BASE + kMaxErrno)
        return status - B_POSIX_ERROR_BASE;
    // Reached by codes with no close errno, such as B_BAD_SEM_ID, and by any positive status.
    return EIO;
}

// Never returns null, and the caller must not free or change the text.
const char* strerror_status(status_t status) {
    for (const StatusText& entry : kTexts) {
        if (entry.status == status)
            return entry.text;
    }
    // Only codes without a row in kTexts get here, for example B_POSIX_ERROR_BASE + 9, which is
    // looked up as errno 9.
    if (status > B_POSIX_ERROR_BASE && status < B_POSIX_ERROR_BASE + kMaxErrno) {
        // strerrordesc_np answers static text, unlike strerror safe in threads.
        const char* text = strerrordesc_np(status - B_POSIX_ERROR_BASE);
        // The range is wider than the set of real errno values, and the library answers null for a
        // number it does not know.
        if (text != nullptr)
            return text;
    }
    return "Unknown error";
}

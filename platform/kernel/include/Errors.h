// Status codes of the platform layer and their mapping to and from errno.
//
// Every call answers a status_t: B_OK (0) on success, a negative code on
// failure. The codes below are grouped by kit; errno values that have a code
// of their own map to it, any other errno maps to B_POSIX_ERROR_BASE + errno.
// The system's own codes start at 0x80010000, above every range used here.
#pragma once

#include <SupportDefs.h>

#include <climits>

enum : int32 {
    B_GENERAL_ERROR_BASE = INT_MIN,
    B_OS_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x1000,
    B_APP_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x2000,
    B_INTERFACE_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x3000,
    B_TRANSLATION_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x4800,
    B_STORAGE_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x6000,
    B_POSIX_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x7000,
    B_NET_ERROR_BASE = B_GENERAL_ERROR_BASE + 0x8000,
};

enum : int32 {
    B_ERROR = -1,

    B_NO_MEMORY = B_GENERAL_ERROR_BASE + 0,
    B_IO_ERROR,
    B_PERMISSION_DENIED,
    B_BAD_INDEX,
    B_BAD_TYPE,
    B_BAD_VALUE,
    B_MISMATCHED_VALUES,
    B_NAME_NOT_FOUND,
    B_NAME_IN_USE,
    B_TIMED_OUT,
    B_INTERRUPTED,
    B_WOULD_BLOCK,
    B_CANCELED,
    B_NO_INIT,
    B_BUSY,
    B_NOT_ALLOWED,
    B_BAD_DATA,
    B_DONT_DO_THAT,
    B_NOT_SUPPORTED,

    B_BAD_SEM_ID = B_OS_ERROR_BASE + 0,
    B_NO_MORE_SEMS,
    B_BAD_THREAD_ID,
    B_NO_MORE_THREADS,
    B_BAD_THREAD_STATE,
    B_BAD_TEAM_ID,
    B_NO_MORE_TEAMS,
    B_BAD_PORT_ID,
    B_NO_MORE_PORTS,
    B_BAD_IMAGE_ID,
    B_BAD_ADDRESS,
    B_NOT_AN_EXECUTABLE,
    B_MISSING_LIBRARY,
    B_MISSING_SYMBOL,

    B_BAD_REPLY = B_APP_ERROR_BASE + 0,
    B_DUPLICATE_REPLY,
    B_MESSAGE_TO_SELF,
    B_BAD_HANDLER,
    B_ALREADY_RUNNING,
    B_LAUNCH_FAILED,
    B_AMBIGUOUS_APP_LAUNCH,
    B_UNKNOWN_MIME_TYPE,
    B_BAD_SCRIPT_SYNTAX,
    B_LAUNCH_FAILED_NO_RESOLVE_LINK,
    B_LAUNCH_FAILED_EXECUTABLE,
    B_LAUNCH_FAILED_APP_NOT_FOUND,
    B_LAUNCH_FAILED_APP_IN_TRASH,
    B_LAUNCH_FAILED_NO_PREFERRED_APP,
    B_LAUNCH_FAILED_FILES_APP_NOT_FOUND,
    B_BAD_MIME_SNIFFER_RULE,
    B_NOT_A_MESSAGE,

    B_FILE_ERROR = B_STORAGE_ERROR_BASE + 0,
    B_FILE_NOT_FOUND,
    B_FILE_EXISTS,
    B_ENTRY_NOT_FOUND,
    B_NAME_TOO_LONG,
    B_NOT_A_DIRECTORY,
    B_DIRECTORY_NOT_EMPTY,
    B_DEVICE_FULL,
    B_READ_ONLY_DEVICE,
    B_IS_A_DIRECTORY,
    B_NO_MORE_FDS,
    B_CROSS_DEVICE_LINK,
    B_LINK_LIMIT,
    B_BUSTED_PIPE,
    B_UNSUPPORTED,
    B_PARTITION_TOO_SMALL,

    B_NO_TRANSLATOR = B_TRANSLATION_ERROR_BASE + 0,
    B_ILLEGAL_DATA,
};

// errno values that are not listed above.
constexpr status_t B_FROM_POSIX_ERROR(int error) { return B_POSIX_ERROR_BASE + error; }

// The status code for an errno value (0 gives B_OK).
status_t status_from_errno(int error);
// The errno value closest to a status code (B_OK gives 0, unknown codes EIO).
int errno_from_status(status_t status);
// A short English text for a status code, for messages to the user.
const char* strerror_status(status_t status);

// The lock of one looper, shared with the token table.

#include "LooperLock.h"

namespace BPrivate {

status_t LooperLock::LockAlive(bigtime_t timeout) {
    status_t status =
        timeout == B_INFINITE_TIMEOUT ? (Lock() ? B_OK : B_INTERRUPTED) : LockWithTimeout(timeout);
    if (status != B_OK)
        return status;
    if (!IsAlive()) {
        Unlock();
        return B_BAD_PORT_ID;
    }
    return B_OK;
}

} // namespace BPrivate

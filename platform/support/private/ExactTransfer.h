// The loop behind ReadExactly, WriteExactly and their positioned forms.
#pragma once

#include <Errors.h>
#include <SupportDefs.h>

#include <sys/types.h>

namespace BPrivate {

// Calls step(done) (which moves what it can of the bytes after the first
// done, answering the count or a negative status) until size bytes are moved:
// B_OK, B_IO_ERROR when the stream ends early, or the stream's own error.
// The count moved goes to *moved when it is not NULL.
template <typename Step> status_t transfer_exactly(size_t size, size_t* moved, Step step) {
    size_t done = 0;
    status_t status = B_OK;
    while (done < size) {
        const ssize_t result = step(done);
        if (result <= 0) {
            status = result < 0 ? static_cast<status_t>(result) : B_IO_ERROR;
            break;
        }
        done += static_cast<size_t>(result);
    }
    if (moved != nullptr)
        *moved = done;
    return status;
}

} // namespace BPrivate

// Copying file data without passing it through the caller's memory.
//
// The copy engine moves whole files between local volumes; the kernel can do
// that without two copies through user space (and on some file systems by
// sharing blocks). Callers keep their own buffered loop for everything else.
#pragma once

#include <SupportDefs.h>

#include <cstddef>

class BFile;

namespace BPrivate {

// Copies up to length bytes from source's position to target's, moving both
// positions: answers the bytes copied (0 at the end of source), B_NOT_SUPPORTED
// when the kernel cannot copy between these two files (the caller falls back
// to reading and writing), or another error.
ssize_t copy_file_data(BFile* source, BFile* target, size_t length);

} // namespace BPrivate

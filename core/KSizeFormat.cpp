/*
 * Writes a byte count as readable text into the caller's buffer. Both public functions go through
 * FormatSize; strfsize adds the exact count and the number of files. They return the characters
 * stored, without the closing NUL.
 */
#include <KSizeFormat.h>

#include <algorithm>
#include <cstdio>

namespace {

// snprintf's answer clipped to what the buffer holds.
int32 Written(int result, size_t bufferSize) {
    // snprintf returns the length it needed, not what it stored: 20 for a 10-byte buffer is
    // clipped to 9.
    if (result < 0 || bufferSize == 0)
        return 0;
    return static_cast<int32>(std::min(static_cast<size_t>(result), bufferSize - 1));
}

// The size as text, with the exact byte count after a scaled value when
// withBytes.
int32 FormatSize(char* buffer, size_t bufferSize, off_t size, bool withBytes) {
    const long long bytes = static_cast<long long>(size);
    if (size <= 1024)
        return Written(snprintf(buffer, bufferSize, "%lld bytes", bytes), bufferSize);
    // The K value keeps the integer division's truncation.
    const float k = static_cast<float>(size / 1024);
    double value = k;
    const char* unit = "K";
    // The limit itself stays in the smaller unit: 1048576 bytes print as "1024 K", while 2621440
    // bytes give 2560 here and print as "2.5 MB".
    if (k > 1024) {
        const float m = k / 1024;
        value = m;
        unit = "MB";
        if (m > 1024) {
            value = m / 1024;
            unit = "GB";
        }
    }
    if (withBytes)
        return Written(snprintf(buffer, bufferSize, "%.4g %s (%lld bytes)", value, unit, bytes),
                       bufferSize);
    return Written(snprintf(buffer, bufferSize, "%.4g %s", value, unit), bufferSize);
}

} // namespace

int32 strfsize(char* buffer, size_t bufferSize, off_t size, int32 files) {
    if (buffer == nullptr || bufferSize == 0)
        return 0;
    int32 length = FormatSize(buffer, bufferSize, size, true);
    // The length is at most bufferSize - 1, so at least one byte is left for the NUL.
    const size_t rest = bufferSize - static_cast<size_t>(length);
    if (files == 1)
        length += Written(snprintf(buffer + length, rest, " for 1 file"), rest);
    else if (files >= 2)
        length += Written(snprintf(buffer + length, rest, " for %d files", static_cast<int>(files)),
                          rest);
    return length;
}

int32 strfsizeshort(char* buffer, size_t bufferSize, off_t size) {
    if (buffer == nullptr || bufferSize == 0)
        return 0;
    return FormatSize(buffer, bufferSize, size, false);
}

/*
 * Checks the header of a raw cursor block and unpacks its hot spot, image and mask into a
 * CursorRecord, which the caller receives only when every check has passed.
 */
#include "CursorRecord.h"

#include <Cursor.h>

#include <cstring>

namespace BPrivate {

status_t CursorRecord::Parse(const void* data, CursorRecord* into) {
    if (data == nullptr || into == nullptr)
        return B_BAD_VALUE;
    const uint8* bytes = static_cast<const uint8*>(data);
    // Size, depth, then the hot spot as row and column.
    if (bytes[0] != kSize || bytes[1] != 1 || bytes[2] >= kSize || bytes[3] >= kSize)
        return B_BAD_VALUE;
    CursorRecord record;
    record.kind = kCustom;
    // The memcmp also recognises a copy of the built-in data at another address, which would
    // otherwise count as a custom cursor.
    if (data == B_HAND_CURSOR || std::memcmp(data, B_HAND_CURSOR, kRecordSize) == 0)
        record.kind = kDefault;
    else if (data == B_I_BEAM_CURSOR || std::memcmp(data, B_I_BEAM_CURSOR, kRecordSize) == 0)
        record.kind = kIBeam;
    record.hotY = bytes[2];
    record.hotX = bytes[3];
    // No length is passed, so data must hold 68 bytes: 4 of header, 32 of image, 32 of mask.
    std::memcpy(record.image, bytes + 4, 32);
    std::memcpy(record.mask, bytes + 36, 32);
    *into = record;
    return B_OK;
}

} // namespace BPrivate

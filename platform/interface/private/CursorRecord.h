// CursorRecord: a cursor as the server shows it, parsed from the platform's
// 68-byte cursor record (size 16, depth 1, hot-spot row, hot-spot column, 32
// bytes of image bits, 32 bytes of mask bits, rows of two bytes, most
// significant bit leftmost).
//
// The two standard records (B_HAND_CURSOR, B_I_BEAM_CURSOR) are marked so a
// desktop backend can show the desktop's own arrow and text cursors instead.
#pragma once

#include <SupportDefs.h>

namespace BPrivate {

struct CursorRecord {
    enum Kind { kCustom, kDefault, kIBeam };

    static constexpr int32 kRecordSize = 68;
    static constexpr int32 kSize = 16;

    Kind kind = kDefault;
    int32 hotX = 0;
    int32 hotY = 0;
    uint8 image[32] = {};
    uint8 mask[32] = {};

    // B_OK, or B_BAD_VALUE when data is not a 16x16 one-bit record with its
    // hot spot inside. data must hold kRecordSize bytes.
    static status_t Parse(const void* data, CursorRecord* into);

    // 1 = black (image) where the mask is set.
    bool IsOpaque(int32 x, int32 y) const { return Bit(mask, x, y); }
    bool IsBlack(int32 x, int32 y) const { return Bit(image, x, y); }

private:
    static bool Bit(const uint8* bits, int32 x, int32 y) {
        return (bits[y * 2 + x / 8] & (0x80 >> (x % 8))) != 0;
    }
};

} // namespace BPrivate

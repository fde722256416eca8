// JpegEncoder: writes a BBitmap as a baseline JPEG through libjpeg-turbo.
//
// B_RGB32 and B_RGBA32 rows go to the library as they are (alpha dropped),
// B_GRAY8 as a greyscale JPEG, B_CMAP8 through the system palette. As in the
// decoder, libjpeg's errors leave by longjmp out of plain C steps only.
#pragma once

#include <Bitmap.h>
#include <DataIO.h>

namespace BPrivate {

class JpegEncoder {
public:
    static constexpr int32 kDefaultQuality = 90;

    // quality 1 to 100 (clamped). B_BAD_VALUE for a bitmap that is not valid
    // or in another colour space; the destination's error when a write fails.
    static status_t Encode(const BBitmap* bitmap, int32 quality, BPositionIO* destination);
};

} // namespace BPrivate

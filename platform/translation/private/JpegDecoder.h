// JpegDecoder: JPEG through libjpeg-turbo.
//
// A small target is met with the library's DCT scaling (1/8 to 8/8), which
// skips most of the inverse transform instead of decoding full size and
// shrinking afterwards. Library errors come back through a longjmp out of the
// few C steps that call libjpeg, so no C++ object lives across a jump.
#pragma once

#include "ImageDecoder.h"

namespace BPrivate {

class JpegDecoder : public ImageDecoder {
public:
    uint32 Format() const override;
    const char* MimeType() const override;
    const char* Name() const override;
    bool Matches(const uint8* head, size_t length) const override;
    status_t Decode(BPositionIO* source, const DecodeOptions& options,
                    DecodedImage* result) const override;

    // The scale numerator (over 8) that keeps the shorter side of a
    // width x height image at least minEdge pixels: the smallest such, 8 when
    // minEdge is 0 or the image is smaller already.
    static int32 ScaleFor(int32 width, int32 height, int32 minEdge);
};

} // namespace BPrivate

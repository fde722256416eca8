// PngDecoder: PNG through libpng.
//
// Every colour type and depth (palette, grey, 16-bit, tRNS, interlaced) is
// expanded by libpng's transforms to 8-bit blue, green, red, alpha rows written
// straight into the bitmap. libpng reports errors by longjmp, so only the
// plain C steps of the decoder run under its setjmp.
#pragma once

#include "ImageDecoder.h"

namespace BPrivate {

class PngDecoder : public ImageDecoder {
public:
    uint32 Format() const override;
    const char* MimeType() const override;
    const char* Name() const override;
    bool Matches(const uint8* head, size_t length) const override;
    status_t Decode(BPositionIO* source, const DecodeOptions& options,
                    DecodedImage* result) const override;
};

} // namespace BPrivate

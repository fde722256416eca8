// WebpDecoder: WebP (lossy, lossless, alpha) through libwebp.
//
// libwebp decodes from memory, so the whole file is read first; its size is
// bounded like the pixels. An animation gives its first frame composed on the
// canvas by libwebpdemux's animation decoder.
#pragma once

#include "ImageDecoder.h"

namespace BPrivate {

class WebpDecoder : public ImageDecoder {
public:
    uint32 Format() const override;
    const char* MimeType() const override;
    const char* Name() const override;
    bool Matches(const uint8* head, size_t length) const override;
    status_t Decode(BPositionIO* source, const DecodeOptions& options,
                    DecodedImage* result) const override;
};

} // namespace BPrivate

// GifDecoder: the first frame of a GIF through giflib.
//
// The picture is the logical screen (grown to hold the first frame when the
// frame reaches past it); what the frame does not cover, and its transparent
// colour, come out with alpha 0. Records are read one by one and the decoder
// stops at the first frame, so the frames of a long animation are never read.
#pragma once

#include "ImageDecoder.h"

namespace BPrivate {

class GifDecoder : public ImageDecoder {
public:
    uint32 Format() const override;
    const char* MimeType() const override;
    const char* Name() const override;
    bool Matches(const uint8* head, size_t length) const override;
    status_t Decode(BPositionIO* source, const DecodeOptions& options,
                    DecodedImage* result) const override;
};

} // namespace BPrivate

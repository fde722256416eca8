/*
 * Keeps the table of image decoders and picks one for a stream by its first bytes. ForStream
 * offers those bytes to the decoders in table order and returns the first that matches; FitsBound
 * and NewBitmap are the size check and allocation that decoders share.
 */
#include "ImageDecoder.h"

#include "GifDecoder.h"
#include "JpegDecoder.h"
#include "PngDecoder.h"
#include "WebpDecoder.h"

#include <new>

namespace BPrivate {

ImageDecoder::~ImageDecoder() = default;

const std::vector<const ImageDecoder*>& ImageDecoder::All() {
    // Built once, thread-safely; never freed, like the rest of the kit's
    // process-wide tables.
    static const JpegDecoder jpeg;
    static const PngDecoder png;
    static const GifDecoder gif;
    static const WebpDecoder webp;
    static const std::vector<const ImageDecoder*> all{&jpeg, &png, &gif, &webp};
    return all;
}

const ImageDecoder* ImageDecoder::ForStream(BPositionIO* source) {
    if (source == nullptr)
        return nullptr;
    uint8 head[kIdentifyBytes];
    // A short file gives fewer bytes than asked for. The real count goes to Matches, which must
    // check it before looking at head.
    const ssize_t got = source->ReadAt(0, head, sizeof(head));
    if (got <= 0)
        return nullptr;
    for (const ImageDecoder* decoder : All())
        if (decoder->Matches(head, size_t(got)))
            return decoder;
    return nullptr;
}

bool ImageDecoder::FitsBound(uint64 width, uint64 height, const DecodeOptions& options) {
    // Both come from 32-bit fields at most, so the product cannot overflow.
    return width > 0 && height > 0 && width <= 0x7fffffff && height <= 0x7fffffff &&
           width * height * 4 <= options.maxBytes;
}

// Returns null for an empty size, a failed bitmap or lack of memory.
std::unique_ptr<BBitmap> ImageDecoder::NewBitmap(int32 width, int32 height, color_space space) {
    if (width <= 0 || height <= 0)
        return nullptr;
    try {
        // Bounds are inclusive, so a width of 10 gives a right edge of 9.
        auto bitmap =
            std::make_unique<BBitmap>(BRect(0, 0, float(width - 1), float(height - 1)), space);
        if (bitmap->InitCheck() != B_OK || bitmap->Bits() == nullptr)
            return nullptr;
        return bitmap;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace BPrivate

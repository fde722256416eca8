// ImageDecoder: turns the bytes of one image format into a BBitmap.
//
// One subclass per format (JPEG, PNG, GIF, WebP). Every decoder reads the
// declared size first and refuses an image whose pixels would exceed
// DecodeOptions::maxBytes before it allocates anything for them, because the
// header of a file from outside may claim any size with only a few bytes
// behind it. A truncated image, or one the library gives up on, is an error
// (B_ILLEGAL_DATA); no partial picture is handed out.
#pragma once

#include <Bitmap.h>
#include <DataIO.h>
#include <SupportDefs.h>

#include <memory>
#include <vector>

namespace BPrivate {

// The largest decoded picture: 256 megapixels of 4 bytes.
inline constexpr uint64 kMaxDecodedBytes = uint64(256) * 1024 * 1024 * 4;
// Bytes a decoder may look at to recognise its format.
inline constexpr size_t kIdentifyBytes = 16;

struct DecodeOptions {
    // A smaller JPEG is acceptable while its shorter side keeps at least
    // this many pixels; 0 decodes full size.
    int32 minEdge = 0;
    uint64 maxBytes = kMaxDecodedBytes;
};

struct DecodedImage {
    std::unique_ptr<BBitmap> bitmap; // B_RGB32 when opaque, else B_RGBA32
    int32 fullWidth = 0;             // of the image, before any scaling
    int32 fullHeight = 0;
};

class ImageDecoder {
public:
    virtual ~ImageDecoder();

    virtual uint32 Format() const = 0;        // B_JPEG_FORMAT, ...
    virtual const char* MimeType() const = 0; // "image/jpeg", ...
    virtual const char* Name() const = 0;     // "JPEG image", ...
    // True when head (the first bytes of a stream, possibly fewer than
    // kIdentifyBytes) starts like this format.
    virtual bool Matches(const uint8* head, size_t length) const = 0;
    // Decodes the stream from its start. B_ILLEGAL_DATA for a corrupt or
    // truncated image, B_NO_MEMORY for one that is too large.
    virtual status_t Decode(BPositionIO* source, const DecodeOptions& options,
                            DecodedImage* result) const = 0;

    // The built-in decoders, in the order they are tried; valid for the run.
    static const std::vector<const ImageDecoder*>& All();
    // The decoder whose format the stream starts with, or NULL. The stream's
    // position is not used or changed.
    static const ImageDecoder* ForStream(BPositionIO* source);

    // True when a width x height picture of 4-byte pixels fits the bound.
    static bool FitsBound(uint64 width, uint64 height, const DecodeOptions& options);
    // A new bitmap of (0, 0, width - 1, height - 1), or NULL when it cannot
    // be had.
    static std::unique_ptr<BBitmap> NewBitmap(int32 width, int32 height, color_space space);
};

} // namespace BPrivate

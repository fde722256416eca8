/*
 * Decodes a WebP stream into a 32-bit bitmap with libwebp. Decode first checks the size in the
 * leading bytes, then loads the whole file into memory and checks again, because the first look
 * may have been inconclusive. Still images are decoded straight into the bitmap, while animations
 * go through the demuxer and animation decoder and yield their first frame. In both cases the
 * result receives a bitmap only after its size has passed the limits in the options.
 */
#include "WebpDecoder.h"

#include <TranslatorFormats.h>

#include <cstring>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

namespace BPrivate {

namespace {

// Reads the whole stream, refusing one longer than limit.
status_t read_all(BPositionIO* source, uint64 limit, std::vector<uint8>* data) {
    constexpr size_t kChunk = 64 * 1024;
    off_t size = 0;
    // An early refusal for streams that know their size. If GetSize fails, the check in the loop
    // enforces the same limit.
    if (source->GetSize(&size) == B_OK && size >= 0 && uint64(size) > limit)
        return B_NO_MEMORY;
    data->clear();
    for (;;) {
        // Exactly limit bytes are still accepted. The check runs after each chunk, so the buffer
        // can exceed the limit by up to one chunk before the stream is refused.
        if (data->size() > limit)
            return B_NO_MEMORY;
        const size_t old = data->size();
        data->resize(old + kChunk);
        const ssize_t got = source->ReadAt(off_t(old), data->data() + old, kChunk);
        if (got < 0)
            return status_t(got);
        // Cuts the buffer back to what arrived, so a short read leaves no gap: after 1000 bytes
        // the next read starts at offset 1000. A read of 0 bytes marks the end.
        data->resize(old + size_t(got));
        if (got == 0)
            return B_OK;
    }
}

// The picture's size from the first bytes, so that a huge one is refused
// before the rest of the file is read.
status_t check_head(BPositionIO* source, const DecodeOptions& options) {
    uint8 head[4096];
    const ssize_t got = source->ReadAt(0, head, sizeof(head));
    if (got < 0)
        return status_t(got);
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(head, size_t(got), &features);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA)
        return B_OK; // the whole file decides
    if (status != VP8_STATUS_OK || features.width <= 0 || features.height <= 0)
        return B_ILLEGAL_DATA;
    if (!ImageDecoder::FitsBound(uint64(features.width), uint64(features.height), options))
        return B_NO_MEMORY;
    return B_OK;
}

// Looks at the fourth byte of each BGRA pixel and stops at the first that is not 255.
bool all_opaque(const uint8* bits, int32 width, int32 height, int32 bytesPerRow) {
    for (int32 y = 0; y < height; y++) {
        const uint8* row = bits + size_t(y) * size_t(bytesPerRow);
        for (int32 x = 0; x < width; x++)
            if (row[size_t(x) * 4 + 3] != 255)
                return false;
    }
    return true;
}

struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

struct DemuxDeleter {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// The first frame of an animation, composed on the canvas.
status_t decode_animation(const std::vector<uint8>& data, const DecodeOptions& options,
                          DecodedImage* result) {
    // Refers to the bytes in data without copying them, so data must outlive the demuxer and the
    // decoder.
    WebPData webpData{data.data(), data.size()};
    uint32 width = 0;
    uint32 height = 0;
    {
        // Used just to learn the canvas size before the animation decoder allocates for it. The
        // inner scope frees it before that happens.
        std::unique_ptr<WebPDemuxer, DemuxDeleter> demuxer(WebPDemux(&webpData));
        if (demuxer == nullptr)
            return B_ILLEGAL_DATA;
        width = WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH);
        height = WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT);
    }
    // The limit below counts 8 bytes a pixel in 64-bit arithmetic: a canvas of 1000 by 1000 needs
    // 8000000 bytes.
    if (width == 0 || height == 0)
        return B_ILLEGAL_DATA;
    // The animation decoder keeps the canvas and a copy of it.
    if (uint64(width) * height * 8 > options.maxBytes)
        return B_NO_MEMORY;

    WebPAnimDecoderOptions animOptions;
    if (!WebPAnimDecoderOptionsInit(&animOptions))
        return B_ERROR;
    animOptions.color_mode = MODE_BGRA;
    animOptions.use_threads = 0;
    std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(
        WebPAnimDecoderNew(&webpData, &animOptions));
    if (decoder == nullptr)
        return B_ILLEGAL_DATA;
    uint8* canvas = nullptr; // owned by the decoder
    int timestamp = 0;
    // Called once, which yields the first frame. The canvas is freed with the decoder, so the
    // pixels have to be copied out.
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || canvas == nullptr)
        return B_ILLEGAL_DATA;
    const int32 w = int32(width);
    const int32 h = int32(height);
    // The format follows the pixels of this frame, not a flag in the file.
    const bool opaque = all_opaque(canvas, w, h, w * 4);
    result->bitmap = ImageDecoder::NewBitmap(w, h, opaque ? B_RGB32 : B_RGBA32);
    if (result->bitmap == nullptr)
        return B_NO_MEMORY;
    uint8* bits = static_cast<uint8*>(result->bitmap->Bits());
    const int32 bytesPerRow = result->bitmap->BytesPerRow();
    // Copies row by row, since the bitmap's rows may be longer than the canvas's tightly packed w
    // * 4 bytes.
    for (int32 y = 0; y < h; y++)
        std::memcpy(bits + size_t(y) * size_t(bytesPerRow), canvas + size_t(y) * size_t(w) * 4,
                    size_t(w) * 4);
    result->fullWidth = w;
    result->fullHeight = h;
    return B_OK;
}

} // namespace

uint32 WebpDecoder::Format() const {
    return B_WEBP_FORMAT;
}

const char* WebpDecoder::MimeType() const {
    return "image/webp";
}

const char* WebpDecoder::Name() const {
    return "WebP image";
}

bool WebpDecoder::Matches(const uint8* head, size_t length) const {
    // Bytes 4 to 7 hold the RIFF size, which varies between files and is not compared.
    return length >= 12 && std::memcmp(head, "RIFF", 4) == 0 &&
           std::memcmp(head + 8, "WEBP", 4) == 0;
}

status_t WebpDecoder::Decode(BPositionIO* source, const DecodeOptions& options,
                             DecodedImage* result) const {
    if (source == nullptr || result == nullptr)
        return B_BAD_VALUE;
    // Clears any earlier bitmap, so a failure further down does not leave an old picture in the
    // result.
    result->bitmap.reset();
    status_t status = check_head(source, options);
    if (status != B_OK)
        return status;
    std::vector<uint8> data;
    // A compressed file is not larger than its pixels.
    status = read_all(source, options.maxBytes, &data);
    if (status != B_OK)
        return status;
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(data.data(), data.size(), &features) != VP8_STATUS_OK)
        return B_ILLEGAL_DATA;
    if (features.width <= 0 || features.height <= 0)
        return B_ILLEGAL_DATA;
    if (!FitsBound(uint64(features.width), uint64(features.height), options))
        return B_NO_MEMORY;
    // The plain decoding call below does not handle animated files, so they must branch off here.
    if (features.has_animation)
        return decode_animation(data, options, result);

    // Held locally and moved into the result after decoding succeeds, so a half-decoded picture is
    // freed on failure.
    std::unique_ptr<BBitmap> bitmap =
        NewBitmap(features.width, features.height, features.has_alpha ? B_RGBA32 : B_RGB32);
    if (bitmap == nullptr)
        return B_NO_MEMORY;
    uint8* bits = static_cast<uint8*>(bitmap->Bits());
    const int32 bytesPerRow = bitmap->BytesPerRow();
    // The size of the target, which libwebp checks before it writes: 50 rows at 400 bytes make
    // 20000.
    const size_t length = size_t(bytesPerRow) * size_t(features.height);
    if (WebPDecodeBGRAInto(data.data(), data.size(), bits, length, bytesPerRow) == nullptr)
        return B_ILLEGAL_DATA;
    result->bitmap = std::move(bitmap);
    result->fullWidth = features.width;
    result->fullHeight = features.height;
    return B_OK;
}

} // namespace BPrivate

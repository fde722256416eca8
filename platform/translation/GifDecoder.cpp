/*
 * Decodes the first frame of a GIF into a 32-bit bitmap through giflib. Decode feeds the library
 * from the caller's stream by way of read_fn, walks the records up to the first image while
 * skip_extension notes the transparent index, then places the frame on a canvas that may be larger
 * than the frame. Rows arrive as colour indexes and are turned into pixels one at a time. The
 * result receives the bitmap after the last row has been read, so a broken file leaves it without
 * one.
 */
#include "GifDecoder.h"

#include <TranslatorFormats.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

namespace BPrivate {

namespace {

// Tracks its own offset and reads with ReadAt, so decoding starts at byte 0 of the stream wherever
// its current position is.
struct GifSource {
    BPositionIO* io; // borrowed from the caller of Decode
    off_t position;
};

int read_fn(GifFileType* gif, GifByteType* data, int length) {
    GifSource* source = static_cast<GifSource*>(gif->UserData);
    if (length <= 0)
        return 0;
    const ssize_t got = source->io->ReadAt(source->position, data, size_t(length));
    // End of data and read errors both become 0 bytes, which giflib treats as a failed read.
    if (got <= 0)
        return 0;
    source->position += got;
    return int(got);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Reads the extensions before the first frame; the transparent index of
// its graphic control block, or -1.
bool skip_extension(GifFileType* gif, int* transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK)
        return false;
    // giflib puts the length of a block in block[0], so the data starts at block[1]: flags there,
    // the transparent index in block[4]. Flags 0x01 with block[4] = 7 gives 7; a clear low bit
    // gives -1. A later control block replaces the value of an earlier one.
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4)
        *transparent = (block[1] & 0x01) != 0 ? block[4] : -1;
    // The remaining sub-blocks must be read through to the null that ends them, or the next record
    // type would be read from the middle of this extension.
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK)
            return false;
    }
    return true;
}

} // namespace

uint32 GifDecoder::Format() const {
    return B_GIF_FORMAT;
}

const char* GifDecoder::MimeType() const {
    return "image/gif";
}

const char* GifDecoder::Name() const {
    return "GIF image";
}

bool GifDecoder::Matches(const uint8* head, size_t length) const {
    return length >= 6 &&
           (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
}

status_t GifDecoder::Decode(BPositionIO* source, const DecodeOptions& options,
                            DecodedImage* result) const {
    if (source == nullptr || result == nullptr)
        return B_BAD_VALUE;
    result->bitmap.reset();
    // Declared before the giflib handle, which keeps a pointer to it, so it is destroyed after the
    // handle is closed.
    GifSource input{source, 0};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, read_fn, &error));
    if (gif == nullptr)
        return error == D_GIF_ERR_NOT_ENOUGH_MEM ? B_NO_MEMORY : B_ILLEGAL_DATA;

    int transparent = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK)
            return B_ILLEGAL_DATA;
        if (type == EXTENSION_RECORD_TYPE) {
            if (!skip_extension(gif.get(), &transparent))
                return B_ILLEGAL_DATA;
            continue;
        }
        if (type == IMAGE_DESC_RECORD_TYPE)
            break;
        // The file ends without a single frame.
        return B_ILLEGAL_DATA;
    }
    if (DGifGetImageDesc(gif.get()) != GIF_OK)
        return B_ILLEGAL_DATA;

    const GifImageDesc& frame = gif->Image;
    if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0)
        return B_ILLEGAL_DATA;
    // The frame's own colour map takes precedence over the one shared by the whole file.
    const ColorMapObject* colors = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colors == nullptr || colors->Colors == nullptr || colors->ColorCount <= 0)
        return B_ILLEGAL_DATA;
    // Both are 16-bit values in the file, so the sums cannot overflow.
    const int32 width = std::max<int32>(gif->SWidth, frame.Left + frame.Width);
    // A frame reaching past the screen enlarges the canvas: a screen height of 10 with a frame of
    // 5 rows at top 8 gives 13.
    const int32 height = std::max<int32>(gif->SHeight, frame.Top + frame.Height);
    if (!FitsBound(uint64(width), uint64(height), options))
        return B_NO_MEMORY;
    const bool covers =
        frame.Left == 0 && frame.Top == 0 && frame.Width == width && frame.Height == height;
    // Alpha is needed when the file names a transparent colour or the frame leaves part of the
    // canvas bare.
    const bool alpha = transparent >= 0 || !covers;

    std::unique_ptr<BBitmap> bitmap = NewBitmap(width, height, alpha ? B_RGBA32 : B_RGB32);
    if (bitmap == nullptr)
        return B_NO_MEMORY;
    uint8* bits = static_cast<uint8*>(bitmap->Bits());
    const int32 bytesPerRow = bitmap->BytesPerRow();
    // Uncovered pixels are transparent black.
    for (int32 y = 0; y < height; y++)
        std::memset(bits + size_t(y) * size_t(bytesPerRow), 0, size_t(width) * 4);

    std::vector<GifByteType> line(size_t(frame.Width));
    // Writes the row held in line to row y of the frame, shifted by the frame's offset on the
    // canvas. Skipped pixels keep the zeros written above.
    auto put_row = [&](int32 y) {
        uint8* out = bits + size_t(frame.Top + y) * size_t(bytesPerRow) + size_t(frame.Left) * 4;
        for (int32 x = 0; x < frame.Width; x++, out += 4) {
            const int index = line[size_t(x)];
            // An index past the map counts as transparent, like the
            // transparent colour itself.
            if (index == transparent || index >= colors->ColorCount)
                continue;
            const GifColorType& color = colors->Colors[index];
            // Both 32-bit formats used here store blue first, then green, red and alpha.
            out[0] = color.Blue;
            out[1] = color.Green;
            out[2] = color.Red;
            out[3] = 255;
        }
    };
    if (frame.Interlace) {
        static const int32 kStart[4] = {0, 4, 2, 1};
        static const int32 kStep[4] = {8, 8, 4, 2};
        // Interlaced rows are stored in four passes. For a height of 10 they arrive as 0, 8, then
        // 4, then 2, 6, then 1, 3, 5, 7, 9, so y must come from the pass and not from a running
        // count.
        for (int pass = 0; pass < 4; pass++) {
            for (int32 y = kStart[pass]; y < frame.Height; y += kStep[pass]) {
                if (DGifGetLine(gif.get(), line.data(), frame.Width) != GIF_OK)
                    return B_ILLEGAL_DATA;
                put_row(y);
            }
        }
    } else {
        for (int32 y = 0; y < frame.Height; y++) {
            if (DGifGetLine(gif.get(), line.data(), frame.Width) != GIF_OK)
                return B_ILLEGAL_DATA;
            put_row(y);
        }
    }
    result->bitmap = std::move(bitmap);
    result->fullWidth = width;
    result->fullHeight = height;
    return B_OK;
}

} // namespace BPrivate

/*
 * Presents a bitmap as a byte stream: a big-endian header built from its bounds, row size, colour
 * space and data size, followed by its raw pixels. The stream starts from a finished bitmap,
 * through the constructor or Adopt, or is filled by WriteAt, which gathers the header in fHeader
 * until it is complete and MakeBitmapFromHeader can create the bitmap that takes the pixels. Size,
 * ReadAt and WriteAt all depend on whether fBitmap exists yet. DetachBitmap hands the bitmap to
 * the caller and empties the stream.
 */
#include <BitmapStream.h>

#include "ImageDecoder.h"

#include <ByteOrder.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Goes through memcpy, so out needs no alignment; the most significant byte comes first on any
// host.
void put32(uint8* out, uint32 value) {
    value = B_HOST_TO_BENDIAN_INT32(value);
    std::memcpy(out, &value, 4);
}

uint32 get32(const uint8* in) {
    uint32 value;
    std::memcpy(&value, in, 4);
    return B_BENDIAN_TO_HOST_INT32(value);
}

void put_float(uint8* out, float value) {
    put32(out, std::bit_cast<uint32>(value));
}

float get_float(const uint8* in) {
    return std::bit_cast<float>(get32(in));
}

// Only values of the enumeration may become a color_space.
bool known_space(uint32 value) {
    for (color_space space :
         {B_RGB32, B_RGBA32, B_RGB24, B_RGB16, B_RGB15, B_RGBA15, B_CMAP8, B_GRAY8, B_GRAY1,
          B_RGB32_BIG, B_RGBA32_BIG, B_RGB24_BIG, B_RGB16_BIG, B_RGB15_BIG, B_RGBA15_BIG})
        if (uint32(space) == value)
            return true;
    return false;
}

// Rejects NaN and infinities as well as fractions. The limit of 1e9 keeps the later conversions of
// widths and heights to integers in range.
bool whole_number(float value) {
    return std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 1e9f;
}

} // namespace

// Takes ownership of the bitmap. A null one leaves the stream empty, waiting for a header through
// WriteAt or a bitmap through Adopt.
BBitmapStream::BBitmapStream(BBitmap* bitmap) : fBitmap(bitmap) {
    if (fBitmap != nullptr)
        WriteHeader(*fBitmap, fHeader);
}

BBitmapStream::~BBitmapStream() = default;

void BBitmapStream::WriteHeader(const BBitmap& bitmap, uint8* out) {
    const BRect bounds = bitmap.Bounds();
    put32(out, B_TRANSLATOR_BITMAP);
    put_float(out + 4, bounds.left);
    put_float(out + 8, bounds.top);
    put_float(out + 12, bounds.right);
    put_float(out + 16, bounds.bottom);
    put32(out + 20, uint32(bitmap.BytesPerRow()));
    put32(out + 24, uint32(bitmap.ColorSpace()));
    put32(out + 28, uint32(bitmap.BitsLength()));
}

// Checks the header against itself before anything is allocated from it. The fields are stored
// before they are checked, so a caller must not use them unless the result is B_OK.
status_t BBitmapStream::ReadHeader(const uint8* in, TranslatorBitmap* header) {
    if (in == nullptr || header == nullptr)
        return B_BAD_VALUE;
    header->magic = get32(in);
    header->bounds =
        BRect(get_float(in + 4), get_float(in + 8), get_float(in + 12), get_float(in + 16));
    header->rowBytes = get32(in + 20);
    const uint32 space = get32(in + 24);
    header->colors = known_space(space) ? color_space(space) : B_NO_COLOR_SPACE;
    header->dataSize = get32(in + 28);
    const BRect& bounds = header->bounds;
    if (header->magic != B_TRANSLATOR_BITMAP || !whole_number(bounds.left) ||
        !whole_number(bounds.top) || !whole_number(bounds.right) || !whole_number(bounds.bottom) ||
        bounds.left > bounds.right || bounds.top > bounds.bottom)
        return B_BAD_VALUE;
    // Bounds are inclusive: left 0 and right 9 make a width of 10.
    const uint64 width = uint64(bounds.right - bounds.left) + 1;
    const uint64 height = uint64(bounds.bottom - bounds.top) + 1;
    const size_t pixelBytes = bytes_per_pixel(header->colors);
    // Rows may carry padding but may not be shorter than their pixels, and the data size must be
    // exactly rows times row size. For 10 by 5 pixels of four bytes, rowBytes must be at least 40,
    // and with 40 dataSize must be 200. The 64-bit products keep large values from wrapping into a
    // match.
    if (pixelBytes == 0 || uint64(header->rowBytes) < width * pixelBytes ||
        uint64(header->rowBytes) * height != header->dataSize ||
        header->dataSize > BPrivate::kMaxDecodedBytes)
        return B_BAD_VALUE;
    return B_OK;
}

// Sets fBitmap as its last step, so a failure on the way leaves the stream without a bitmap.
status_t BBitmapStream::MakeBitmapFromHeader() {
    TranslatorBitmap header;
    status_t status = ReadHeader(fHeader, &header);
    if (status != B_OK)
        return status;
    std::unique_ptr<BBitmap> bitmap;
    try {
        bitmap = std::make_unique<BBitmap>(header.bounds, 0, header.colors, int32(header.rowBytes));
    } catch (const std::bad_alloc&) {
        return B_NO_MEMORY;
    }
    if (bitmap->InitCheck() != B_OK)
        return bitmap->InitCheck();
    // A bitmap that laid its rows out otherwise cannot take these pixels.
    if (uint32(bitmap->BytesPerRow()) != header.rowBytes ||
        uint32(bitmap->BitsLength()) != header.dataSize)
        return B_BAD_VALUE;
    fBitmap = std::move(bitmap);
    return B_OK;
}

// Before the bitmap exists, the size is the number of header bytes received so far; afterwards it
// is the full header plus all pixel data, even if no pixels have been written yet.
off_t BBitmapStream::Size() const {
    if (fBitmap == nullptr)
        return off_t(fHeaderBytes);
    return off_t(B_TRANSLATOR_BITMAP_HEADER_SIZE) + fBitmap->BitsLength();
}

ssize_t BBitmapStream::ReadAt(off_t position, void* buffer, size_t size) {
    if (fBitmap == nullptr)
        return B_NO_INIT;
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    const off_t total = Size();
    if (position >= total || size == 0)
        return 0;
    // Cuts the read at the end of the stream. The difference is positive here, because positions
    // at or past the end returned above.
    size = size_t(std::min<off_t>(off_t(size), total - position));
    uint8* out = static_cast<uint8*>(buffer);
    size_t done = 0;
    if (position < off_t(B_TRANSLATOR_BITMAP_HEADER_SIZE)) {
        const size_t part = std::min(size, B_TRANSLATOR_BITMAP_HEADER_SIZE - size_t(position));
        std::memcpy(out, fHeader + position, part);
        done = part;
    }
    if (done < size) {
        // A read may straddle the header and the pixels. With a 32-byte header, 10 bytes from
        // position 30 take 2 from fHeader, then 8 from the pixels at offset 30 + 2 - 32 = 0.
        const size_t offset = size_t(position) + done - B_TRANSLATOR_BITMAP_HEADER_SIZE;
        std::memcpy(out + done, static_cast<const uint8*>(fBitmap->Bits()) + offset, size - done);
    }
    return ssize_t(size);
}

ssize_t BBitmapStream::WriteAt(off_t position, const void* buffer, size_t size) {
    if (position < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    if (size == 0)
        return 0;
    const uint8* in = static_cast<const uint8*>(buffer);
    size_t done = 0;
    if (position < off_t(B_TRANSLATOR_BITMAP_HEADER_SIZE)) {
        const size_t part = std::min(size, B_TRANSLATOR_BITMAP_HEADER_SIZE - size_t(position));
        if (fBitmap != nullptr) {
            // The bitmap is made; its header can only be written again as is.
            if (std::memcmp(fHeader + position, in, part) != 0)
                return B_BAD_VALUE;
        } else {
            // A write may repeat header bytes already received or continue right after them, but
            // may not leave a gap, since fHeaderBytes counts one unbroken run from the start.
            if (size_t(position) > fHeaderBytes)
                return B_BAD_VALUE; // the header comes in order
            std::memcpy(fHeader + position, in, part);
            fHeaderBytes = std::max(fHeaderBytes, size_t(position) + part);
            if (fHeaderBytes == B_TRANSLATOR_BITMAP_HEADER_SIZE) {
                const status_t status = MakeBitmapFromHeader();
                if (status != B_OK) {
                    // A refused header is forgotten, so the next attempt has to start again at
                    // position 0.
                    fHeaderBytes = 0;
                    return status;
                }
            }
        }
        done = part;
    }
    if (done < size) {
        if (fBitmap == nullptr)
            return done > 0 ? ssize_t(done) : ssize_t(B_NO_INIT);
        // Pixel offsets count from the end of the header. A write that would pass the end of the
        // bitmap is refused as a whole, not cut short, because the bitmap cannot grow.
        const off_t offset = position + off_t(done) - off_t(B_TRANSLATOR_BITMAP_HEADER_SIZE);
        if (offset + off_t(size - done) > off_t(fBitmap->BitsLength()))
            return B_BAD_VALUE;
        std::memcpy(static_cast<uint8*>(fBitmap->Bits()) + offset, in + done, size - done);
    }
    return ssize_t(size);
}

off_t BBitmapStream::Seek(off_t position, uint32 seekMode) {
    off_t base = 0;
    switch (seekMode) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = fPosition;
        break;
    case SEEK_END:
        base = Size();
        break;
    default:
        return B_BAD_VALUE;
    }
    if (base + position < 0)
        return B_BAD_VALUE;
    // Positions past the end are accepted; ReadAt returns 0 there.
    fPosition = base + position;
    return fPosition;
}

// The header fixes the size, so the one size accepted is the present one.
status_t BBitmapStream::SetSize(off_t size) {
    return size == Size() ? B_OK : B_NOT_ALLOWED;
}

status_t BBitmapStream::GetSize(off_t* size) const {
    if (size == nullptr)
        return B_BAD_VALUE;
    *size = Size();
    return B_OK;
}

// Works on an empty stream alone: a bitmap or even a partial header makes it fail. The argument is
// held by value, so a refused bitmap is destroyed with it.
status_t BBitmapStream::Adopt(std::unique_ptr<BBitmap> bitmap) {
    if (fBitmap != nullptr || fHeaderBytes != 0 || bitmap == nullptr)
        return B_NOT_ALLOWED;
    fBitmap = std::move(bitmap);
    WriteHeader(*fBitmap, fHeader);
    // The position is left at the end, so a caller that reads relative to it must seek back first.
    fPosition = Size();
    return B_OK;
}

status_t BBitmapStream::DetachBitmap(BBitmap** outBitmap) {
    if (outBitmap == nullptr)
        return B_BAD_VALUE;
    if (fBitmap == nullptr)
        return B_ERROR;
    *outBitmap = fBitmap.release();
    // Ownership has passed to the caller. Clearing the count lets the stream take a new header or
    // another Adopt.
    fHeaderBytes = 0;
    std::memset(fHeader, 0, sizeof(fHeader));
    fPosition = 0;
    return B_OK;
}

// BBitmapStream: a BBitmap seen as a stream in the common bitmap format of
// the translation kit (a big-endian TranslatorBitmap header, then the pixels).
//
// Reading serialises the bitmap it holds. Writing into an empty stream
// collects the header first; once the header is complete and sound (magic,
// bounds, colour space, rowBytes and dataSize that agree with the bounds) the
// stream makes the bitmap, and later bytes land in its pixels. The stream
// owns its bitmap and deletes it, unless DetachBitmap hands it out.
#pragma once

#include <Bitmap.h>
#include <DataIO.h>
#include <TranslatorFormats.h>

#include <memory>

namespace BPrivate {
class BitmapStreamAccess;
}

class BBitmapStream : public BPositionIO {
public:
    // Takes ownership of bitmap (may be NULL: an empty stream to write into).
    explicit BBitmapStream(BBitmap* bitmap = nullptr);
    ~BBitmapStream() override;

    // B_NO_INIT while the stream holds no bitmap.
    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    // B_BAD_VALUE for a header that is not sound or that contradicts the
    // bitmap, or for bytes past the end of the pixels; B_NO_INIT for pixels
    // written before the header is complete.
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override { return fPosition; }
    // Only the present size is accepted: B_NOT_ALLOWED otherwise.
    status_t SetSize(off_t size) override;
    status_t GetSize(off_t* size) const override;
    off_t Size() const;

    // Hands the bitmap to the caller, who then owns it; the stream is empty
    // afterwards. B_BAD_VALUE for a NULL argument, B_ERROR without a bitmap.
    status_t DetachBitmap(BBitmap** outBitmap);

    // The bitmap while the stream holds it, still owned by the stream.
    const BBitmap* Bitmap() const { return fBitmap.get(); }

    // The header of bitmap in its stream form (B_TRANSLATOR_BITMAP_HEADER_SIZE
    // bytes, big-endian).
    static void WriteHeader(const BBitmap& bitmap, uint8* out);
    // Parses a header in stream form; B_BAD_VALUE when it is not sound.
    static status_t ReadHeader(const uint8* in, TranslatorBitmap* header);

private:
    friend class BPrivate::BitmapStreamAccess;

    status_t MakeBitmapFromHeader();
    // Takes bitmap as if its header and pixels had been written; only into
    // an empty stream.
    status_t Adopt(std::unique_ptr<BBitmap> bitmap);

    std::unique_ptr<BBitmap> fBitmap;
    uint8 fHeader[B_TRANSLATOR_BITMAP_HEADER_SIZE] = {};
    size_t fHeaderBytes = 0; // header bytes written so far (while empty)
    off_t fPosition = 0;
};

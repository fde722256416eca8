// BBitmap: a rectangle of pixels in one colour space, in memory the program
// can read and write directly.
//
// The pixels are one heap block of BitsLength() bytes, rows of BytesPerRow()
// (a multiple of 4) from the top. A bitmap made with B_BITMAP_ACCEPTS_VIEWS
// also owns an offscreen BWindow that draws straight into those pixels; its
// child calls and Lock forward to that window. Bounds are checked against a
// size limit before anything is allocated, and an archive is only turned back
// into a bitmap when its pixel data has exactly the length its bounds need.
#pragma once

#include <Archivable.h>
#include <GraphicsDefs.h>
#include <Rect.h>

#include <memory>

class BView;
class BWindow;

enum {
    B_BITMAP_CLEAR_TO_WHITE = 0x00000001,
    B_BITMAP_ACCEPTS_VIEWS = 0x00000002,
    B_BITMAP_IS_AREA = 0x00000004,
    B_BITMAP_IS_LOCKED = 0x00000008 | B_BITMAP_IS_AREA,
    B_BITMAP_IS_CONTIGUOUS = 0x00000010 | B_BITMAP_IS_LOCKED,
    B_BITMAP_IS_OFFSCREEN = 0x00000020,
    B_BITMAP_WILL_OVERLAY = 0x00000040 | B_BITMAP_IS_OFFSCREEN,
    B_BITMAP_RESERVE_OVERLAY_CHANNEL = 0x00000080,
    B_BITMAP_NO_SERVER_LINK = 0x00000100,
};

inline constexpr int32 B_ANY_BYTES_PER_ROW = -1;

class BBitmap : public BArchivable {
public:
    BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow = B_ANY_BYTES_PER_ROW);
    BBitmap(BRect bounds, color_space space, bool acceptsViews = false,
            bool needsContiguous = false);
    // A copy of source's pixels (not of its views).
    BBitmap(const BBitmap* source, bool acceptsViews = false, bool needsContiguous = false);
    BBitmap(const BBitmap& source, uint32 flags);
    BBitmap(const BBitmap& source);
    // From an archive made by Archive; InitCheck tells whether it was sound.
    explicit BBitmap(BMessage* archive);
    ~BBitmap() override;

    BBitmap& operator=(const BBitmap& source);

    // A new BBitmap, or NULL when the archive is not a sound bitmap archive.
    static BArchivable* Instantiate(BMessage* archive);
    // "_frame" (rect), "_cspace" (int32), "_data" (raw pixels), "_bmflags"
    // (int32), "_rowbytes" (int32); views are not archived.
    status_t Archive(BMessage* archive, bool deep = true) const override;

    // B_OK, B_BAD_VALUE (bad bounds or space), B_NO_MEMORY (over the size
    // limit or out of memory).
    status_t InitCheck() const { return fInitStatus; }
    bool IsValid() const { return fInitStatus == B_OK; }

    status_t LockBits(uint32* state = nullptr);
    void UnlockBits();

    // NULL when the bitmap is not valid.
    void* Bits() const { return fBits.get(); }
    int32 BitsLength() const { return fBitsLength; }
    int32 BytesPerRow() const { return fBytesPerRow; }
    color_space ColorSpace() const { return fSpace; }
    BRect Bounds() const { return fBounds; }
    uint32 Flags() const { return fFlags; }
    // Width and height in pixels (Bounds().IntegerWidth() + 1, ...).
    int32 PixelWidth() const { return fWidth; }
    int32 PixelHeight() const { return fHeight; }

    // Copies length bytes of data to the bits from byte offset on. Data in
    // the bitmap's own space is copied byte for byte (rows padded as this
    // bitmap's); data in another of B_RGB32, B_RGBA32, B_CMAP8 and B_GRAY8 is
    // read as packed pixels and converted, filling row after row.
    void SetBits(const void* data, int32 length, int32 offset, color_space space);
    // Copies data with its own bytesPerRow (B_ANY_BYTES_PER_ROW = packed)
    // into the bitmap from its left-top, converting the colour space.
    status_t ImportBits(const void* data, int32 length, int32 bytesPerRow, int32 offset,
                        color_space space);
    // Copies source's pixels (same size or the overlap), converting.
    status_t ImportBits(const BBitmap* source);
    status_t ImportBits(const BBitmap* source, BPoint from, BPoint to, int32 width, int32 height);

    // Views of a bitmap that accepts views (otherwise nothing happens).
    void AddChild(BView* view);
    bool RemoveChild(BView* view);
    int32 CountChildren() const;
    BView* ChildAt(int32 index) const;
    BView* FindView(const char* viewName) const;
    BView* FindView(BPoint point) const;
    bool Lock();
    void Unlock();
    bool IsLocked() const;

    // Largest pixel count a bitmap may have (about 256 megapixels).
    static constexpr int64 kMaxPixels = 16384LL * 16384LL;

private:
    void InitObject(BRect bounds, color_space space, uint32 flags, int32 bytesPerRow);
    void CopyFrom(const BBitmap& source);

    std::unique_ptr<uint8[]> fBits;
    int32 fBitsLength = 0;
    int32 fBytesPerRow = 0;
    int32 fWidth = 0;
    int32 fHeight = 0;
    BRect fBounds;
    color_space fSpace = B_NO_COLOR_SPACE;
    uint32 fFlags = 0;
    status_t fInitStatus = B_NO_INIT;
    // Owned; the offscreen window of a bitmap that accepts views, else NULL.
    BWindow* fWindow = nullptr;
};

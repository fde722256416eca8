/*
 * Keeps an image as rows of pixels in memory, converts pixels between colour spaces, archives them
 * and optionally lets views draw into them. For valid input the constructors and the assignment go
 * through InitObject(), which checks the geometry, allocates the rows and records the outcome in
 * fInitStatus; copies then call CopyFrom(). Methods that touch the pixels test that status first.
 * View calls are passed to an offscreen window, which exists only for bitmaps made with
 * B_BITMAP_ACCEPTS_VIEWS.
 */
#include <Bitmap.h>

#include "OffscreenWindow.h"
#include "PixelAccess.h"

#include <Errors.h>
#include <View.h>
#include <Window.h>
#include <private/storage/IconBridge.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using BPrivate::read_pixel;
using BPrivate::write_pixel;

namespace {

// Largest side of a bitmap; together with kMaxPixels it keeps every size
// computation far inside int32.
constexpr int32 kMaxSide = 1 << 16;

// Bytes of one row of width pixels, padded to 4 bytes; 0 for unknown spaces.
int64 row_bytes_for(color_space space, int64 width) {
    // One bit per pixel in whole 32-bit words: 33 pixels need two words, (33 + 31) / 32 * 4 = 8
    // bytes.
    if (space == B_GRAY1)
        return (width + 31) / 32 * 4;
    const size_t pixel = bytes_per_pixel(space);
    if (pixel == 0)
        return 0;
    // Adding 3 and clearing the low two bits rounds up to a multiple of 4, so five one-byte pixels
    // take 8 bytes.
    return (width * static_cast<int64>(pixel) + 3) & ~int64(3);
}

// Pixel width and height of inclusive bounds, or false when they are not a
// sensible bitmap size.
bool pixel_size(BRect bounds, int32* width, int32* height) {
    // NaN and infinity have to go first, since converting them to an integer below would be
    // undefined.
    if (!std::isfinite(bounds.left) || !std::isfinite(bounds.top) || !std::isfinite(bounds.right) ||
        !std::isfinite(bounds.bottom) || !bounds.IsValid())
        return false;
    // Bounds are inclusive, so 0 to 31 is 32 pixels. The 1e-4 absorbs float rounding: a right edge
    // of 30.99995 still gives 32 instead of 31. The range check is done on the doubles, before
    // they are narrowed to int32.
    const double w = std::floor(static_cast<double>(bounds.right) - bounds.left + 1.0 + 1e-4);
    const double h = std::floor(static_cast<double>(bounds.bottom) - bounds.top + 1.0 + 1e-4);
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return false;
    *width = static_cast<int32>(w);
    *height = static_cast<int32>(h);
    return true;
}

// Spaces that can be converted pixel by pixel. A bitmap may have another known space such as
// B_GRAY1, but then ImportBits() refuses it and SetBits() takes only data of that same space.
bool convertible(color_space space) {
    return space == B_RGB32 || space == B_RGBA32 || space == B_CMAP8 || space == B_GRAY8;
}

// The icon bridge: raw B_CMAP8 icon pixels to and from bitmaps of any
// supported space.
status_t icon_to_bitmap(const uint8* pixels, size_t length, icon_size size, BBitmap* target) {
    // The icon_size value doubles as the side in pixels. The data must be exactly side * side
    // bytes, 1024 for a side of 32, and the target must match that side, as nothing is scaled
    // here.
    const int32 side = static_cast<int32>(size);
    if (pixels == nullptr || target == nullptr || target->InitCheck() != B_OK ||
        length != static_cast<size_t>(side) * side)
        return B_BAD_VALUE;
    if (target->PixelWidth() != side || target->PixelHeight() != side)
        return B_BAD_VALUE;
    return target->ImportBits(pixels, static_cast<int32>(length), side, 0, B_CMAP8);
}

// The reverse direction: fills pixels with side * side palette indices, packed without row
// padding. The vector is left alone if the arguments are refused.
status_t icon_from_bitmap(const BBitmap* source, icon_size size, std::vector<uint8>* pixels) {
    const int32 side = static_cast<int32>(size);
    if (source == nullptr || pixels == nullptr || source->InitCheck() != B_OK)
        return B_BAD_VALUE;
    if (source->PixelWidth() != side || source->PixelHeight() != side ||
        !convertible(source->ColorSpace()))
        return B_BAD_VALUE;
    pixels->assign(static_cast<size_t>(side) * side, B_TRANSPARENT_MAGIC_CMAP8);
    const color_map* map = system_colors();
    const size_t pixelBytes = bytes_per_pixel(source->ColorSpace());
    const uint8* bits = static_cast<const uint8*>(source->Bits());
    for (int32 y = 0; y < side; y++) {
        // Steps by the bitmap's own row length, which may include padding that the packed output
        // does not have.
        const uint8* row = bits + static_cast<size_t>(y) * source->BytesPerRow();
        for (int32 x = 0; x < side; x++) {
            uint8* out = pixels->data() + static_cast<size_t>(y) * side + x;
            // Palette indices are copied as they are; going through a colour and back could pick
            // another index with the same colour.
            if (source->ColorSpace() == B_CMAP8)
                *out = row[x];
            else
                write_pixel(B_CMAP8, out,
                            read_pixel(source->ColorSpace(), row + x * pixelBytes, map), map);
        }
    }
    return B_OK;
}

const BPrivate::IconBitmapBridge kIconBridge = {icon_to_bitmap, icon_from_bitmap};

// The initializer runs for its side effects when the program's statics are set up: it installs the
// icon bridge and registers Instantiate() under the class name. The bridge is passed by address,
// so it has to be a static object too.
const bool kRegistered = [] {
    BPrivate::set_icon_bitmap_bridge(&kIconBridge);
    return BPrivate::register_archivable_class("BBitmap", BBitmap::Instantiate);
}();

} // namespace

BBitmap::BBitmap(BRect bounds, uint32 flags, color_space space, int32 bytesPerRow) {
    InitObject(bounds, space, flags, bytesPerRow);
}

// Translates the two switches into flags and leaves the row length to InitObject().
BBitmap::BBitmap(BRect bounds, color_space space, bool acceptsViews, bool needsContiguous) {
    InitObject(bounds, space,
               (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0) |
                   (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0),
               B_ANY_BYTES_PER_ROW);
}

// Takes the source's geometry and row length, but its flags come from the two switches alone.
// Check InitCheck() afterwards, since a null or invalid source only shows up as B_BAD_VALUE there.
BBitmap::BBitmap(const BBitmap* source, bool acceptsViews, bool needsContiguous) {
    if (source == nullptr || source->InitCheck() != B_OK) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    InitObject(source->Bounds(), source->ColorSpace(),
               (acceptsViews ? B_BITMAP_ACCEPTS_VIEWS : 0) |
                   (needsContiguous ? B_BITMAP_IS_CONTIGUOUS : 0),
               source->BytesPerRow());
    CopyFrom(*source);
}

BBitmap::BBitmap(const BBitmap& source, uint32 flags) : BArchivable() {
    if (source.InitCheck() != B_OK) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    InitObject(source.Bounds(), source.ColorSpace(), flags, source.BytesPerRow());
    CopyFrom(source);
}

// Keeps the source's flags, so a copy of a bitmap that accepts views gets an offscreen window of
// its own. Only pixels are copied, not the child views.
BBitmap::BBitmap(const BBitmap& source) : BBitmap(source, source.Flags()) {}

// Rebuilds a bitmap from the fields Archive() writes. The frame, colour space and data are
// required; flags and row length may be missing and then keep the defaults set here.
BBitmap::BBitmap(BMessage* archive) : BArchivable(archive) {
    if (archive == nullptr) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    BRect bounds;
    int32 space = 0;
    if (archive->FindRect("_frame", &bounds) != B_OK ||
        archive->FindInt32("_cspace", &space) != B_OK) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    int32 flags = 0;
    archive->FindInt32("_bmflags", &flags);
    // Views are never rebuilt from an archive.
    flags &= ~static_cast<int32>(B_BITMAP_ACCEPTS_VIEWS);
    int32 rowBytes = B_ANY_BYTES_PER_ROW;
    archive->FindInt32("_rowbytes", &rowBytes);
    const void* data = nullptr;
    ssize_t length = 0;
    if (archive->FindData("_data", B_RAW_TYPE, &data, &length) != B_OK || data == nullptr) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    // The number comes straight from the archive, so it is checked by convertible() before any
    // size is computed from it.
    const color_space cspace = static_cast<color_space>(space);
    int32 width, height;
    if (!convertible(cspace) || !pixel_size(bounds, &width, &height)) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    // Archives hold packed rows of the space's own length, and exactly the
    // bounds' worth of them: a short or oversized "_data", or one meant for
    // another space, is refused before anything is allocated.
    const int64 minRow = row_bytes_for(cspace, width);
    if (rowBytes == B_ANY_BYTES_PER_ROW)
        rowBytes = static_cast<int32>(minRow);
    // The product is taken in 64 bits so that it cannot overflow. A 30 by 10 bitmap of one-byte
    // pixels has rows of 32 bytes and must come with exactly 320 bytes of data.
    if (rowBytes != minRow || static_cast<int64>(rowBytes) * height != static_cast<int64>(length)) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    // InitObject() can still fail, for instance on the pixel limit, so the copy waits for its
    // status. On success the buffer is exactly length bytes, as checked above.
    InitObject(bounds, cspace, static_cast<uint32>(flags), rowBytes);
    if (fInitStatus == B_OK)
        std::memcpy(fBits.get(), data, static_cast<size_t>(length));
}

// The window was created for this bitmap, so it goes before the pixels are freed. Taking its lock
// first waits for a thread that is still using it.
BBitmap::~BBitmap() {
    if (fWindow != nullptr) {
        fWindow->Lock();
        delete fWindow;
    }
}

// Replaces pixels, geometry and flags with those of the source. The old offscreen window goes,
// together with the views in it, and a new one is made only if the source's flags ask for it. The
// test for self-assignment is essential, as the pixels to copy would otherwise be freed first.
BBitmap& BBitmap::operator=(const BBitmap& source) {
    if (this == &source)
        return *this;
    if (fWindow != nullptr) {
        fWindow->Lock();
        delete fWindow;
        // InitObject() sets fWindow only when the flags ask for views, so a stale pointer would
        // survive without this.
        fWindow = nullptr;
    }
    fBits.reset();
    if (source.InitCheck() != B_OK) {
        fInitStatus = B_BAD_VALUE;
        return *this;
    }
    InitObject(source.Bounds(), source.ColorSpace(), source.Flags(), source.BytesPerRow());
    CopyFrom(source);
    return *this;
}

// Sets up the bitmap from scratch and leaves the result in fInitStatus. Size and lengths are
// zeroed first and filled in only after the allocation succeeds, so a failure on the way leaves an
// empty bitmap without pixels.
void BBitmap::InitObject(BRect bounds, color_space space, uint32 flags, int32 bytesPerRow) {
    fBits.reset();
    fBitsLength = 0;
    fBytesPerRow = 0;
    fWidth = fHeight = 0;
    fBounds = bounds;
    fSpace = space;
    fFlags = flags;
    int32 width, height;
    if (!pixel_size(bounds, &width, &height) || row_bytes_for(space, width) == 0) {
        fInitStatus = B_BAD_VALUE;
        return;
    }
    // Multiplied in 64 bits, since two sides of 65536 would already overflow int32.
    if (static_cast<int64>(width) * height > kMaxPixels) {
        fInitStatus = B_NO_MEMORY;
        return;
    }
    const int64 minRow = row_bytes_for(space, width);
    int64 row = minRow;
    if (bytesPerRow != B_ANY_BYTES_PER_ROW) {
        // A caller's row may be longer than needed by up to 4096 bytes, but never shorter. For ten
        // one-byte pixels the minimum is 12, so 12 to 4108 is accepted.
        if (bytesPerRow < minRow || bytesPerRow > minRow + 4096) {
            fInitStatus = B_BAD_VALUE;
            return;
        }
        row = bytesPerRow;
    }
    const int64 length = row * height;
    // fBitsLength is an int32, and long padded rows can exceed it even when the pixel count is
    // within its limit.
    if (length > 0x7fffffff) {
        fInitStatus = B_NO_MEMORY;
        return;
    }
    fBits.reset(new (std::nothrow) uint8[static_cast<size_t>(length)]);
    if (!fBits) {
        fInitStatus = B_NO_MEMORY;
        return;
    }
    fWidth = width;
    fHeight = height;
    fBytesPerRow = static_cast<int32>(row);
    fBitsLength = static_cast<int32>(length);
    uint8 fill = 0;
    if ((flags & B_BITMAP_CLEAR_TO_WHITE) != 0) {
        // In B_CMAP8 a byte is a palette index, so white has to be looked up; the other spaces get
        // bytes of 0xff.
        fill = space == B_CMAP8 ? index_for_color(255, 255, 255) : 0xff;
    }
    std::memset(fBits.get(), fill, static_cast<size_t>(length));
    fInitStatus = B_OK;

    // Comes last because the window is handed this bitmap and needs its geometry and pixels in
    // place. If it cannot be created the bitmap counts as invalid, although the pixels exist.
    if ((flags & B_BITMAP_ACCEPTS_VIEWS) != 0) {
        fWindow = BPrivate::create_offscreen_window(this);
        if (fWindow == nullptr)
            fInitStatus = B_BAD_VALUE;
    }
}

// Copies raw rows without conversion. Callers have just run InitObject() with the source's bounds
// and colour space, so heights and pixel layout agree; nothing is copied if that call failed.
void BBitmap::CopyFrom(const BBitmap& source) {
    if (fInitStatus != B_OK)
        return;
    const int32 rowBytes = std::min(fBytesPerRow, source.fBytesPerRow);
    for (int32 y = 0; y < fHeight; y++) {
        std::memcpy(fBits.get() + static_cast<size_t>(y) * fBytesPerRow,
                    source.fBits.get() + static_cast<size_t>(y) * source.fBytesPerRow,
                    static_cast<size_t>(rowBytes));
    }
}

// Returns NULL instead of an invalid bitmap, so callers need not check InitCheck(). The caller
// owns the result.
BArchivable* BBitmap::Instantiate(BMessage* archive) {
    if (!validate_instantiation(archive, "BBitmap"))
        return nullptr;
    auto* bitmap = new BBitmap(archive);
    if (bitmap->InitCheck() != B_OK) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

// Writes the fields the archive constructor reads and stops at the first one that fails. The view
// flag is left out, as child views are not stored.
status_t BBitmap::Archive(BMessage* archive, bool deep) const {
    if (archive == nullptr)
        return B_BAD_VALUE;
    if (fInitStatus != B_OK)
        return fInitStatus;
    status_t status = BArchivable::Archive(archive, deep);
    if (status == B_OK)
        status = archive->AddRect("_frame", fBounds);
    if (status == B_OK)
        status = archive->AddInt32("_cspace", static_cast<int32>(fSpace));
    if (status == B_OK)
        status =
            archive->AddInt32("_bmflags", static_cast<int32>(fFlags & ~B_BITMAP_ACCEPTS_VIEWS));
    // Rows are stored at their natural length, whatever this bitmap's padding.
    const int32 rowBytes = static_cast<int32>(row_bytes_for(fSpace, fWidth));
    if (status == B_OK)
        status = archive->AddInt32("_rowbytes", rowBytes);
    if (status != B_OK)
        return status;
    // Without extra padding the buffer can be stored as one block. Otherwise the rows are packed
    // first: ten one-byte pixels in rows of 16 bytes are stored as 12, the length the archive
    // constructor insists on.
    if (rowBytes == fBytesPerRow)
        return archive->AddData("_data", B_RAW_TYPE, fBits.get(), fBitsLength);
    std::vector<uint8> packed(static_cast<size_t>(rowBytes) * fHeight);
    for (int32 y = 0; y < fHeight; y++)
        std::memcpy(packed.data() + static_cast<size_t>(y) * rowBytes,
                    fBits.get() + static_cast<size_t>(y) * fBytesPerRow,
                    static_cast<size_t>(rowBytes));
    return archive->AddData("_data", B_RAW_TYPE, packed.data(),
                            static_cast<ssize_t>(packed.size()));
}

// Takes no lock, since the pixels stay at one address while the bitmap is not reinitialized; it
// only reports whether there are pixels to use. Lock() is a different matter and concerns the
// offscreen window.
status_t BBitmap::LockBits(uint32* state) {
    if (state != nullptr)
        *state = 0;
    return fInitStatus == B_OK ? B_OK : B_NO_INIT;
}

void BBitmap::UnlockBits() {}

// Writes data starting at a byte offset into this bitmap, and does nothing if the arguments are
// unusable. Data of the same space is copied raw, row padding included; data of another space is
// converted pixel by pixel.
void BBitmap::SetBits(const void* data, int32 length, int32 offset, color_space space) {
    if (fInitStatus != B_OK || data == nullptr || length <= 0 || offset < 0 ||
        offset >= fBitsLength)
        return;
    if (space == fSpace) {
        // Cuts the copy at the end of the buffer: 100 bytes written 40 before the end copy only
        // 40.
        const int32 count = std::min(length, fBitsLength - offset);
        std::memcpy(fBits.get() + offset, data, static_cast<size_t>(count));
        return;
    }
    if (!convertible(space) || !convertible(fSpace))
        return;
    // The source is a run of pixels filling the rows from offset on, in
    // this bitmap's geometry but packed (no row padding).
    const size_t sourcePixel = bytes_per_pixel(space);
    const size_t targetPixel = bytes_per_pixel(fSpace);
    const color_map* map = system_colors();
    const uint8* in = static_cast<const uint8*>(data);
    // The division drops an incomplete pixel at the end of the data.
    int64 pixels = length / static_cast<int64>(sourcePixel);
    // Turns the byte offset into a pixel position. With rows of 16 bytes and one-byte pixels,
    // offset 35 is row 2, column 3.
    int32 y = offset / fBytesPerRow;
    int32 x = static_cast<int32>((offset % fBytesPerRow) / targetPixel);
    for (; pixels > 0 && y < fHeight; pixels--) {
        // Also catches a start inside the padding: with ten pixels in a row of 16 bytes, offset 26
        // gives column 10 of row 1 and moves on to row 2.
        if (x >= fWidth) {
            x = 0;
            if (++y >= fHeight)
                break;
        }
        uint8* out = fBits.get() + static_cast<size_t>(y) * fBytesPerRow + x * targetPixel;
        write_pixel(fSpace, out, read_pixel(space, in, map), map);
        in += sourcePixel;
        x++;
    }
}

// Fills the bitmap from its top left corner. Unlike in SetBits(), offset counts bytes into the
// source, and bytesPerRow describes the source's rows, so padded data can be read.
status_t BBitmap::ImportBits(const void* data, int32 length, int32 bytesPerRow, int32 offset,
                             color_space space) {
    if (fInitStatus != B_OK)
        return B_NO_INIT;
    if (data == nullptr || length <= 0 || offset < 0 || !convertible(space) || !convertible(fSpace))
        return B_BAD_VALUE;
    const size_t sourcePixel = bytes_per_pixel(space);
    // The default is a packed source row as wide as this bitmap, with no padding.
    if (bytesPerRow == B_ANY_BYTES_PER_ROW)
        bytesPerRow = static_cast<int32>(fWidth * sourcePixel);
    if (bytesPerRow <= 0)
        return B_BAD_VALUE;
    // Source rows that are too wide are clipped; narrower ones leave the pixels to their right
    // unchanged.
    const int32 rowPixels =
        static_cast<int32>(std::min<int64>(fWidth, bytesPerRow / static_cast<int64>(sourcePixel)));
    const uint8* in = static_cast<const uint8*>(data) + offset;
    int64 available = static_cast<int64>(length) - offset;
    const size_t targetPixel = bytes_per_pixel(fSpace);
    const color_map* map = system_colors();
    for (int32 y = 0; y < fHeight && available > 0; y++) {
        // The last row may be incomplete. With ten one-byte pixels per row, 25 bytes fill two rows
        // and five pixels of the third.
        const int32 count = static_cast<int32>(
            std::min<int64>(rowPixels, available / static_cast<int64>(sourcePixel)));
        uint8* out = fBits.get() + static_cast<size_t>(y) * fBytesPerRow;
        if (space == fSpace) {
            std::memcpy(out, in, count * sourcePixel);
        } else {
            for (int32 x = 0; x < count; x++)
                write_pixel(fSpace, out + x * targetPixel,
                            read_pixel(space, in + x * sourcePixel, map), map);
        }
        in += bytesPerRow;
        // Has to move in step with the source pointer. It may drop below zero after a partial last
        // row, which ends the loop.
        available -= bytesPerRow;
    }
    return B_OK;
}

status_t BBitmap::ImportBits(const BBitmap* source) {
    if (source == nullptr || source->InitCheck() != B_OK)
        return B_BAD_VALUE;
    return ImportBits(source, BPoint(0, 0), BPoint(0, 0), source->PixelWidth(),
                      source->PixelHeight());
}

// Copies a rectangle between bitmaps, converting if the spaces differ. Both spaces must be
// convertible even if they are equal. Returns B_BAD_VALUE if nothing is left after clipping.
status_t BBitmap::ImportBits(const BBitmap* source, BPoint from, BPoint to, int32 width,
                             int32 height) {
    if (fInitStatus != B_OK)
        return B_NO_INIT;
    if (source == nullptr || source->InitCheck() != B_OK || !convertible(source->fSpace) ||
        !convertible(fSpace) || width <= 0 || height <= 0)
        return B_BAD_VALUE;
    // Fractional points are rounded down to whole pixels, so -0.5 becomes -1 and is refused below.
    int32 fx = static_cast<int32>(std::floor(from.x)), fy = static_cast<int32>(std::floor(from.y));
    int32 tx = static_cast<int32>(std::floor(to.x)), ty = static_cast<int32>(std::floor(to.y));
    if (fx < 0 || fy < 0 || tx < 0 || ty < 0)
        return B_BAD_VALUE;
    // Clips to what both bitmaps have. Copying 32 columns from x = 20 of a 32-wide source leaves
    // min(32, 12, room in the target), at most 12.
    width = std::min({width, source->fWidth - fx, fWidth - tx});
    height = std::min({height, source->fHeight - fy, fHeight - ty});
    if (width <= 0 || height <= 0)
        return B_BAD_VALUE;
    const size_t sourcePixel = bytes_per_pixel(source->fSpace);
    const size_t targetPixel = bytes_per_pixel(fSpace);
    const color_map* map = system_colors();
    for (int32 y = 0; y < height; y++) {
        const uint8* in = source->fBits.get() + static_cast<size_t>(fy + y) * source->fBytesPerRow +
                          fx * sourcePixel;
        uint8* out = fBits.get() + static_cast<size_t>(ty + y) * fBytesPerRow + tx * targetPixel;
        if (source->fSpace == fSpace) {
            std::memmove(out, in, width * sourcePixel);
        } else {
            for (int32 x = 0; x < width; x++)
                write_pixel(fSpace, out + x * targetPixel,
                            read_pixel(source->fSpace, in + x * sourcePixel, map), map);
        }
    }
    return B_OK;
}

// Without an offscreen window the view is not added anywhere and stays with the caller.
void BBitmap::AddChild(BView* view) {
    if (fWindow != nullptr)
        fWindow->AddChild(view);
}

bool BBitmap::RemoveChild(BView* view) {
    return fWindow != nullptr && fWindow->RemoveChild(view);
}

int32 BBitmap::CountChildren() const {
    return fWindow != nullptr ? fWindow->CountChildren() : 0;
}

BView* BBitmap::ChildAt(int32 index) const {
    return fWindow != nullptr ? fWindow->ChildAt(index) : nullptr;
}

BView* BBitmap::FindView(const char* viewName) const {
    return fWindow != nullptr ? fWindow->FindView(viewName) : nullptr;
}

BView* BBitmap::FindView(BPoint point) const {
    return fWindow != nullptr ? fWindow->FindView(point) : nullptr;
}

// Locks the offscreen window for work with its views. Returns false for a bitmap that does not
// accept views, so call Unlock() only after a true result.
bool BBitmap::Lock() {
    return fWindow != nullptr && fWindow->Lock();
}

void BBitmap::Unlock() {
    if (fWindow != nullptr)
        fWindow->Unlock();
}

bool BBitmap::IsLocked() const {
    return fWindow != nullptr && fWindow->IsLocked();
}

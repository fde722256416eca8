// OffscreenBuffer: a bitmap with a drawing view and the part of it that is
// stale, for the views that draw through an off-screen buffer.
//
// Only the stale part is redrawn, clipped to it, and then the buffer is copied
// onto the screen view; everything runs on the window's thread.
#pragma once

#include <Bitmap.h>
#include <Region.h>

#include <functional>
#include <memory>

class BView;

namespace KToolkitPrivate {

class OffscreenBuffer {
public:
    // (Re)makes the buffer of width × height pixels, all stale; false when
    // the size is empty or too large.
    bool Init(float width, float height);
    void Reset();

    BBitmap* Bitmap() const { return fBitmap.get(); }
    // The view that draws into the bitmap (owned by the bitmap), or NULL.
    BView* View() const { return fView; }

    void Invalidate(BRect rect);
    bool NeedsUpdate() const { return fBitmap != nullptr && fStale.CountRects() > 0; }
    // Redraws the stale part with draw(view, frame of the stale part).
    void Update(const std::function<void(BView*, BRect)>& draw);
    // Copies the part under updateRect onto target.
    void DrawOnto(BView* target, BRect updateRect) const;

private:
    std::unique_ptr<BBitmap> fBitmap;
    BView* fView = nullptr; // owned by fBitmap
    BRegion fStale;
};

} // namespace KToolkitPrivate

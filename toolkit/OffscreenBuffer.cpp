/*
 * Keeps a picture in a bitmap together with the region of it that is out of date. Init() makes the
 * bitmap and marks it all stale, Update() has a callback repaint the stale region through a view
 * inside the bitmap, and DrawOnto() copies the result to a target.
 */
#include "OffscreenBuffer.h"

#include <View.h>

#include <cmath>

namespace KToolkitPrivate {

bool OffscreenBuffer::Init(float width, float height) {
    Reset();
    const float w = std::floor(width);
    const float h = std::floor(height);
    // Written as a negated test so that NaN is turned away too.
    if (!(w >= 1) || !(h >= 1))
        return false;
    const BRect bounds(0, 0, w - 1, h - 1);
    auto bitmap = std::make_unique<BBitmap>(bounds, B_RGB32, true);
    if (!bitmap->IsValid())
        return false;
    fView = new BView(bounds, "offscreen", B_FOLLOW_ALL, B_WILL_DRAW);
    // The bitmap now owns the view and deletes it, so Reset() merely clears the pointer.
    bitmap->AddChild(fView);
    fBitmap = std::move(bitmap);
    fStale.Set(bounds);
    return true;
}

void OffscreenBuffer::Reset() {
    fBitmap.reset();
    fView = nullptr;
    fStale.MakeEmpty();
}

void OffscreenBuffer::Invalidate(BRect rect) {
    if (fBitmap == nullptr)
        return;
    rect = rect & fBitmap->Bounds();
    if (rect.IsValid())
        fStale.Include(rect);
}

void OffscreenBuffer::Update(const std::function<void(BView*, BRect)>& draw) {
    if (!NeedsUpdate() || !fBitmap->Lock())
        return;
    // Emptied before drawing, so an area invalidated during draw stays stale for the next update.
    BRegion stale = fStale;
    fStale.MakeEmpty();
    fView->PushState();
    fView->ConstrainClippingRegion(&stale);
    draw(fView, stale.Frame());
    fView->PopState();
    fView->Sync();
    fBitmap->Unlock();
}

void OffscreenBuffer::DrawOnto(BView* target, BRect updateRect) const {
    if (fBitmap == nullptr)
        return;
    const BRect part = updateRect & fBitmap->Bounds();
    if (part.IsValid())
        target->DrawBitmap(fBitmap.get(), part, part);
}

} // namespace KToolkitPrivate

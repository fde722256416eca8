/*
 * A view that shows itself from an offscreen buffer, so that just the stale parts are drawn anew.
 * Draw() first brings the buffer up to date through DrawOffscreen(), which subclasses override,
 * and then copies it to the screen.
 */
#include "OffscreenView.h"

#include "OffscreenBuffer.h"

KOffscreenView::KOffscreenView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS),
      fBuffer(std::make_unique<KToolkitPrivate::OffscreenBuffer>()) {
    // The buffer covers every pixel: no background to erase first.
    SetViewColor(B_TRANSPARENT_COLOR);
}

KOffscreenView::~KOffscreenView() = default;

void KOffscreenView::AttachedToWindow() {
    BView::AttachedToWindow();
    // Width() is right minus left, one less than the number of pixels.
    fBuffer->Init(Bounds().Width() + 1, Bounds().Height() + 1);
}

void KOffscreenView::FrameResized(float newWidth, float newHeight) {
    fBuffer->Init(newWidth + 1, newHeight + 1);
    Invalidate();
}

void KOffscreenView::Draw(BRect updateRect) {
    if (fBuffer->Bitmap() == nullptr)
        fBuffer->Init(Bounds().Width() + 1, Bounds().Height() + 1);
    fBuffer->Update([this](BView* offscreen, BRect rect) { DrawOffscreen(offscreen, rect); });
    fBuffer->DrawOnto(this, updateRect);
}

// With redraw false the area is only marked stale, and the buffer is repainted at the next Draw(),
// whatever causes it.
void KOffscreenView::InvalidateBuffer(BRect rect, bool redraw) {
    fBuffer->Invalidate(rect);
    if (redraw)
        Invalidate(rect);
}

bool KOffscreenView::NeedUpdate() const {
    return fBuffer->NeedsUpdate();
}

void KOffscreenView::DrawOffscreen(BView* offscreen, BRect rect) {
    offscreen->SetHighColor(ViewColor());
    offscreen->FillRect(rect);
}

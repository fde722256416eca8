/*
 * Draws a view by way of an offscreen buffer: Draw has DrawOffscreen bring the buffer up to date
 * and then copies it onto the screen. The buffer gets its size when the view is attached and is
 * set up anew on each resize.
 */
#include "DblBuffView.h"

#include "OffscreenBuffer.h"

KDblBuffView::KDblBuffView(BRect frame, const char* name, uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags | B_WILL_DRAW | B_FRAME_EVENTS),
      fBuffer(std::make_unique<KToolkitPrivate::OffscreenBuffer>()) {
    // Keeps the server from erasing the view before Draw, which would flicker.
    SetViewColor(B_TRANSPARENT_COLOR);
}

KDblBuffView::~KDblBuffView() = default;

void KDblBuffView::AttachedToWindow() {
    BView::AttachedToWindow();
    // Width() is the distance between the edge pixels: bounds 0 to 99 give 99 but need 100 pixels,
    // hence the + 1.
    if (fBuffer->Bitmap() == nullptr)
        InitBuffer(Bounds().Width() + 1, Bounds().Height() + 1);
}

void KDblBuffView::FrameResized(float newWidth, float newHeight) {
    InitBuffer(newWidth + 1, newHeight + 1);
    Invalidate();
}

void KDblBuffView::Draw(BRect updateRect) {
    fBuffer->Update([this](BView* offscreen, BRect rect) { DrawOffscreen(offscreen, rect); });
    fBuffer->DrawOnto(this, updateRect);
}

bool KDblBuffView::InitBuffer(float width, float height) {
    return fBuffer->Init(width, height);
}

BBitmap* KDblBuffView::DblBuffer() const {
    return fBuffer->Bitmap();
}

BView* KDblBuffView::OffscreenView() const {
    return fBuffer->View();
}

void KDblBuffView::InvalidateBuffer(BRect rect, bool redraw) {
    fBuffer->Invalidate(rect);
    if (redraw)
        Invalidate(rect);
}

void KDblBuffView::DrawOffscreen(BView* offscreen, BRect rect) {
    offscreen->SetHighColor(ViewColor());
    offscreen->FillRect(rect);
}

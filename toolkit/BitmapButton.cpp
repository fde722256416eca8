/*
 * Draws a picture, chosen by the button's value, centred over what KButton draws. The button owns
 * its on and off pictures, so setting a new one deletes the one it replaces. SetBitmapFromResource
 * loads a picture and hands it to SetBitmap.
 */
#include "BitmapButton.h"

#include "ResourceIcon.h"

#include <Bitmap.h>

#include <cmath>

KBitmapButton::KBitmapButton(BRect frame, const char* name, const char* label, BBitmap* on,
                             BBitmap* off, BMessage* message, uint32 behaviour, uint32 resizingMode,
                             uint32 flags)
    : KButton(frame, name, label, message, behaviour, resizingMode, flags), fOn(on), fOff(off) {}

KBitmapButton::~KBitmapButton() = default;

BBitmap* KBitmapButton::ShownBitmap() const {
    // Without an on picture, the off picture serves for every value. With both, 0 shows the off
    // picture and 1 the on picture.
    if (fOn == nullptr || (Value() == 0 && fOff != nullptr))
        return fOff.get();
    if (Value() == 1)
        return fOn.get();
    return nullptr;
}

void KBitmapButton::Draw(BRect updateRect) {
    KButton::Draw(updateRect);
    const BBitmap* bitmap = ShownBitmap();
    if (bitmap == nullptr)
        return;
    const BRect bounds = Bounds();
    const BRect picture = bitmap->Bounds();
    // Whole pixels: a picture placed between pixels would be drawn blurred.
    BPoint where(std::floor((bounds.Width() - picture.Width()) / 2),
                 std::floor((bounds.Height() - picture.Height()) / 2));
    // The picture moves one pixel right and down while the button is pressed.
    if (IsPressed())
        where += BPoint(1, 1);
    SetDrawingMode(B_OP_OVER);
    DrawBitmap(bitmap, where);
    SetDrawingMode(B_OP_COPY);
}

// The bitmap changes owner only when which is 0 or 1; on B_ERROR it still belongs to the caller.
status_t KBitmapButton::SetBitmap(BBitmap* bitmap, int32 which) {
    if (which == 1)
        fOn.reset(bitmap);
    else if (which == 0)
        fOff.reset(bitmap);
    else
        return B_ERROR;
    return B_OK;
}

status_t KBitmapButton::SetBitmapFromResource(uint32 type, const char* name, int32 which,
                                              BResources*) {
    // Checked before loading, because SetBitmap would refuse another index after release had
    // already given up ownership, and the bitmap would leak.
    if (which != 0 && which != 1)
        return B_ERROR;
    std::unique_ptr<BBitmap> bitmap = toolkit_private::bitmap_from_icon_resource(type, name);
    if (bitmap == nullptr)
        return B_ERROR;
    return SetBitmap(bitmap.release(), which);
}

/*
 * Draws a menu item with a picture to the left of its label. GetContentSize enlarges the base
 * item's size to fit the picture; DrawContent draws the picture, moves the pen and lets BMenuItem
 * draw the label. The item owns the bitmap until ReleaseBitmap hands it to the caller.
 */
#include "BitmapMenuItem.h"

#include <Bitmap.h>
#include <Menu.h>

#include <algorithm>

namespace {

// Where the label starts, measured from the picture's left edge.
constexpr float kLabelOffset = 22;
// Room between the picture and the label in the item's width.
constexpr float kPictureGap = 5;

} // namespace

KBitmapMenuItem::KBitmapMenuItem(const char* label, BBitmap* bitmap, BMessage* message,
                                 char shortcut, uint32 modifiers)
    : BMenuItem(label, message, shortcut, modifiers), fBitmap(bitmap) {}

KBitmapMenuItem::KBitmapMenuItem(const char* label, BBitmap* bitmap, BMenu* submenu,
                                 BMessage* message)
    : BMenuItem(submenu, message), fBitmap(bitmap) {
    // BMenuItem labels a submenu item with the menu's name, so the given label replaces it here.
    SetLabel(label != NULL ? label : "");
}

KBitmapMenuItem::~KBitmapMenuItem() = default;

BBitmap* KBitmapMenuItem::Bitmap() const {
    return fBitmap.get();
}

void KBitmapMenuItem::SetBitmap(BBitmap* bitmap) {
    fBitmap.reset(bitmap);
}

BBitmap* KBitmapMenuItem::ReleaseBitmap() {
    return fBitmap.release();
}

void KBitmapMenuItem::GetContentSize(float* width, float* height) {
    float w = 0;
    float h = 0;
    BMenuItem::GetContentSize(&w, &h);
    if (fBitmap != NULL) {
        const BRect bounds = fBitmap->Bounds();
        h = std::max(h, bounds.Height());
        // A picture 16 pixels wide has a bounds width of 15 and so adds 20.
        w += bounds.Width() + kPictureGap;
    }
    if (width != NULL)
        *width = w;
    if (height != NULL)
        *height = h;
}

void KBitmapMenuItem::DrawContent() {
    BMenu* menu = Menu();
    if (menu != NULL && fBitmap != NULL) {
        const BPoint pen = menu->PenLocation();
        menu->SetDrawingMode(B_OP_OVER);
        menu->DrawBitmap(fBitmap.get(), ContentLocation());
        menu->SetDrawingMode(B_OP_COPY);
        // The base class draws the label from the pen, so a pen at 10 is moved to 32. The position
        // was read before the picture was drawn, and the height is kept.
        menu->MovePenTo(pen.x + kLabelOffset, pen.y);
    }
    BMenuItem::DrawContent();
}

// KBitmapButton: a KButton that shows one picture for each of its values
// (the pause/play and stop buttons, the entry buttons of a navigation bar).
//
// The button owns both pictures. With only an off picture it shows that
// one whatever the value; with only an on picture it shows nothing at 0.
// Pictures can come from the program's compiled-in resources ('ICON' 32 x 32
// and 'MICN' 16 x 16, 8-bit colour-mapped).
#pragma once

#include "KButton.h"

#include <memory>

class BBitmap;
class BResources;

class KBitmapButton : public KButton {
public:
    // Takes both bitmaps (either may be NULL) and the message.
    KBitmapButton(BRect frame, const char* name, const char* label, BBitmap* on, BBitmap* off,
                  BMessage* message, uint32 behaviour, uint32 resizingMode, uint32 flags);
    ~KBitmapButton() override;

    void Draw(BRect updateRect) override;

    // which 1: the on bitmap, 0: the off bitmap; takes the bitmap and
    // deletes the one it replaces. B_ERROR (bitmap not taken) for any other
    // which. Does not redraw.
    virtual status_t SetBitmap(BBitmap* bitmap, int32 which);
    // Loads the picture named name of that type from the program's own
    // resources (the resources argument is not consulted and may be NULL).
    // B_ERROR for another type, a missing resource or one too short for the
    // picture; the button is then unchanged.
    virtual status_t SetBitmapFromResource(uint32 type, const char* name, int32 which,
                                           BResources* resources);

    // The bitmaps (owned by the button), or NULL.
    BBitmap* OnBitmap() const { return fOn.get(); }
    BBitmap* OffBitmap() const { return fOff.get(); }
    // The picture Draw shows for the current value, or NULL.
    BBitmap* ShownBitmap() const;

private:
    std::unique_ptr<BBitmap> fOn;
    std::unique_ptr<BBitmap> fOff;
};

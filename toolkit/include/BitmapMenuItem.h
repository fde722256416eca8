// KBitmapMenuItem: a menu item with a small picture before its label (the
// application menu of the window base shows the program's mini icon this way).
//
// The item owns its bitmap; ReleaseBitmap hands it back to the caller
// instead. The label starts 22 pixels after the picture's left edge, so
// 16-pixel icons line up with labels of plain items.
#pragma once

#include <MenuItem.h>

#include <memory>

class BBitmap;
class BMenu;
class BMessage;

class KBitmapMenuItem : public BMenuItem {
public:
    // Takes the bitmap (may be NULL) and the message.
    KBitmapMenuItem(const char* label, BBitmap* bitmap, BMessage* message, char shortcut = 0,
                    uint32 modifiers = 0);
    // Takes the bitmap, the submenu and the message.
    KBitmapMenuItem(const char* label, BBitmap* bitmap, BMenu* submenu, BMessage* message = NULL);
    ~KBitmapMenuItem() override;

    // The item's bitmap (still owned by the item), or NULL.
    BBitmap* Bitmap() const;
    // Takes the new bitmap and deletes the old one.
    void SetBitmap(BBitmap* bitmap);
    // Forgets the bitmap without deleting it; the caller owns what it returns.
    BBitmap* ReleaseBitmap();

protected:
    void GetContentSize(float* width, float* height) override;
    void DrawContent() override;

private:
    std::unique_ptr<BBitmap> fBitmap;
};

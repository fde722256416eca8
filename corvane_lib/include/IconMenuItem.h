// KIconMenuItem: a menu item that shows a 16 x 16 icon before its label.
//
// The icon lives in the item's icon holder; Icon() hands out its bitmap so
// a caller can draw or copy an icon of its own into it. Entry items
// (KEntryMenuItem) fill it from their entry.
#pragma once

#include <MenuItem.h>

#include <IconCache.h>

class BBitmap;
class BMenu;
class BMessage;

class KIconMenuItem : public BMenuItem {
public:
    // icon (may be NULL) is taken over by the item's holder; the submenu and
    // the message are taken by the platform item.
    KIconMenuItem(BBitmap* icon, BMenu* submenu, BMessage* message);
    KIconMenuItem(BBitmap* icon, const char* label, BMessage* message, char shortcut = 0,
                  uint32 modifiers = 0);

    // The holder's 16 x 16 bitmap, still owned by the item.
    BBitmap* Icon();

protected:
    void GetContentSize(float* width, float* height) override;
    void DrawContent() override;
    // Called before the icon is first handed out or drawn, so a subclass can
    // fill the holder only when the item is seen.
    virtual void FillIcon() {}

    KIconCache fIconCache;
};

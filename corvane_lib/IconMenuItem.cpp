/*
 * Draws a menu item with a mini icon to the left of its label. Icon and DrawContent call FillIcon
 * first, so a subclass can put off loading the icon until it is needed, as KEntryMenuItem does for
 * a BEntry.
 */
#include <IconMenuItem.h>

#include <Menu.h>
#include <View.h>

#include <algorithm>

namespace {

// The label starts this far right of the icon's left edge.
constexpr float kLabelOffset = 22;

} // namespace

KIconMenuItem::KIconMenuItem(BBitmap* icon, BMenu* submenu, BMessage* message)
    : BMenuItem(submenu, message), fIconCache(B_MINI_ICON) {
    fIconCache.Init(B_MINI_ICON, icon);
}

KIconMenuItem::KIconMenuItem(BBitmap* icon, const char* label, BMessage* message, char shortcut,
                             uint32 modifiers)
    : BMenuItem(label, message, shortcut, modifiers), fIconCache(B_MINI_ICON) {
    fIconCache.Init(B_MINI_ICON, icon);
}

BBitmap* KIconMenuItem::Icon() {
    FillIcon();
    return fIconCache.Icon(B_MINI_ICON);
}

void KIconMenuItem::GetContentSize(float* width, float* height) {
    BMenuItem::GetContentSize(width, height);
    if (height != NULL)
        *height = std::max(*height, 20.0f);
    // The label moves right by 22, which leaves 8 of the 30 after it.
    if (width != NULL)
        *width += 30;
}

void KIconMenuItem::DrawContent() {
    BMenu* menu = Menu();
    if (menu == NULL)
        return;
    FillIcon();
    // Read before the icon is drawn, so that the drawing cannot shift the label.
    const BPoint pen = menu->PenLocation();
    menu->SetDrawingMode(B_OP_OVER);
    fIconCache.DrawIcon(menu, ContentLocation(), false, false);
    menu->SetDrawingMode(B_OP_COPY);
    menu->MovePenTo(pen.x + kLabelOffset, pen.y);
    BMenuItem::DrawContent();
}

/*
 * Provides a menu item that cannot be chosen and shows as an etched line, drawn through the menu
 * that owns it.
 */
#include <SeparatorItem.h>

#include <Menu.h>

#include <cmath>

BSeparatorItem::BSeparatorItem() : BMenuItem("", NULL) {
    // Calls the base class directly, because this class's own SetEnabled ignores its argument and
    // would leave the item enabled.
    BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;

void BSeparatorItem::SetEnabled(bool) {
    // Never chosen.
}

void BSeparatorItem::GetContentSize(float* width, float* height) {
    if (width != NULL)
        *width = 0;
    if (height != NULL)
        *height = 4;
}

void BSeparatorItem::Draw() {
    BMenu* menu = Menu();
    if (menu == NULL)
        return;
    const BRect frame = Frame();
    const rgb_color background = ui_color(B_MENU_BACKGROUND_COLOR);
    menu->SetHighColor(background);
    menu->FillRect(frame);
    // A dark line with a light one just below it looks engraved.
    const float y = frame.top + std::floor(frame.Height() / 2);
    menu->SetHighColor(tint_color(background, B_DARKEN_2_TINT));
    menu->StrokeLine(BPoint(frame.left + 4, y), BPoint(frame.right - 4, y));
    menu->SetHighColor(tint_color(background, B_LIGHTEN_2_TINT));
    menu->StrokeLine(BPoint(frame.left + 4, y + 1), BPoint(frame.right - 4, y + 1));
}

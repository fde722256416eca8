/*
 * Draws a menu's items itself, after a layout pass and a background hook that paints nothing here.
 */
#include "SkinMenu.h"

#include <MenuItem.h>

namespace {

// Reaches an item's protected Draw: the menu draws its items itself.
class ItemDrawer : public BMenuItem {
public:
    // Naming the member through the derived class satisfies the protected access, and the call
    // stays virtual, so an item's own override runs.
    static void DrawItem(BMenuItem* item) { (item->*(&ItemDrawer::Draw))(); }
};

} // namespace

KSkinMenu::KSkinMenu(const char* name, menu_layout layout) : BMenu(name, layout) {
    SetViewColor(0, 100, 0);
}

KSkinMenu::~KSkinMenu() = default;

void KSkinMenu::Draw(BRect updateRect) {
    LayoutItems();
    DrawBackground(updateRect);
    const int32 count = CountItems();
    for (int32 i = 0; i < count; i++) {
        BMenuItem* item = ItemAt(i);
        if (item->Frame().Intersects(updateRect))
            ItemDrawer::DrawItem(item);
    }
}

void KSkinMenu::DrawBackground(BRect) {}

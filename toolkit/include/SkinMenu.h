// KSkinMenu: a menu that paints no background of its own, so the items sit
// on the menu's view colour (a dark green) or on whatever a subclass puts
// there in DrawBackground.
#pragma once

#include <Menu.h>

class KSkinMenu : public BMenu {
public:
    explicit KSkinMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    ~KSkinMenu() override;

    // The items, over DrawBackground instead of the menu's plain fill.
    void Draw(BRect updateRect) override;
    // Draws nothing here.
    virtual void DrawBackground(BRect updateRect);
};

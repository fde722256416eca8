// BMenuBar: a row of menus along the top of a window.
//
// Clicking an item opens its menu in a window of its own; the shortcuts of
// every item under the bar reach the window through its shortcut path (the
// bar the window answers from KeyMenuBar, else its first menu bar). The
// window hears MenusBeginning before menus open and MenusEnded after.
#pragma once

#include <Menu.h>

enum menu_bar_border {
    B_BORDER_FRAME = 0,
    B_BORDER_CONTENTS = 1,
    B_BORDER_EACH_ITEM = 2,
};

class BMenuBar : public BMenu {
public:
    BMenuBar(BRect frame, const char* name,
             uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
             menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
    ~BMenuBar() override;

    virtual void SetBorder(menu_bar_border border);
    menu_bar_border Border() const;

    void AttachedToWindow() override;
    void DetachedFromWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void MouseUp(BPoint where) override;
    void MessageReceived(BMessage* message) override;

    // Opens the menu of the item at index and tracks it (from the window's thread).
    void OpenMenu(int32 index, bool sticky);

private:
    int32 ItemIndexAt(BPoint where) const;

    menu_bar_border fBorder;
    bool fResizeToFit;
    bool fTracking; // a session this bar started is running
};

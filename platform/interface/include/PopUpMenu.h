// BPopUpMenu: a menu opened at a point, on its own.
//
// Go() from a window's thread keeps that window drawing its updates while
// it waits. The asynchronous Go answers NULL at once; the chosen item is then
// invoked when deliversMessage is set (and the menu deleted afterwards when
// SetAsyncAutoDestruct is on).
#pragma once

#include <Menu.h>

class BPopUpMenu : public BMenu {
public:
    explicit BPopUpMenu(const char* name, bool radioMode = true, bool labelFromMarked = true,
                        menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BPopUpMenu() override;

    // where: screen coordinates of the menu's left-top. Answers the chosen
    // item (owned by the menu) or NULL. With openAnyway the menu stays open
    // when the button goes up at once.
    BMenuItem* Go(BPoint where, bool deliversMessage = false, bool openAnyway = false,
                  bool async = false);
    BMenuItem* Go(BPoint where, bool deliversMessage, bool openAnyway, BRect clickToOpen,
                  bool async = false);

    void SetAsyncAutoDestruct(bool on);
    bool AsyncAutoDestruct() const;

private:
    bool fAutoDestruct;
};

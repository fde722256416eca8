// BMenu: a list of items shown in a column or a row.
//
// A menu is a view: a menu bar lives in its window, every other menu is put
// into a window of its own while it is open (see MenuTracker). The menu owns
// its items; an item owns its submenu. Changing items of an open menu from a
// thread that does not hold its window posts the relayout to that window.
#pragma once

#include <View.h>

#include <vector>

class BMenuItem;
class BMessenger;
namespace BPrivate {
class MenuTracker;
}

enum menu_layout {
    B_ITEMS_IN_ROW = 0,
    B_ITEMS_IN_COLUMN = 1,
    B_ITEMS_IN_MATRIX = 2,
};

// States of AddDynamicItem while the menu opens.
enum add_state {
    B_INITIAL_ADD = 0,
    B_PROCESSING = 1,
    B_ABORT = 2,
};

class BMenu : public BView {
public:
    explicit BMenu(const char* name, menu_layout layout = B_ITEMS_IN_COLUMN);
    ~BMenu() override;

    // Takes the item; false (item not taken) when index is out of range.
    bool AddItem(BMenuItem* item);
    bool AddItem(BMenuItem* item, int32 index);
    // Takes the submenu under a new item named after it.
    bool AddItem(BMenu* submenu);
    bool AddItem(BMenu* submenu, int32 index);
    bool AddSeparatorItem();
    // Hands the item back to the caller.
    bool RemoveItem(BMenuItem* item);
    // Deleted by these.
    BMenuItem* RemoveItem(int32 index);
    bool RemoveItem(BMenu* submenu);
    bool RemoveItems(int32 index, int32 count, bool deleteItems = false);

    int32 CountItems() const;
    BMenuItem* ItemAt(int32 index) const;
    BMenu* SubmenuAt(int32 index) const;
    int32 IndexOf(BMenuItem* item) const;
    int32 IndexOf(BMenu* submenu) const;
    // Searched in submenus as well.
    BMenuItem* FindItem(const char* label) const;
    BMenuItem* FindItem(uint32 command) const;
    BMenuItem* FindMarked();
    int32 FindMarkedIndex();

    virtual status_t SetTargetForItems(BHandler* target);
    virtual status_t SetTargetForItems(BMessenger messenger);
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const;
    // One marked item at most; invoking an item marks it.
    virtual void SetRadioMode(bool on);
    bool IsRadioMode() const;
    // The superitem's label follows the marked item (radio mode implied).
    virtual void SetLabelFromMarked(bool on);
    bool IsLabelFromMarked() const;
    void SetMaxContentWidth(float width);
    float MaxContentWidth() const;
    menu_layout Layout() const;

    BMenuItem* Superitem() const;
    BMenu* Supermenu() const;

    // The item under the pointer or the keyboard, or NULL.
    BMenuItem* CurrentSelection() const;

    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void GetPreferredSize(float* width, float* height) override;
    void MessageReceived(BMessage* message) override;

protected:
    // Called while the menu opens: B_INITIAL_ADD once, then B_PROCESSING
    // while it answers true, and B_ABORT when the menu closes before that.
    virtual bool AddDynamicItem(add_state state);

    // Lays the items out (view coordinates) and sets the preferred size.
    virtual void LayoutItems();
    void SetItemFrame(BMenuItem* item, BRect frame);
    // Relayout and redraw, now when the window is ours, else posted.
    void Refresh();
    // Shows the item at index as selected (-1: none).
    void Select(int32 index);

private:
    friend class BMenuItem;
    friend class BPrivate::MenuTracker;

    void ItemChanged(BMenuItem* item);
    void ItemMarked(BMenuItem* item);

    std::vector<BMenuItem*> fItems; // owned
    menu_layout fLayout;
    BMenuItem* fSuperitem; // borrowed; the item holding this menu, or NULL
    int32 fSelected;
    float fMaxContentWidth;
    float fPreferredWidth;
    float fPreferredHeight;
    bool fEnabled;
    bool fRadioMode;
    bool fLabelFromMarked;
    bool fLaidOut;
};

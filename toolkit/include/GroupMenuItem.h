// KGroupMenuItem: a menu item that belongs to one radio group of its menu.
//
// Marking an item unmarks the other items of the same group in the same
// menu and leaves every other item alone, so one menu can hold several
// independent radio groups (a view menu's sort order and its icon size, say).
// The menu itself must not be in radio mode, which would act across groups.
#pragma once

#include <MenuItem.h>

class KGroupMenuItem : public BMenuItem {
public:
    // group is typically a four-character code. Takes the message.
    KGroupMenuItem(uint32 group, const char* label, BMessage* message, char shortcut = 0,
                   uint32 modifiers = 0);
    ~KGroupMenuItem() override;

    uint32 GroupID() const { return fGroup; }

    void SetMarked(bool mark) override;

private:
    uint32 fGroup;
};

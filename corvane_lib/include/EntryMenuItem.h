// KEntryMenuItem: a menu item for one entry, with the entry's icon.
//
// Invoking it sends a copy of its message (or of the one given) with the
// entry's ref added as "refs"; the window owning the menu decides what that
// means.
#pragma once

#include <Entry.h>

#include <IconMenuItem.h>

class BEntry;
class BMenu;
class BMessage;
class KPureEntry;

class KEntryMenuItem : public KIconMenuItem {
public:
    // Labelled with the entry's name; the message (and the submenu) are
    // taken by the item, the entries only read.
    KEntryMenuItem(KPureEntry* entry, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    KEntryMenuItem(BEntry* entry, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    KEntryMenuItem(const char* label, BEntry* entry, BMessage* message, char shortcut = 0,
                   uint32 modifiers = 0);
    KEntryMenuItem(BEntry* entry, BMenu* submenu, BMessage* message);
    KEntryMenuItem(const char* label, BEntry* entry, BMenu* submenu, BMessage* message);

    status_t Invoke(BMessage* message = NULL) override;

    // Owned by the item.
    const entry_ref* Ref() const { return &fRef; }
    status_t GetRef(entry_ref* ref) const;

protected:
    // The entry's icon is read when the item is first drawn: a menu of a
    // large folder lists its names without reading every file's type.
    void FillIcon() override;

private:
    entry_ref fRef;
    bool fIconRead = false;
};

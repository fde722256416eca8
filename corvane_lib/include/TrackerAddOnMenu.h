// KTrackerAddOnMenu: the "Add-Ons" menu, one item per installed file-manager
// add-on.
//
// The "Tracker" subfolders of the system and the user add-ons folders are
// listed together, links followed, sorted by label; a missing folder is
// skipped. A file named "Tool-T" is listed as "Tool" with Command-Option-T.
// Each item's message is a copy of the template with entry_ref "refs" = the
// add-on file; the window that gets it runs the add-on (KInvokeTrackerAddOn).
// The menu is filled once, at construction.
#pragma once

#include <Menu.h>

#include <memory>

class BEntry;
class BMenuItem;
class BMessage;

class KTrackerAddOnMenu : public BMenu {
public:
    // Takes template (may be NULL: items then carry only "refs").
    KTrackerAddOnMenu(const char* name, BMessage* templateMessage,
                      menu_layout layout = B_ITEMS_IN_COLUMN);
    ~KTrackerAddOnMenu() override;

    void BuildMenu();
    // The item for one add-on file (the caller owns it); NULL when the entry
    // has no ref.
    BMenuItem* MakeEntryMenuItem(BEntry* entry);

private:
    std::unique_ptr<BMessage> fTemplate;
};

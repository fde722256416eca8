// KAncestorMenu: the chain of parent folders of the shown folder.
//
// SetEntry rebuilds it: the parent first (Command-Up), up to the root, then
// a separator and the folder itself (Command-.). Each item sends a copy of
// the template with its ref as "refs".
#pragma once

#include <Menu.h>

#include <memory>

class BEntry;
class BMessage;
class KPureEntry;

class KAncestorMenu : public BMenu {
public:
    // Takes the template.
    KAncestorMenu(const char* name, BMessage* message, menu_layout layout = B_ITEMS_IN_COLUMN);
    ~KAncestorMenu() override;

    // The entries are only read. The entry form walks up through the entry
    // holders, so virtual volumes lead back to the file they came from; the
    // folder's own item then also carries "force", to show it again.
    void SetEntry(BEntry* entry);
    void SetEntry(KPureEntry* entry);

private:
    BMessage* CopyTemplate() const;

    std::unique_ptr<BMessage> fTemplate;
};

// KDirectoryMenu: a cascading menu of a folder's contents.
//
// Nothing is listed until the menu opens; each opening rebuilds the listed
// part (items the owner added before the first opening stay on top) one
// entry per platform call, so a large folder does not freeze the menu.
// Every item sends a copy of the template message with its ref as "refs" to
// the target set on the menu (SetTarget). Subfolders cascade into menus of
// their own, built the same way when they open.
#pragma once

#include <Entry.h>
#include <Invoker.h>
#include <Menu.h>

#include <memory>
#include <vector>

class BDirectory;
class BMenuItem;
class BMessage;

// The first item is the folder's parent (a cascading menu), then a separator.
constexpr uint32 K_DIRECTORY_MENU_PARENT = 0x01;
// Files are listed as disabled items.
constexpr uint32 K_DIRECTORY_MENU_FILES_DISABLED = 0x02;
// Symbolic links are followed before an entry's kind is decided.
constexpr uint32 K_DIRECTORY_MENU_TRAVERSE = 0x04;

class KDirectoryMenu : public BMenu, public BInvoker {
public:
    // Both take the template (copied for every item, deleted with the menu).
    KDirectoryMenu(const char* name, BEntry* folder, BMessage* message, uint32 flags,
                   menu_layout layout = B_ITEMS_IN_COLUMN);
    // Named after the folder.
    KDirectoryMenu(entry_ref* folder, BMessage* message, uint32 flags,
                   menu_layout layout = B_ITEMS_IN_COLUMN);
    ~KDirectoryMenu() override;

    // The listed folder is only read when the menu opens.
    void BuildMenu() {}

    const entry_ref* Folder() const { return &fFolder; }
    uint32 Flags() const { return fFlags; }

    // Driven by the platform while the menu opens (public so the owner of a
    // menu shown by other means can fill it the same way).
    bool AddDynamicItem(add_state state) override;

protected:
    // The item of an entry that is not a folder (the caller sets it up
    // further); the message is taken.
    virtual BMenuItem* MakeEntryMenuItem(const char* label, BEntry* entry, BMessage* message);

private:
    void StartListing();
    bool ListNext();
    void EndListing(bool keep);
    BMessage* CopyTemplate() const;

    int32 fFirstDynamic = -1;
    uint32 fFlags;
    entry_ref fFolder;
    std::unique_ptr<BDirectory> fListing;
    std::unique_ptr<BMessage> fTemplate;
    std::vector<std::unique_ptr<BMenuItem>> fPending;
};

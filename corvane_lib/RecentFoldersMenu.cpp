/*
 * Fills a menu with the system's recent folders each time it is attached to a window, giving each
 * folder a directory submenu. Attaching empties the menu and asks the roster again, so a folder
 * deleted since the last time drops out. An item and its submenu each get their own copy of the
 * template message, or an empty message when there is no template.
 */
#include <RecentFoldersMenu.h>

#include <Entry.h>
#include <Message.h>
#include <Roster.h>

#include <DirectoryMenu.h>
#include <EntryMenuItem.h>

namespace {

constexpr int32 kMaxRecent = 20;

// Links followed, files enabled; 0x08 is kept from the saved form.
constexpr uint32 kRecentFolderFlags = K_DIRECTORY_MENU_TRAVERSE | 0x08;

} // namespace

KRecentFoldersMenu::KRecentFoldersMenu(const char* name, BMessage* message, uint32 flags,
                                       menu_layout layout)
    : BMenu(name, layout), fFlags(flags), fTemplate(message) {}

KRecentFoldersMenu::~KRecentFoldersMenu() = default;

void KRecentFoldersMenu::Rebuild() {
    RemoveItems(0, CountItems(), true);
    if (be_roster == NULL)
        return;
    BMessage list;
    // The limit applies to the roster's list, before the checks below: 20 refs with 3 folders gone
    // give 17 items.
    be_roster->GetRecentFolders(&list, kMaxRecent);
    entry_ref ref;
    for (int32 i = 0; list.FindRef("refs", i, &ref) == B_OK; i++) {
        // Below 0 are virtual volumes (and -1 no volume at all).
        if (ref.device < 0)
            continue;
        BEntry entry(&ref);
        if (entry.InitCheck() != B_OK || !entry.Exists())
            continue;
        auto* menu =
            new KDirectoryMenu("", &entry, fTemplate ? new BMessage(*fTemplate) : new BMessage(),
                               kRecentFolderFlags, B_ITEMS_IN_COLUMN);
        AddItem(new KEntryMenuItem(ref.name, &entry, menu,
                                   fTemplate ? new BMessage(*fTemplate) : new BMessage()));
    }
}

void KRecentFoldersMenu::AttachedToWindow() {
    Rebuild();
    BMenu::AttachedToWindow();
}

void KRecentFoldersMenu::DetachedFromWindow() {}

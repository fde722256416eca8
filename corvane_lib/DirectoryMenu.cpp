/*
 * Lists a folder as a menu, built in steps while the menu opens, with a nested menu of the same
 * class for each subfolder. AddDynamicItem drives the work: StartListing clears the previous
 * listing and opens the folder, ListNext reads one entry per call into fPending, and EndListing
 * either sorts the pending items into the menu or deletes them. Submenus list their own folders
 * when they are opened in turn.
 */
#include <DirectoryMenu.h>

#include <Directory.h>
#include <Message.h>
#include <Path.h>
#include <SymLink.h>

#include <EntryMenuItem.h>

#include <algorithm>
#include <cstring>

namespace {

// A longer chain is taken for a loop.
constexpr int kMaxLinkHops = 32;

// Flags a subfolder's menu inherits.
constexpr uint32 kInheritedFlags = 0x0E;

entry_ref ref_of(BEntry* entry) {
    entry_ref ref;
    if (entry != NULL)
        entry->GetRef(&ref);
    return ref;
}

// Moves entry to the end of its link chain. An entry whose chain breaks,
// ends at nothing or loops is left as the link itself.
void follow_links(BEntry* entry) {
    // Works on a copy, so the early returns leave the caller's entry untouched. A relative target
    // is resolved against the folder of the current link, which is why the parent is fetched anew
    // at each hop.
    BEntry current(*entry);
    for (int hop = 0; current.IsSymLink(); hop++) {
        if (hop == kMaxLinkHops)
            return;
        BDirectory parent;
        if (current.GetParent(&parent) != B_OK)
            return;
        BSymLink link(&current);
        BPath target;
        if (link.MakeLinkedPath(&parent, &target) < 0 || current.SetTo(target.Path()) != B_OK)
            return;
    }
    if (current.Exists())
        *entry = current;
}

} // namespace

KDirectoryMenu::KDirectoryMenu(const char* name, BEntry* folder, BMessage* message, uint32 flags,
                               menu_layout layout)
    : BMenu(name, layout), fFlags(flags), fFolder(ref_of(folder)), fTemplate(message) {}

KDirectoryMenu::KDirectoryMenu(entry_ref* folder, BMessage* message, uint32 flags,
                               menu_layout layout)
    : BMenu(folder != NULL && folder->name != NULL ? folder->name : "", layout), fFlags(flags),
      fTemplate(message) {
    if (folder != NULL)
        fFolder = *folder;
}

KDirectoryMenu::~KDirectoryMenu() = default;

BMessage* KDirectoryMenu::CopyTemplate() const {
    return fTemplate ? new BMessage(*fTemplate) : NULL;
}

BMenuItem* KDirectoryMenu::MakeEntryMenuItem(const char* label, BEntry* entry, BMessage* message) {
    return new KEntryMenuItem(label, entry, message, 0, 0);
}

// The menu calls this with B_INITIAL_ADD, then with B_PROCESSING until the answer is false.
// B_ABORT comes when the user leaves early, and drops what was gathered.
bool KDirectoryMenu::AddDynamicItem(add_state state) {
    switch (state) {
    case B_INITIAL_ADD:
        StartListing();
        return true;
    case B_PROCESSING:
        return ListNext();
    case B_ABORT:
        EndListing(false);
        return true;
    }
    return false;
}

void KDirectoryMenu::StartListing() {
    // Remembers how many items were there before the first listing, so that reopening replaces
    // just the listed ones. With 2 fixed items and 40 in total, 38 are removed from index 2 on.
    if (fFirstDynamic == -1)
        fFirstDynamic = CountItems();
    else if (CountItems() > fFirstDynamic)
        RemoveItems(fFirstDynamic, CountItems() - fFirstDynamic, true);
    EndListing(false);

    BEntry folder(&fFolder);
    BEntry parent;
    if ((fFlags & K_DIRECTORY_MENU_PARENT) != 0 && folder.GetParent(&parent) == B_OK) {
        auto* menu = new KDirectoryMenu("", &parent, CopyTemplate(), fFlags, B_ITEMS_IN_COLUMN);
        menu->SetTarget(Messenger());
        auto* item = new KEntryMenuItem(&parent, menu, CopyTemplate());
        item->SetTarget(Messenger());
        AddItem(item);
        AddSeparatorItem();
    }
    // An unreadable folder keeps only the items above.
    fListing = std::make_unique<BDirectory>(&fFolder);
    if (fListing->InitCheck() != B_OK || fListing->Rewind() != B_OK)
        fListing.reset();
}

bool KDirectoryMenu::ListNext() {
    if (!fListing) {
        EndListing(true);
        return false;
    }
    BEntry entry;
    if (fListing->GetNextEntry(&entry, false) != B_OK) {
        EndListing(true);
        return false;
    }
    char label[B_FILE_NAME_LENGTH];
    // An entry without a readable name is skipped; true asks for the next call.
    if (entry.GetName(label) != B_OK)
        return true;
    // The label was read before this step, so a followed link keeps its own name while its target
    // decides between submenu and plain item.
    if ((fFlags & K_DIRECTORY_MENU_TRAVERSE) != 0)
        follow_links(&entry);

    BMenuItem* item;
    if (entry.IsDirectory()) {
        auto* menu = new KDirectoryMenu("", &entry, CopyTemplate(), fFlags & kInheritedFlags,
                                        B_ITEMS_IN_COLUMN);
        menu->SetTarget(Messenger());
        item = new KEntryMenuItem(label, &entry, menu, CopyTemplate());
    } else {
        item = MakeEntryMenuItem(label, &entry, CopyTemplate());
        if (item != NULL && (fFlags & K_DIRECTORY_MENU_FILES_DISABLED) != 0)
            item->SetEnabled(false);
    }
    if (item == NULL)
        return true;
    item->SetTarget(Messenger());
    fPending.emplace_back(item);
    return true;
}

void KDirectoryMenu::EndListing(bool keep) {
    fListing.reset();
    if (keep) {
        // Names that differ only in case compare equal and keep the order in which the folder gave
        // them.
        std::stable_sort(fPending.begin(), fPending.end(), [](const auto& a, const auto& b) {
            return strcasecmp(a->Label(), b->Label()) < 0;
        });
        // release() hands the item to the menu, so the clear() below deletes the items that were
        // not added.
        for (auto& item : fPending)
            AddItem(item.release());
    }
    fPending.clear();
}

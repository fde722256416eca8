#include "TrackerAddOnMenu.h"

#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <InterfaceDefs.h>
#include <MenuItem.h>
#include <Message.h>
#include <Path.h>

#include <algorithm>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// Adds an item per entry of folder's "Tracker" subfolder; none when it does
// not open.
void collect_add_ons(directory_which which, KTrackerAddOnMenu* menu,
                     std::vector<BMenuItem*>* items) {
    BPath path;
    if (find_directory(which, &path) != B_OK || path.Append("Tracker") != B_OK)
        return;
    BDirectory folder(path.Path());
    if (folder.InitCheck() != B_OK)
        return;
    entry_ref ref;
    while (folder.GetNextRef(&ref) == B_OK) {
        // A link stands for what it names; one that leads nowhere stays
        // listed as itself (loading it then fails).
        BEntry entry(&ref, true);
        if (entry.InitCheck() != B_OK || !entry.Exists())
            entry.SetTo(&ref, false);
        if (BMenuItem* item = menu->MakeEntryMenuItem(&entry); item != nullptr)
            items->push_back(item);
    }
}

} // namespace

KTrackerAddOnMenu::KTrackerAddOnMenu(const char* name, BMessage* templateMessage,
                                     menu_layout layout)
    : BMenu(name, layout), fTemplate(templateMessage) {
    BuildMenu();
}

KTrackerAddOnMenu::~KTrackerAddOnMenu() = default;

void KTrackerAddOnMenu::BuildMenu() {
    RemoveItems(0, CountItems(), true);
    std::vector<BMenuItem*> items;
    items.reserve(20);
    collect_add_ons(B_BEOS_ADDONS_DIRECTORY, this, &items);
    collect_add_ons(B_USER_ADDONS_DIRECTORY, this, &items);
    // Stable: an add-on in both folders keeps the system's copy first.
    std::stable_sort(items.begin(), items.end(), [](BMenuItem* a, BMenuItem* b) {
        return strcasecmp(a->Label(), b->Label()) < 0;
    });
    for (size_t i = 0; i < items.size(); i++)
        AddItem(items[i], static_cast<int32>(i));
}

BMenuItem* KTrackerAddOnMenu::MakeEntryMenuItem(BEntry* entry) {
    entry_ref ref;
    if (entry == nullptr || entry->GetRef(&ref) != B_OK || ref.name == nullptr)
        return nullptr;
    BMessage* message = fTemplate != nullptr ? new BMessage(*fTemplate) : new BMessage();
    message->AddRef("refs", &ref);
    // "Tool-T": the label "Tool" and the key T. Only a printable ASCII key
    // after a label of its own makes a shortcut.
    const std::string name = ref.name;
    const size_t length = name.size();
    if (length > 2 && name[length - 2] == '-') {
        const unsigned char key = static_cast<unsigned char>(name[length - 1]);
        if (key > ' ' && key < 0x7f) {
            return new BMenuItem(name.substr(0, length - 2).c_str(), message,
                                 static_cast<char>(key), B_OPTION_KEY);
        }
    }
    return new BMenuItem(name.c_str(), message);
}

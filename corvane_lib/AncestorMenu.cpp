/*
 * Fills a menu with the folders above an entry, nearest first, then a separator and the entry
 * itself under the shortcut '.'. Both SetEntry variants empty the menu before they look at their
 * argument, so a null entry leaves it empty. The items carry copies of the template message, since
 * one message cannot serve several items.
 */
#include <AncestorMenu.h>

#include <Entry.h>
#include <InterfaceDefs.h>
#include <Message.h>

#include <EntryMenuItem.h>
#include <KEncapsuledEntry.h>

namespace {

// Bounds the walk when a chain of virtual volumes leads back to itself.
constexpr int kMaxDepth = 256;

} // namespace

KAncestorMenu::KAncestorMenu(const char* name, BMessage* message, menu_layout layout)
    : BMenu(name, layout), fTemplate(message) {}

KAncestorMenu::~KAncestorMenu() = default;

BMessage* KAncestorMenu::CopyTemplate() const {
    return fTemplate ? new BMessage(*fTemplate) : NULL;
}

void KAncestorMenu::SetEntry(BEntry* entry) {
    RemoveItems(0, CountItems(), true);
    if (entry == NULL || entry->InitCheck() != B_OK)
        return;
    BEntry current(*entry);
    BEntry parent;
    // For /a/b/c this adds b (with the up arrow), a and the root, whose own GetParent fails and
    // ends the walk.
    for (int depth = 0; depth < kMaxDepth && current.GetParent(&parent) == B_OK; depth++) {
        AddItem(new KEntryMenuItem(&parent, CopyTemplate(), depth == 0 ? B_UP_ARROW : 0, 0));
        current = parent;
    }
    AddSeparatorItem();
    AddItem(new KEntryMenuItem(entry, CopyTemplate(), '.', 0));
}

void KAncestorMenu::SetEntry(KPureEntry* entry) {
    RemoveItems(0, CountItems(), true);
    if (entry == NULL)
        return;
    KEncapsuledEntry current(entry);
    for (int depth = 0; depth < kMaxDepth; depth++) {
        auto parent = std::make_unique<KEncapsuledEntry>();
        if (current.GetParent(parent.get()) != B_OK || parent->Entry() == NULL)
            break;
        AddItem(
            new KEntryMenuItem(parent->Entry(), CopyTemplate(), depth == 0 ? B_UP_ARROW : 0, 0));
        current.SetTo(parent->Entry());
    }
    AddSeparatorItem();
    // The flag below needs a message to sit in, so one is made when there is no template.
    BMessage* message = CopyTemplate();
    if (message == NULL)
        message = new BMessage();
    message->AddBool("force", true);
    AddItem(new KEntryMenuItem(entry, message, '.', 0));
}

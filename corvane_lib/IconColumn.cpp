/*
 * Provides the list column that shows entry icons and carries the icon size chosen for them. The
 * size travels through the archive and through the popup menu, whose items post K_ICON_SIZE to the
 * list; the list applies it to its rows and calls SetIconSize back here.
 */
#include "IconColumn.h"

#include <Handler.h>
#include <Looper.h>
#include <MenuItem.h>
#include <Message.h>
#include <PopUpMenu.h>
#include <SeparatorItem.h>

#include <Header.h>

#include <EntryColumnCodes.h>

namespace {

// Initialised for the side effect of the call, which runs before the column classes are needed
// from an archive.
const bool kRegistered = register_entry_column_classes();

constexpr float kIconColumnWidth = 34;

BMenuItem* size_item(const char* label, icon_size size, bool marked) {
    auto* message = new BMessage(K_ICON_SIZE);
    message->AddInt32(K_ICON_SIZE_FIELD, size);
    // The menu item takes ownership of the message.
    auto* item = new BMenuItem(label, message);
    item->SetMarked(marked);
    return item;
}

} // namespace

KIconColumn::KIconColumn(const char* title, icon_size size, int32 flags, int32 actionFlags,
                         alignment align, bool visible)
    : KColumn(title, K_ICON_COLUMN, 32, flags, actionFlags, align, visible) {
    SetIconSize(size);
}

KIconColumn::KIconColumn(BMessage* archive) : KColumn(archive) {
    // An archive without the field leaves 0, which SetIconSize turns into B_MINI_ICON.
    int32 size = 0;
    if (archive != NULL)
        archive->FindInt32("icon_column::which", &size);
    SetIconSize(static_cast<icon_size>(size));
}

KIconColumn::~KIconColumn() = default;

void KIconColumn::SetIconSize(icon_size size) {
    // A size from an archive or a message may be anything; the rows only
    // have 16 and 32 pixel icons.
    fIconSize = is_valid_icon_size(size) ? size : B_MINI_ICON;
    SetWidth(kIconColumnWidth);
}

status_t KIconColumn::Archive(BMessage* archive, bool deep) const {
    status_t status = KColumn::Archive(archive, deep);
    if (status == B_OK)
        status = archive->AddInt32("icon_column::which", fIconSize);
    return status;
}

BArchivable* KIconColumn::Instantiate(BMessage* archive) {
    // Refuses an archive that names another class.
    if (!validate_instantiation(archive, "KIconColumn"))
        return NULL;
    return new KIconColumn(archive);
}

void KIconColumn::BuildPopupMenu(BPopUpMenu* menu) {
    if (menu == NULL)
        return;
    menu->AddItem(new BSeparatorItem());
    menu->AddItem(size_item("Large icons", B_LARGE_ICON, fIconSize == B_LARGE_ICON));
    menu->AddItem(size_item("Mini icons", B_MINI_ICON, fIconSize == B_MINI_ICON));
}

bool KIconColumn::PopupMenuAction(KHeader* header, BMenuItem*, BMessage* message) {
    if (message == NULL || message->what != K_ICON_SIZE)
        return false;
    // The list view is both the header and the handler that applies sizes.
    auto* handler = dynamic_cast<BHandler*>(header);
    // Posted rather than called, so the size changes in a later turn of the looper. A header
    // without a looper ignores the choice, yet the message still counts as handled.
    if (handler != NULL && handler->Looper() != NULL)
        handler->Looper()->PostMessage(message, handler);
    return true;
}

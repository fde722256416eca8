/*
 * A folder row that passes expand changes to its outline view and asks that view to list its
 * contents at most once.
 */
#include "DirectoryEntryItem.h"

#include "OutlineEntryListView.h"

KDirectoryEntryItem::KDirectoryEntryItem(entry_ref* ref, icon_size size, int32 level)
    : KEntryItem(ref, size, level) {}

KDirectoryEntryItem::KDirectoryEntryItem(entry_ref* ref, KPureEntry* entry, icon_size size,
                                         int32 level)
    : KEntryItem(ref, entry, size, level) {}

KDirectoryEntryItem::~KDirectoryEntryItem() = default;

void KDirectoryEntryItem::ExpandChanged(BView* owner) {
    auto* view = dynamic_cast<KOutlineEntryListView*>(owner);
    if (view == nullptr)
        return;
    view->RowExpandChanged(this);
}

void KDirectoryEntryItem::ListDirectory(KOutlineEntryListView* view) {
    if (fExplored || view == nullptr)
        return;
    // Set before the call, so a nested request made while the view is listing returns at once.
    fExplored = true;
    view->ListDirectory(this);
}

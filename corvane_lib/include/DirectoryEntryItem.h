// KDirectoryEntryItem: a row of the outline entry list; a folder row lists
// its contents into the list the first time it is expanded.
//
// Listing once is what keeps expand/collapse cheap: the rows stay under the
// folder while it is expanded, and the view drops them (and the folder's
// watch) when it is collapsed, so the next expansion lists afresh.
#pragma once

#include "EntryItem.h"

class KOutlineEntryListView;

class KDirectoryEntryItem : public KEntryItem {
public:
    KDirectoryEntryItem(entry_ref* ref, icon_size size, int32 level);
    // entry may be NULL (then the reference is resolved); it is acquired.
    KDirectoryEntryItem(entry_ref* ref, KPureEntry* entry, icon_size size, int32 level);
    ~KDirectoryEntryItem() override;

    bool Explored() const { return fExplored; }
    // The view clears it when it drops the rows under this one.
    void SetExplored(bool explored) { fExplored = explored; }

    void ExpandChanged(BView* owner) override;
    // Starts the listing of this row's folder in view, once.
    virtual void ListDirectory(KOutlineEntryListView* view);

private:
    bool fExplored = false;
};

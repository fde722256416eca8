// KThumbnailListView: the dual pane.
//
// A folders-only outline tree on the left and a switchable pane for the
// contents on the right, split by a draggable splitter. Selecting a folder
// in the tree shows it on the right; opening a folder on the right goes
// through the window (which opens files itself) and comes back as K_OPEN,
// which expands and selects that folder in the tree. A folder the tree has
// not listed yet is still shown: the contents never wait on the tree.
#pragma once

#include "EntryListPane.h"
#include "PackView.h"

class KOutlineEntryListView;
class KUniversalListView;

class KThumbnailListView : public KPackView, public KEntryListPane {
public:
    // resizingMode and viewFlags are not used: the pane follows all sides.
    KThumbnailListView(BRect frame, const char* name, uint32 resizingMode, uint32 viewFlags);
    ~KThumbnailListView() override;

    status_t SetDirectory(KPureEntry* folder, bool force) override;
    status_t SetDirectory(entry_ref* folder, bool force) override;
    status_t Reset() override;
    status_t GetSelection(entry_ref* dir, BMessage* refs) override;
    void Select(entry_ref* ref, bool extend) override;
    BMenu* MakeOptionMenu() override;

    void AllAttached() override;
    void MessageReceived(BMessage* message) override;

    KOutlineEntryListView* Tree() const { return fTree; }
    KUniversalListView* Contents() const { return fContents; }

private:
    void OpenInTree(BMessage* message);
    void SelectedInTree(BMessage* message);

    KOutlineEntryListView* fTree;  // view tree owns it
    KUniversalListView* fContents; // view tree owns it
};

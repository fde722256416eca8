// KSingleListView: the list pane.
//
// A header over a scrolled outline entry list with the standard stat
// columns; the list's status strip sits at the left end of the horizontal
// scroll bar. It forwards the pane interface to the list. The parent-folder
// strip has no slot yet; the header is the plain column-list header until
// the attribute header lands.
#pragma once

#include "EntryListPane.h"
#include "PackView.h"

class KHeaderView;
class KOutlineEntryListView;
class KPaneInfoView;

class KSingleListView : public KPackView, public KEntryListPane {
public:
    // resizingMode and viewFlags are not used: the pane follows all sides.
    KSingleListView(BRect frame, const char* name, uint32 listFlags, uint32 resizingMode,
                    uint32 viewFlags);
    ~KSingleListView() override;

    status_t SetDirectory(KPureEntry* folder, bool force) override;
    status_t SetDirectory(entry_ref* folder, bool force) override;
    status_t Reset() override;
    status_t GetSelection(entry_ref* dir, BMessage* refs) override;
    void Select(entry_ref* ref, bool extend) override;
    status_t StoreInArchive(BMessage* archive) override;
    // Locks the window itself; B_ERROR, restoring nothing, outside a window.
    status_t RestoreFromArchive(BMessage* archive) override;
    void SetPaneSelectionMessage(BMessage* message) override;
    void SetPaneInvocationMessage(BMessage* message) override;
    void SetPaneTarget(BHandler* target) override;

    void AllAttached() override;
    // Takes "Select All" for its list.
    void MessageReceived(BMessage* message) override;

    // Takes over another list pane's columns as the user left them (order,
    // widths, which are shown, the sort column and its order) and its icon
    // size; the kind of list (outline or not) stays this pane's own. Made
    // for a switch between the list kinds, before any row is listed.
    void TakeColumnsFrom(KSingleListView* other);

    // The list's status strip.
    KPaneInfoView* PaneInfoView() const;
    // The list (a child view).
    KOutlineEntryListView* List() const { return fList; }
    KHeaderView* Header() const { return fHeader; }

private:
    KOutlineEntryListView* fList; // view tree owns it
    KHeaderView* fHeader;         // view tree owns it
    BHandler* fTarget;            // not owned; kept until the view is attached
};

#include "SingleListView.h"

#include <AppDefs.h>
#include <Font.h>
#include <Looper.h>
#include <Message.h>
#include <ScrollBar.h>
#include <Window.h>

#include <Column.h>
#include <HeaderView.h>

#include "EntryColumnCodes.h"
#include "OutlineEntryListView.h"
#include "PaneInfoView.h"
#include "PaneMessages.h"
#include "StatColumn.h"
#include "XScrollView.h"

namespace {

struct StatColumnLayout {
    uint32 stat;
    const char* title;
    float width;
    alignment align;
    bool visible;
};

// The order here is the order in which the columns are added. Hidden ones are created too, so they
// are present in the list and merely not visible at first.
constexpr StatColumnLayout kStatColumns[] = {
    {K_STAT_SIZE, "Size", 70, B_ALIGN_RIGHT, true},
    {K_STAT_PERMISSIONS, "Perms", 55, B_ALIGN_LEFT, true},
    {K_STAT_CREATED, "Created", 100, B_ALIGN_LEFT, false},
    {K_STAT_MODIFIED, "Modified", 100, B_ALIGN_LEFT, true},
    {K_STAT_PATH, "Path", 100, B_ALIGN_LEFT, false},
};

// The scrolled list's size before the pane stretches it: room for the
// status strip, the horizontal bar's arrows and a few rows, well inside the
// smallest pane the window makes.
const BRect kListStart(0, 0, 119, 79);

constexpr int32 kStatColumnFlags =
    K_COLUMN_SELECTABLE | K_COLUMN_MOVABLE | K_COLUMN_RESIZABLE | K_COLUMN_HIDDABLE;

} // namespace

KSingleListView::KSingleListView(BRect frame, const char* name, uint32 listFlags, uint32, uint32)
    : KPackView(frame, name, B_FOLLOW_ALL, B_WILL_DRAW, B_NO_BORDER), KEntryListPane("single"),
      fList(nullptr), fHeader(nullptr), fTarget(nullptr) {
    BRect bounds = frame;
    bounds.OffsetTo(0, 0);
    // Navigable, so that a click gives it the keyboard and Tab reaches it.
    fList =
        new KOutlineEntryListView(bounds, "dir_list", B_MINI_ICON, listFlags,
                                  B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
    BFont listFont;
    fList->GetFont(&listFont);
    for (const StatColumnLayout& layout : kStatColumns) {
        auto* column =
            new KStatColumn(layout.stat, kStatColumnFlags, K_COLUMN_SORT_ON_SELECT, layout.visible);
        column->Init(layout.title, layout.width, layout.align);
        column->FitToFont(listFont);
        fList->AddColumn(column);
    }
    fList->SetPaneSelectionMessage(new BMessage(K_SELECT));
    fList->SetPaneInvocationMessage(new BMessage(K_OPEN));

    fHeader =
        new KHeaderView(BRect(0, 0, 100, 40), "header", fList, B_FOLLOW_LEFT_RIGHT, B_WILL_DRAW);
    PackChild(fHeader, K_PACK_TOP, K_PACK_LEFT, K_FILL_HORIZONTAL);
    // A scroll view asks for its own frame when packed: built around a list
    // of the pane's whole size it would ask for the pane plus its bars and
    // the header. The list starts small and the packing stretches it.
    fList->ResizeTo(kListStart.Width(), kListStart.Height());
    XScrollView* scroll = add_scrollview(fList, true, true, B_NO_BORDER);
    PackChild(scroll, K_PACK_CENTER, K_PACK_LEFT, K_FILL_BOTH);

    // The strip takes the left end of the horizontal scroll bar.
    KPaneInfoView* info = fList->PaneInfoView();
    BScrollBar* bar = scroll->ScrollBar(B_HORIZONTAL);
    if (info != nullptr && bar != nullptr) {
        const BRect barFrame = bar->Frame();
        const float shift = info->Bounds().Width() + 1;
        bar->MoveBy(shift, 0);
        bar->ResizeBy(-shift, 0);
        info->MoveTo(barFrame.LeftTop());
        info->ResizeTo(info->Bounds().Width(), barFrame.Height());
        info->SetLabel("");
        scroll->AddChild(info);
    }
}

KSingleListView::~KSingleListView() = default;

status_t KSingleListView::SetDirectory(KPureEntry* folder, bool force) {
    // The parent-folder strip would follow the folder here on B_OK.
    return fList->SetDirectory(folder, force);
}

status_t KSingleListView::SetDirectory(entry_ref* folder, bool force) {
    return fList->SetDirectory(folder, force);
}

status_t KSingleListView::Reset() {
    return fList->Reset();
}

status_t KSingleListView::GetSelection(entry_ref* dir, BMessage* refs) {
    return fList->GetSelection(dir, refs);
}

void KSingleListView::Select(entry_ref* ref, bool extend) {
    fList->Select(ref, extend);
}

status_t KSingleListView::StoreInArchive(BMessage* archive) {
    return fList->StoreInArchive(archive);
}

// Answers B_ERROR without touching the list when there is no window or it cannot be locked. The
// lock covers both the change and the redraw requests, and is released on failure of the restore
// as well.
status_t KSingleListView::RestoreFromArchive(BMessage* archive) {
    BWindow* window = Window();
    if (window == nullptr || !window->Lock())
        return B_ERROR;
    const status_t status = fList->RestoreFromArchive(archive);
    if (status == B_OK) {
        // The header is built on the same list, so both are redrawn after a successful restore.
        fList->Invalidate();
        fHeader->Invalidate();
    }
    window->Unlock();
    return status;
}

void KSingleListView::TakeColumnsFrom(KSingleListView* other) {
    if (other == nullptr || other == this)
        return;
    KOutlineEntryListView* from = other->List();
    BMessage settings;
    if (from->StoreInArchive(&settings) != B_OK)
        return;
    // The list flags tell the kinds apart: they stay this list's.
    settings.RemoveName("list_view::mode");
    if (fList->RestoreFromArchive(&settings) != B_OK)
        return;
    // The archive leaves out the sort column and its order.
    KColumn* sorted = from->CurrentColumn();
    KColumn* column = sorted != nullptr ? fList->ColumnAt(from->IndexOfColumn(sorted)) : nullptr;
    if (column != nullptr) {
        column->SetSortOrder(sorted->SortOrder());
        // Selecting the current column again would reverse its order.
        if (column != fList->CurrentColumn())
            fList->Select(column);
    }
    fList->Invalidate();
    fHeader->Invalidate();
}

void KSingleListView::SetPaneSelectionMessage(BMessage* message) {
    fList->SetPaneSelectionMessage(message);
}

void KSingleListView::SetPaneInvocationMessage(BMessage* message) {
    fList->SetPaneInvocationMessage(message);
}

// A target without a looper is only stored; AllAttached() passes it on later. This lets an owner
// set the target before the views are in a window.
void KSingleListView::SetPaneTarget(BHandler* target) {
    fTarget = target;
    if (target != nullptr && target->Looper() != nullptr)
        fList->SetPaneTarget(target);
}

// Hands over the stored target before the base class does its own work, and gives the strip the
// color of the surrounding view.
void KSingleListView::AllAttached() {
    if (fTarget != nullptr)
        fList->SetPaneTarget(fTarget);
    if (KPaneInfoView* info = fList->PaneInfoView(); info != nullptr && Parent() != nullptr)
        info->SetViewColor(Parent()->ViewColor());
    KPackView::AllAttached();
}

void KSingleListView::MessageReceived(BMessage* message) {
    // The Edit menu's "Select All" reaches the list as its focus view and
    // comes up here, since the list itself does not take it.
    if (message->what == B_SELECT_ALL) {
        fList->SelectAll();
        return;
    }
    KPackView::MessageReceived(message);
}

KPaneInfoView* KSingleListView::PaneInfoView() const {
    return fList->PaneInfoView();
}

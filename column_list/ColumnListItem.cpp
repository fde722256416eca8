/*
 * Base for rows drawn column by column, with empty hooks for subclasses. The list calls
 * UpdateVisibleChange before drawing a row's cells and CommitVisibleChange after them, so the
 * change flags hold only during that drawing.
 */
#include "ColumnListItem.h"

KColumnListItem::KColumnListItem(uint32 outlineLevel, bool expanded)
    : BListItem(outlineLevel, expanded), fLastSelected(IsSelected()), fLastExpanded(IsExpanded()) {}

KColumnListItem::~KColumnListItem() = default;

void KColumnListItem::DrawItem(BView*, BRect, bool) {}

void KColumnListItem::Update(BView* owner, const BFont* font) {
    BListItem::Update(owner, font);
}

void KColumnListItem::Check() {}

void KColumnListItem::SelectCell(uint32, KColumn*, BView*, BRect, BPoint) {}

void KColumnListItem::SelectionChanged() {}

void KColumnListItem::ExpandChanged(BView*) {}

int32 KColumnListItem::Compare(KColumn*, const BListItem*) const {
    return 0;
}

bool KColumnListItem::GetSortKey(KColumn*, std::string_view*) const {
    return false;
}

void KColumnListItem::UpdateVisibleChange(BView* owner) {
    fSelectionChanging = IsSelected() != fLastSelected;
    fExpandChanging = IsExpanded() != fLastExpanded;
    // The new state is stored before the hooks run, and the flags are already set, so a hook can
    // read which change is under way.
    fLastSelected = IsSelected();
    fLastExpanded = IsExpanded();
    if (fSelectionChanging)
        SelectionChanged();
    if (fExpandChanging)
        ExpandChanged(owner);
}

void KColumnListItem::CommitVisibleChange() {
    fSelectionChanging = false;
    fExpandChanging = false;
}

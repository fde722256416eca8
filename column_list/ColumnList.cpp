#include "ColumnList.h"

#include <algorithm>
#include <functional>

#include <ListItem.h>
#include <Region.h>
#include <View.h>

#include "ColumnListItem.h"
#include "HeaderView.h"
#include "RecordEditor.h"
#include "RecordItem.h"

namespace {

// Rows fall into tiers that never mix: column rows that know a header
// (ordered by its current column), column rows without one (ordered with a
// NULL column), then rows that are not column rows (all equal). Rows of two
// different headers are kept apart by the headers' addresses. Every
// comparison therefore reads the same column for both sides, which keeps the
// sort a strict weak order.
int Tier(const KColumnListItem* row) {
    if (row == nullptr)
        return 2;
    return row->Header() != nullptr ? 0 : 1;
}

int Compare(const BListItem* first, const BListItem* second) {
    const auto* a = dynamic_cast<const KColumnListItem*>(first);
    const auto* b = dynamic_cast<const KColumnListItem*>(second);
    const int tierA = Tier(a);
    const int tierB = Tier(b);
    if (tierA != tierB)
        return tierA < tierB ? -1 : 1;
    if (tierA == 2)
        return 0;
    if (a->Header() != b->Header())
        return std::less<const KHeader*>()(a->Header(), b->Header()) ? -1 : 1;
    KColumn* column = a->Header() != nullptr ? a->Header()->CurrentColumn() : nullptr;
    const int32 result = a->Compare(column, second);
    const int sign = (result > 0) - (result < 0);
    if (column != nullptr && column->SortOrder() == K_SORT_DESCENDING)
        return -sign;
    return sign;
}

} // namespace

KColumnList::KColumnList(int32 capacity) : KHeader(capacity) {}

KColumnList::~KColumnList() = default;

void KColumnList::ColumnSelected(KColumn* previous) {
    KColumn* current = CurrentColumn();
    if (current == nullptr || (current->ActionFlags() & K_COLUMN_SORT_ON_SELECT) == 0)
        return;
    if (previous == current) {
        current->ReverseSortOrder();
        ReverseList();
    } else
        SortColumn(current);
}

void KColumnList::ScrollHeader(BPoint where) {
    if (fHeaderView != nullptr)
        fHeaderView->ScrollTo(BPoint(where.x, 0));
}

void KColumnList::DrawItem(BView* owner, BListItem* item, BRect frame, bool complete) {
    if (item == nullptr || owner == nullptr)
        return;
    auto* row = dynamic_cast<KColumnListItem*>(item);
    if (row == nullptr) {
        item->DrawItem(owner, frame, complete);
        return;
    }
    row->UpdateVisibleChange(owner);
    float left = frame.left;
    uint32 visibleIndex = 0;
    BRegion clip;
    for (int32 i = 0; i < CountColumns(); ++i) {
        KColumn* column = ColumnAt(i);
        if (!column->IsVisible())
            continue;
        // In an indented outline row the first column must stay at least 20
        // pixels wider than the indentation; it never shrinks back.
        if (visibleIndex == 0 && frame.left > 0 && column->MinWidth() < frame.left + 20.0f)
            column->SetMinWidth(frame.left + 20.0f);
        float right = column->RightBorder();
        if ((column->Flags() & K_COLUMN_RELATIVE) != 0)
            right = left + column->Width();
        // The extend column fills the row to its right edge, but is never
        // narrower than itself: scrolled partly out of sight, its text is
        // cut by the edge of the view like any other column's, not
        // shortened to what is in sight.
        if (column->IsExtend())
            right = std::max(right, frame.right);
        const BRect cell(left, frame.top, right, frame.bottom);
        if (cell.IsValid()) {
            clip.Set(cell);
            owner->ConstrainClippingRegion(&clip);
            DrawCell(row, visibleIndex, column, owner, cell, complete);
        }
        ++visibleIndex;
        left = right + 1.0f;
    }
    owner->ConstrainClippingRegion(nullptr);
    row->CommitVisibleChange();
}

void KColumnList::DrawCell(KColumnListItem* item, uint32 visibleIndex, KColumn* column,
                           BView* owner, BRect cell, bool complete) {
    item->DrawCell(visibleIndex, column, owner, cell, complete);
}

bool KColumnList::set_header(BListItem* item, void* header) {
    if (auto* row = dynamic_cast<KColumnListItem*>(item))
        row->SetHeader(static_cast<KHeader*>(header));
    return false;
}

void KColumnList::set_header(KColumnListItem* item, KHeader* header) {
    if (item != nullptr)
        item->SetHeader(header);
}

int KColumnList::sort_items_func_indirect(const void* first, const void* second) {
    return Compare(*static_cast<BListItem* const*>(first), *static_cast<BListItem* const*>(second));
}

int KColumnList::sort_items_func_direct(const BListItem* first, const BListItem* second) {
    return Compare(first, second);
}

void KColumnList::TakeParentColors(BView* list) {
    if (BView* parent = list->Parent()) {
        const rgb_color color = tint_color(parent->ViewColor(), B_LIGHTEN_1_TINT);
        list->SetViewColor(color);
        list->SetLowColor(color);
    }
}

void KColumnList::CommitEditIn(BView* list) {
    // A click on the list ends an edit in place even when the list takes no
    // focus (the selection change alone would wait for the next draw).
    if (KRecordEditor* editor = KRecordEditor::FocusedIn(list)) {
        if (editor->Row() != nullptr)
            editor->Row()->CommitEdit();
    }
}

float KColumnList::ColumnsWidth() const {
    if (CountColumns() == 0)
        return 0;
    return std::max(0.0f, ColumnAt(CountColumns() - 1)->RightBorder());
}

void KColumnList::GetPreferredListSize(BView* list, int32 count,
                                       BListItem* (*itemAt)(BView*, int32), float* width,
                                       float* height) const {
    float w = ColumnsWidth();
    float h = 0;
    BFont font;
    list->GetFont(&font);
    for (int32 i = 0; i < count; ++i) {
        BListItem* item = itemAt(list, i);
        item->Update(list, &font);
        h += item->Height() + 1.0f;
        w = std::max(w, item->Width());
    }
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
}

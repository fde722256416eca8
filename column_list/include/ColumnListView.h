// KColumnListView: a flat platform list view whose rows are drawn under the
// columns of its own KColumnList part, sorted and reversed by the header.
//
// The view owns its columns (through KHeader); it borrows its rows, like
// the platform list. A sort uses the rows' sort keys when every row offers
// one (copied into one buffer, one memcmp per comparison) and their Compare
// otherwise; both give the same, stable order.
#pragma once

#include <ListView.h>

#include "ColumnList.h"

class KColumnListView : public BListView, public KColumnList {
public:
    KColumnListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
                    uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                    uint32 flags = B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS);
    ~KColumnListView() override;

    void AttachedToWindow() override;
    void MouseDown(BPoint where) override;
    using BView::ScrollTo;
    void ScrollTo(BPoint where) override;
    // Measures every row (Update with the view's font); the scroll bars use
    // ContentWidth instead, which measures none.
    void GetPreferredSize(float* width, float* height) override;
    void SelectionChanged() override;

    // Rows by index from the list, columns from the header.
    using BListView::Select;
    using KColumnList::Select;

    void SortColumn(KColumn* column) override;
    void ReverseList() override;

protected:
    // The columns' width, or the widest row when that is wider.
    float ContentWidth() const override;
    using KColumnList::DrawItem;
    void DrawItem(BListItem* item, BRect frame, bool complete = false) override;
};

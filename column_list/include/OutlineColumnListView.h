// KOutlineColumnListView: a platform outline list view whose rows are drawn
// under the columns of its own KColumnList part, with its own latches. Each
// level indents latch and content by 16 pixels, the latch's own room, so a
// child's latch sits under the start of its parent's content.
//
// Sorting and reversing act on every level alike, and both reorder each
// row's children among themselves only, so a child always stays under its
// own parent.
#pragma once

#include <OutlineListView.h>

#include "ColumnList.h"

class KOutlineColumnListView : public BOutlineListView, public KColumnList {
public:
    KOutlineColumnListView(BRect frame, const char* name,
                           list_view_type type = B_SINGLE_SELECTION_LIST,
                           uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                           uint32 flags = B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS);
    ~KOutlineColumnListView() override;

    // The platform outline list's archive, then the columns, into one
    // message.
    status_t Archive(BMessage* archive, bool deep = true) const override;
    void AttachedToWindow() override;
    void MouseDown(BPoint where) override;
    using BView::ScrollTo;
    void ScrollTo(BPoint where) override;
    // Measures every row (Update with the view's font); the scroll bars use
    // ContentWidth instead, which measures none.
    void GetPreferredSize(float* width, float* height) override;

    // Rows by index from the list, columns from the header.
    using BListView::Select;
    using KColumnList::Select;

    void SortColumn(KColumn* column) override;
    void ReverseList() override;
    // Reverses the children of parent (the top level for NULL), and unless
    // oneLevel the children of each of them, all the way down.
    void ReverseListUnder(BListItem* parent, bool oneLevel);

protected:
    // The columns' width, or the widest row when that is wider.
    float ContentWidth() const override;
    using KColumnList::DrawItem;
    void DrawItem(BListItem* item, BRect frame, bool complete = false) override;
    BRect LatchRect(BRect itemFrame, int32 level) const override;
    void DrawLatch(BRect itemFrame, int32 level, bool collapsed, bool highlighted,
                   bool misTracked) override;
    float ItemOffset(int32 level) const override;
};

// KColumnList: the behaviour of a list that is also its own column header:
// drawing a row cell by cell under the columns, sorting on the current
// column when one is picked, reversing when it is picked again, and keeping
// the header bar in step with horizontal scrolling.
//
// It is joined to a platform list view by KColumnListView (flat) and
// KOutlineColumnListView (tree). Its sort comparison is a strict weak order
// (given rows whose Compare is one): both sides of a comparison are always
// ordered by the same column. Rows with the header come first, by its
// current column; rows without a header after them, by a NULL column; rows
// that are not column rows last. The lists set every row's header before
// they sort, so in their own sorts only the first tier occurs.
#pragma once

#include <Point.h>
#include <Rect.h>

#include "Header.h"

class BListItem;
class BView;
class KColumnListItem;
class KHeaderView;

class KColumnList : public KHeader {
public:
    explicit KColumnList(int32 capacity);
    ~KColumnList() override;

    // Sorts by the current column, or reverses when it was picked again.
    void ColumnSelected(KColumn* previous) override;
    // Scrolls the header bar, when there is one, to (where.x, 0).
    virtual void ScrollHeader(BPoint where);
    // Draws one row of owner cell by cell (or lets a row that is not a
    // KColumnListItem draw itself across the frame).
    virtual void DrawItem(BView* owner, BListItem* item, BRect frame, bool complete);
    // Draws one cell; here the row's DrawCell. Subclasses draw around it.
    virtual void DrawCell(KColumnListItem* item, uint32 visibleIndex, KColumn* column, BView* owner,
                          BRect cell, bool complete);
    // Sorts the rows by the current column (the argument is informative).
    virtual void SortColumn(KColumn* column) = 0;
    virtual void ReverseList() = 0;

    // Called by the header bar's constructor (and with NULL by its
    // destructor). The bar is borrowed.
    void TargetedByHeaderView(KHeaderView* headerView) { fHeaderView = headerView; }
    KHeaderView* HeaderView() const { return fHeaderView; }

    // Sets item's header when item is a KColumnListItem; the shape suits the
    // platform's for-each over items (data is the KHeader*; answers false
    // so the walk goes on).
    static bool set_header(BListItem* item, void* header);
    static void set_header(KColumnListItem* item, KHeader* header);

    // Sort comparisons: over pointers to item pointers (BListView::SortItems,
    // BList::SortItems) and over item pointers (BOutlineListView's
    // SortItemsUnder). Descending columns negate the row's Compare.
    static int sort_items_func_indirect(const void* first, const void* second);
    static int sort_items_func_direct(const BListItem* first, const BListItem* second);

protected:
    // Shared by the two list views: the lighter parent colour taken at
    // attach, the commit of an edit in place when the list is clicked, and
    // the preferred size over count rows given by itemAt.
    static void TakeParentColors(BView* list);
    static void CommitEditIn(BView* list);
    void GetPreferredListSize(BView* list, int32 count, BListItem* (*itemAt)(BView*, int32),
                              float* width, float* height) const;
    // The right border of the last column (0 without columns).
    float ColumnsWidth() const;

private:
    KHeaderView* fHeaderView = nullptr; // borrowed
};

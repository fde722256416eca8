#include "ColumnListView.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <Window.h>

#include "ColumnListItem.h"
#include "RecordEditor.h"
#include "RecordItem.h"

KColumnListView::KColumnListView(BRect frame, const char* name, list_view_type type,
                                 uint32 resizingMode, uint32 flags)
    : BListView(frame, name, type, resizingMode, flags), KColumnList(20) {}

KColumnListView::~KColumnListView() = default;

void KColumnListView::AttachedToWindow() {
    TakeParentColors(this);
    BListView::AttachedToWindow();
}

void KColumnListView::MouseDown(BPoint where) {
    CommitEditIn(this);
    BListView::MouseDown(where);
}

void KColumnListView::ScrollTo(BPoint where) {
    ScrollHeader(where);
    BListView::ScrollTo(where);
}

void KColumnListView::GetPreferredSize(float* width, float* height) {
    GetPreferredListSize(
        this, CountItems(),
        [](BView* list, int32 i) { return static_cast<KColumnListView*>(list)->ItemAt(i); }, width,
        height);
}

float KColumnListView::ContentWidth() const {
    return std::max(ColumnsWidth(), BListView::ContentWidth());
}

void KColumnListView::SelectionChanged() {}

namespace {

// One row in a sort by keys: its key and where it stood, which breaks ties
// so the order is the stable one.
struct KeyedRow {
    std::string_view key;
    uint32 index;
};

} // namespace

void KColumnListView::SortColumn(KColumn*) {
    std::vector<BListItem*>& rows = VisibleList();
    KColumn* column = CurrentColumn();
    // One pass over the rows: the header set, and the sort keys gathered
    // while every row has one.
    std::vector<KColumnListItem*> columnRows;
    columnRows.reserve(rows.size());
    std::vector<std::string_view> keys;
    bool keyed = column != nullptr;
    if (keyed)
        keys.reserve(rows.size());
    for (BListItem* item : rows) {
        auto* row = dynamic_cast<KColumnListItem*>(item);
        if (row == nullptr)
            break;
        row->SetHeader(this);
        columnRows.push_back(row);
        std::string_view key;
        if (keyed && row->GetSortKey(column, &key))
            keys.push_back(key);
        else
            keyed = false;
    }
    if (columnRows.size() != rows.size()) {
        // Rows of other kinds: the general comparison places them.
        DoForEach(&KColumnList::set_header, static_cast<KHeader*>(this));
        SortItems(&KColumnList::sort_items_func_indirect);
        Invalidate();
        return;
    }
    const bool descending = column != nullptr && column->SortOrder() == K_SORT_DESCENDING;
    BListItem* last = ItemAt(fLastSelected);
    BListItem* anchor = ItemAt(fAnchor);
    if (keyed) {
        // The keys are copied side by side into one buffer, so the
        // comparisons read memory in the order the sort walks it instead of
        // chasing each row's scattered strings; a comparison is one memcmp.
        size_t total = 0;
        for (std::string_view key : keys)
            total += key.size();
        std::string buffer;
        buffer.reserve(total);
        std::vector<KeyedRow> order(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            order[i] = KeyedRow{std::string_view(buffer.data() + buffer.size(), keys[i].size()),
                                static_cast<uint32>(i)};
            buffer.append(keys[i]);
        }
        if (descending)
            std::sort(order.begin(), order.end(), [](const KeyedRow& a, const KeyedRow& b) {
                const int result = a.key.compare(b.key);
                return result != 0 ? result > 0 : a.index < b.index;
            });
        else
            std::sort(order.begin(), order.end(), [](const KeyedRow& a, const KeyedRow& b) {
                const int result = a.key.compare(b.key);
                return result != 0 ? result < 0 : a.index < b.index;
            });
        for (size_t i = 0; i < order.size(); ++i)
            rows[i] = columnRows[order[i].index];
    } else {
        // Every row is a column row with this header: the general
        // comparison reduces to the rows' Compare on one column, called
        // directly.
        if (descending)
            std::stable_sort(columnRows.begin(), columnRows.end(),
                             [column](const KColumnListItem* a, const KColumnListItem* b) {
                                 return a->Compare(column, b) > 0;
                             });
        else
            std::stable_sort(columnRows.begin(), columnRows.end(),
                             [column](const KColumnListItem* a, const KColumnListItem* b) {
                                 return a->Compare(column, b) < 0;
                             });
        std::copy(columnRows.begin(), columnRows.end(), rows.begin());
    }
    RowsReordered(0);
    fLastSelected = IndexOf(last);
    fAnchor = IndexOf(anchor);
    Invalidate();
}

void KColumnListView::ReverseList() {
    // Exchanging the ends pair by pair, in one pass: one renumbering of the
    // rows afterwards rather than one per exchange.
    std::vector<BListItem*>& rows = VisibleList();
    const auto count = static_cast<int32>(rows.size());
    std::reverse(rows.begin(), rows.end());
    if (fLastSelected >= 0 && fLastSelected < count)
        fLastSelected = count - 1 - fLastSelected;
    if (fAnchor >= 0 && fAnchor < count)
        fAnchor = count - 1 - fAnchor;
    RowsReordered(0);
    Invalidate();
}

void KColumnListView::DrawItem(BListItem* item, BRect frame, bool complete) {
    // The platform hands the visible width; the row starts at the content's
    // left so its cells stay under their columns when scrolled sideways.
    frame.left = 0;
    KColumnList::DrawItem(this, item, frame, complete);
}

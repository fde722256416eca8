#include "OutlineColumnListView.h"

#include <algorithm>
#include <unordered_map>

#include <Message.h>
#include <Window.h>

#include "ColumnListItem.h"
#include "RecordEditor.h"
#include "RecordItem.h"

namespace {

// Where each row stood before a reversal, for the comparison below; the
// platform's sort takes a plain function, and reversing runs on the window
// thread.
using Places = std::unordered_map<const BListItem*, int32>;
thread_local const Places* tPlaces = nullptr;

// Siblings in the opposite of the order they had.
int ReverseOrder(const BListItem* first, const BListItem* second) {
    const int32 a = tPlaces->at(first);
    const int32 b = tPlaces->at(second);
    return a > b ? -1 : (a < b ? 1 : 0);
}

class PlacesScope {
public:
    explicit PlacesScope(const Places* places) : fPrevious(tPlaces) { tPlaces = places; }
    ~PlacesScope() { tPlaces = fPrevious; }
    PlacesScope(const PlacesScope&) = delete;
    PlacesScope& operator=(const PlacesScope&) = delete;

private:
    const Places* fPrevious;
};

const rgb_color kLatchFill = {170, 170, 220, 255};

// Room for the latch left of a row's content, and the indentation of each
// level: one latch room, so a child's latch sits where its parent's content
// (its icon, or the start of its first column) begins.
constexpr float kLatchRoom = 16.0f;
constexpr float kLevelIndent = kLatchRoom;

} // namespace

KOutlineColumnListView::KOutlineColumnListView(BRect frame, const char* name, list_view_type type,
                                               uint32 resizingMode, uint32 flags)
    : BOutlineListView(frame, name, type, resizingMode, flags), KColumnList(20) {}

KOutlineColumnListView::~KOutlineColumnListView() = default;

status_t KOutlineColumnListView::Archive(BMessage* archive, bool) const {
    if (archive == nullptr)
        return B_BAD_VALUE;
    status_t status = BOutlineListView::Archive(archive, true);
    if (status != B_OK)
        return status;
    return KHeader::Archive(archive, true);
}

void KOutlineColumnListView::AttachedToWindow() {
    TakeParentColors(this);
    BOutlineListView::AttachedToWindow();
}

void KOutlineColumnListView::MouseDown(BPoint where) {
    CommitEditIn(this);
    BOutlineListView::MouseDown(where);
}

void KOutlineColumnListView::ScrollTo(BPoint where) {
    ScrollHeader(where);
    BOutlineListView::ScrollTo(where);
}

void KOutlineColumnListView::GetPreferredSize(float* width, float* height) {
    GetPreferredListSize(
        this, FullListCountItems(),
        [](BView* list, int32 i) {
            return static_cast<KOutlineColumnListView*>(list)->FullListItemAt(i);
        },
        width, height);
}

float KOutlineColumnListView::ContentWidth() const {
    return std::max(ColumnsWidth(), BOutlineListView::ContentWidth());
}

void KOutlineColumnListView::SortColumn(KColumn*) {
    FullListDoForEach(&KColumnList::set_header, static_cast<KHeader*>(this));
    SortItemsUnder(nullptr, false, &KColumnList::sort_items_func_direct);
    Invalidate();
}

void KOutlineColumnListView::ReverseList() {
    ReverseListUnder(nullptr, false);
    Invalidate();
}

void KOutlineColumnListView::ReverseListUnder(BListItem* parent, bool oneLevel) {
    int32 first = 0;
    int32 count = FullListCountItems();
    if (parent != nullptr) {
        first = FullListIndexOf(parent) + 1;
        if (first <= 0)
            return;
        count = CountItemsUnder(parent, false);
    }
    // Siblings are ordered by their places in the full list, which follow
    // their order under their parent; sorting each level by the reverse of
    // it moves every subtree as a whole, so children stay under their
    // parents.
    Places places;
    places.reserve(static_cast<size_t>(count));
    for (int32 i = first; i < first + count; ++i)
        places.emplace(FullListItemAt(i), i);
    PlacesScope scope(&places);
    SortItemsUnder(parent, oneLevel, &ReverseOrder);
}

void KOutlineColumnListView::DrawItem(BListItem* item, BRect frame, bool complete) {
    if (item == nullptr)
        return;
    // The platform hands the visible width; the row starts at the content's
    // left so latch and cells stay under their columns when scrolled sideways.
    frame.left = 0;
    const auto level = static_cast<int32>(item->OutlineLevel());
    if (CountItemsUnder(item, true) > 0)
        DrawLatch(frame, level, !item->IsExpanded(), false, false);
    frame.left += ItemOffset(level);
    KColumnList::DrawItem(this, item, frame, complete);
}

BRect KOutlineColumnListView::LatchRect(BRect itemFrame, int32 level) const {
    BRect latch(3, 3, 13, 13);
    latch.OffsetBy(itemFrame.LeftTop() + BPoint(static_cast<float>(level) * kLevelIndent, 0));
    return latch;
}

void KOutlineColumnListView::DrawLatch(BRect itemFrame, int32 level, bool collapsed, bool,
                                       bool misTracked) {
    if (misTracked)
        return;
    const BPoint o = LatchRect(itemFrame, level).LeftTop();
    const rgb_color low = LowColor();
    const rgb_color high = HighColor();
    if (collapsed) {
        StrokeTriangle(o + BPoint(3, 0), o + BPoint(7, 4), o + BPoint(3, 8));
        SetHighColor(kLatchFill);
        FillTriangle(o + BPoint(4, 2), o + BPoint(6, 4), o + BPoint(4, 6));
    } else {
        StrokeTriangle(o + BPoint(0, 3), o + BPoint(8, 3), o + BPoint(4, 7));
        SetHighColor(kLatchFill);
        FillTriangle(o + BPoint(2, 4), o + BPoint(6, 4), o + BPoint(4, 6));
    }
    SetHighColor(high);
    SetLowColor(low);
}

float KOutlineColumnListView::ItemOffset(int32 level) const {
    return static_cast<float>(level) * kLevelIndent + kLatchRoom;
}

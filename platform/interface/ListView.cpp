#include <ListView.h>

#include <Font.h>
#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <ScrollBar.h>
#include <ScrollView.h>
#include <Window.h>

#include <OS.h>

#include <algorithm>
#include <cmath>

namespace {

// Pixels the wheel scrolls per notch when the list has no scroll bar.
constexpr float kWheelStep = 20.0f;

// Prefers the modifiers stored in the message being handled, since they belong to that event;
// modifiers() reports the keys held now, which may have changed while the event was queued.
uint32 CurrentModifiers(BView* view) {
    if (view->Window() != NULL) {
        if (BMessage* message = view->Window()->CurrentMessage()) {
            int32 value = 0;
            if (message->FindInt32("modifiers", &value) == B_OK)
                return static_cast<uint32>(value);
        }
    }
    return modifiers();
}

} // namespace

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags), fAnchor(-1), fLastSelected(-1), fValidFrom(0),
      fType(type), fScrollView(NULL), fSelectedCount(0), fSelectionCacheI(-1),
      fSelectionCacheAt(-1), fTracking(false) {
    SetViewColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
    SetLowColor(ui_color(B_DOCUMENT_BACKGROUND_COLOR));
}

BListView::~BListView() = default;

// --- numbering ---------------------------------------------------------------

void BListView::Renumber(int32 through) const {
    const int32 count = CountItems();
    const int32 last = through < 0 ? count - 1 : std::min(through, count - 1);
    if (fValidFrom > last)
        return;
    float top = 0;
    if (fValidFrom > 0) {
        const BListItem* previous = fList[fValidFrom - 1];
        top = previous->fTop + previous->Height() + 1;
    }
    for (int32 i = std::max<int32>(fValidFrom, 0); i <= last; ++i) {
        BListItem* item = fList[i];
        item->fVisibleIndex = i;
        item->fTop = top;
        top += item->Height() + 1;
    }
    fValidFrom = last + 1;
    if (fValidFrom == count) {
        // A walk to the end measures the height exactly.
        fTotalHeight = top;
        fHeightStale = false;
    }
}

void BListView::RenumberThroughY(float y) const {
    // In steps that double, so a long way costs one walk, not many calls.
    int32 step = 64;
    while (fValidFrom < CountItems()) {
        if (fValidFrom > 0) {
            const BListItem* last = fList[fValidFrom - 1];
            if (last->fTop + last->Height() >= y)
                return;
        }
        Renumber(fValidFrom + step - 1);
        step *= 2;
    }
}

float BListView::TopOf(int32 index) const {
    if (index <= 0 || fList.empty())
        return 0;
    if (index >= CountItems())
        return ListHeight();
    Renumber(index - 1);
    const BListItem* previous = fList[index - 1];
    return previous->fTop + previous->Height() + 1;
}

void BListView::NoteRows(BListItem* const* items, int32 count, bool added) {
    for (int32 i = 0; i < count; ++i) {
        const BListItem* item = items[i];
        if (added) {
            fTotalHeight += item->Height() + 1;
            ++fWidths[item->Width()];
            continue;
        }
        fTotalHeight -= item->Height() + 1;
        auto found = fWidths.find(item->Width());
        if (found == fWidths.end())
            fWidthsStale = true;
        else if (--found->second == 0)
            fWidths.erase(found);
    }
    if (fList.empty()) {
        fTotalHeight = 0;
        fHeightStale = false;
        fWidths.clear();
        fWidthsStale = false;
    }
}

void BListView::RebuildWidths() const {
    fWidths.clear();
    for (const BListItem* item : fList)
        ++fWidths[item->Width()];
    fWidthsStale = false;
}

void BListView::RowsChangedBelow(float top) {
    fSelectionCacheI = -1;
    if (Window() == NULL)
        return;
    const BRect bounds = Bounds();
    // Rows below the visible part moved out of sight: only the bars change.
    if (top <= bounds.bottom)
        Invalidate(BRect(bounds.left, std::max(top, bounds.top), bounds.right, bounds.bottom));
    FixupScrollBar();
}

void BListView::ListChangedFrom(int32 from) {
    from = std::max<int32>(from, 0);
    const float top = TopOf(std::min(from, fValidFrom));
    fValidFrom = std::min(fValidFrom, from);
    fHeightStale = true;
    RowsChangedBelow(top);
}

void BListView::RowsReordered(int32 from) {
    from = std::max<int32>(from, 0);
    const float top = TopOf(std::min(from, fValidFrom));
    fValidFrom = std::min(fValidFrom, from);
    RowsChangedBelow(top);
}

void BListView::RemeasureRows() {
    BFont font;
    GetFont(&font);
    for (BListItem* item : fList)
        item->Update(this, &font);
    RebuildWidths();
    ListChangedFrom(0);
}

float BListView::ListHeight() const {
    if (fList.empty())
        return 0;
    if (fHeightStale)
        Renumber();
    return fTotalHeight;
}

// --- items -------------------------------------------------------------------

void BListView::InsertRows(int32 at, BListItem* const* items, int32 count) {
    if (count <= 0)
        return;
    BFont font;
    GetFont(&font);
    for (int32 i = 0; i < count; ++i) {
        items[i]->Update(this, &font);
        if (items[i]->IsSelected())
            ++fSelectedCount;
    }
    const float top = TopOf(at);
    fList.insert(fList.begin() + at, items, items + count);
    fValidFrom = std::min(fValidFrom, at);
    NoteRows(items, count, true);
    if (fLastSelected >= at)
        fLastSelected += count;
    if (fAnchor >= at)
        fAnchor += count;
    RowsChangedBelow(top);
}

void BListView::RemoveRows(int32 at, int32 count) {
    if (count <= 0)
        return;
    bool deselected = false;
    for (int32 i = at; i < at + count; ++i) {
        if (fList[i]->IsSelected()) {
            fList[i]->Deselect();
            --fSelectedCount;
            deselected = true;
        }
        fList[i]->fVisibleIndex = -1;
    }
    const float top = TopOf(at);
    const std::vector<BListItem*> gone(fList.begin() + at, fList.begin() + at + count);
    fList.erase(fList.begin() + at, fList.begin() + at + count);
    fValidFrom = std::min(fValidFrom, at);
    NoteRows(gone.data(), count, false);
    for (int32* index : {&fLastSelected, &fAnchor}) {
        if (*index >= at + count)
            *index -= count;
        else if (*index >= at)
            *index = -1;
    }
    RowsChangedBelow(top);
    if (deselected)
        NotifySelectionChanged();
}

void BListView::SetRows(std::vector<BListItem*> rows) {
    bool deselected = false;
    for (BListItem* item : fList)
        item->fVisibleIndex = -1;
    BListItem* last = ItemAt(fLastSelected);
    BListItem* anchor = ItemAt(fAnchor);
    const std::vector<BListItem*> old = std::move(fList);
    fList = std::move(rows);
    BFont font;
    GetFont(&font);
    fSelectedCount = 0;
    for (int32 i = 0; i < CountItems(); ++i) {
        fList[i]->fVisibleIndex = i;
        fList[i]->Update(this, &font);
        if (fList[i]->IsSelected())
            ++fSelectedCount;
    }
    for (BListItem* item : old) {
        if (item->fVisibleIndex == -1 && item->IsSelected()) {
            item->Deselect();
            deselected = true;
        }
    }
    RebuildWidths();
    fValidFrom = 0;
    ListChangedFrom(0);
    fLastSelected = IndexOf(last);
    fAnchor = IndexOf(anchor);
    if (deselected)
        NotifySelectionChanged();
}

void BListView::RemoveRowsIf(const std::function<bool(const BListItem* item)>& gone) {
    BListItem* last = ItemAt(fLastSelected);
    BListItem* anchor = ItemAt(fAnchor);
    int32 first = -1;
    bool deselected = false;
    std::vector<BListItem*> removed;
    std::vector<BListItem*> kept;
    kept.reserve(fList.size());
    for (int32 i = 0; i < CountItems(); ++i) {
        BListItem* item = fList[i];
        if (!gone(item)) {
            kept.push_back(item);
            continue;
        }
        if (first < 0)
            first = i;
        if (item->IsSelected()) {
            item->Deselect();
            --fSelectedCount;
            deselected = true;
        }
        item->fVisibleIndex = -1;
        removed.push_back(item);
    }
    if (first < 0)
        return;
    const float top = TopOf(first);
    fList.swap(kept);
    fValidFrom = std::min(fValidFrom, first);
    NoteRows(removed.data(), static_cast<int32>(removed.size()), false);
    fLastSelected = last != NULL && last->fVisibleIndex != -1 ? IndexOf(last) : -1;
    fAnchor = anchor != NULL && anchor->fVisibleIndex != -1 ? IndexOf(anchor) : -1;
    RowsChangedBelow(top);
    if (deselected)
        NotifySelectionChanged();
}

void BListView::MergeRows(int32 at, int32 count, std::vector<BListItem*> segment,
                          const std::vector<BListItem*>& added) {
    if (added.empty())
        return;
    BFont font;
    GetFont(&font);
    for (BListItem* item : added) {
        item->Update(this, &font);
        if (item->IsSelected())
            ++fSelectedCount;
    }
    BListItem* last = ItemAt(fLastSelected);
    BListItem* anchor = ItemAt(fAnchor);
    // Rows before the first that differs keep their places and tops.
    int32 same = 0;
    while (same < count && same < static_cast<int32>(segment.size()) &&
           fList[at + same] == segment[same])
        ++same;
    const float top = TopOf(at + same);
    fList.erase(fList.begin() + at, fList.begin() + at + count);
    fList.insert(fList.begin() + at, segment.begin(), segment.end());
    fValidFrom = std::min(fValidFrom, at + same);
    NoteRows(added.data(), static_cast<int32>(added.size()), true);
    fLastSelected = last != NULL ? IndexOf(last) : -1;
    fAnchor = anchor != NULL ? IndexOf(anchor) : -1;
    RowsChangedBelow(top);
}

bool BListView::AddItem(BListItem* item) {
    return AddItem(item, CountItems());
}

bool BListView::AddItem(BListItem* item, int32 index) {
    if (item == NULL || index < 0 || index > CountItems())
        return false;
    InsertRows(index, &item, 1);
    return true;
}

bool BListView::AddList(const std::vector<BListItem*>& items) {
    // Checks the whole list first, so a null entry rejects the call before anything is inserted.
    for (BListItem* item : items) {
        if (item == NULL)
            return false;
    }
    InsertRows(CountItems(), items.data(), static_cast<int32>(items.size()));
    return true;
}

bool BListView::RemoveItem(BListItem* item) {
    const int32 index = IndexOf(item);
    if (index < 0)
        return false;
    RemoveRows(index, 1);
    return true;
}

BListItem* BListView::RemoveItem(int32 index) {
    BListItem* item = ItemAt(index);
    if (item != NULL)
        RemoveRows(index, 1);
    return item;
}

bool BListView::RemoveItems(int32 index, int32 count) {
    if (index < 0 || count < 0 || index + count > CountItems())
        return false;
    RemoveRows(index, count);
    return true;
}

void BListView::MakeEmpty() {
    const bool hadSelection = fSelectedCount > 0;
    for (BListItem* item : fList) {
        item->Deselect();
        item->fVisibleIndex = -1;
    }
    fList.clear();
    fWidths.clear();
    fWidthsStale = false;
    fTotalHeight = 0;
    fHeightStale = false;
    fSelectedCount = 0;
    fLastSelected = fAnchor = -1;
    ListChangedFrom(0);
    if (hadSelection)
        NotifySelectionChanged();
}

BListItem* BListView::ItemAt(int32 index) const {
    if (index < 0 || index >= CountItems())
        return NULL;
    return fList[index];
}

BListItem* BListView::FirstItem() const {
    return fList.empty() ? NULL : fList.front();
}

BListItem* BListView::LastItem() const {
    return fList.empty() ? NULL : fList.back();
}

int32 BListView::IndexOf(const BListItem* item) const {
    if (item == NULL)
        return -1;
    int32 index = item->fVisibleIndex;
    // Fast path: below fValidFrom the stored index is current. The pointer is still compared,
    // because an item of another list carries an index that belongs there.
    if (index >= 0 && index < fValidFrom && index < CountItems() && fList[index] == item)
        return index;
    // The item may lie in the stale part, so positions are rebuilt once and the same test is
    // repeated.
    Renumber();
    index = item->fVisibleIndex;
    if (index >= 0 && index < CountItems() && fList[index] == item)
        return index;
    return -1;
}

int32 BListView::IndexOf(BPoint point) const {
    if (fList.empty() || point.y < 0)
        return -1;
    RenumberThroughY(point.y);
    auto after = std::upper_bound(fList.begin(), fList.begin() + fValidFrom, point.y,
                                  [](float y, const BListItem* item) { return y < item->fTop; });
    if (after == fList.begin())
        return -1;
    const BListItem* item = *(after - 1);
    if (point.y > item->fTop + item->Height())
        return -1;
    return static_cast<int32>(after - fList.begin()) - 1;
}

// Stops at the first row for which the function returns true. The count is read again on each
// pass, so the loop stays in range if the function removes rows.
void BListView::DoForEach(bool (*function)(BListItem* item)) {
    for (int32 i = 0; i < CountItems(); ++i) {
        if (function(fList[i]))
            break;
    }
}

void BListView::DoForEach(bool (*function)(BListItem* item, void* data), void* data) {
    for (int32 i = 0; i < CountItems(); ++i) {
        if (function(fList[i], data))
            break;
    }
}

bool BListView::SwapItems(int32 a, int32 b) {
    if (ItemAt(a) == NULL || ItemAt(b) == NULL)
        return false;
    std::swap(fList[a], fList[b]);
    for (int32* index : {&fLastSelected, &fAnchor}) {
        if (*index == a)
            *index = b;
        else if (*index == b)
            *index = a;
    }
    if (fList[a]->Height() == fList[b]->Height())
        RowsReordered(std::min(a, b));
    else
        ListChangedFrom(std::min(a, b));
    return true;
}

bool BListView::MoveItem(int32 from, int32 to) {
    if (ItemAt(from) == NULL || ItemAt(to) == NULL)
        return false;
    BListItem* last = ItemAt(fLastSelected);
    BListItem* item = fList[from];
    fList.erase(fList.begin() + from);
    fList.insert(fList.begin() + to, item);
    RowsReordered(std::min(from, to));
    fLastSelected = fAnchor = IndexOf(last);
    return true;
}

// The old item is only detached and is not returned, so a caller that still needs it must fetch
// its pointer beforehand. A selected old row is deselected and reported before the new one goes
// in.
bool BListView::ReplaceItem(int32 index, BListItem* item) {
    if (item == NULL || ItemAt(index) == NULL)
        return false;
    RemoveRows(index, 1);
    InsertRows(index, &item, 1);
    return true;
}

void BListView::SortItems(int (*compare)(const void*, const void*)) {
    if (compare == NULL)
        return;
    BListItem* last = ItemAt(fLastSelected);
    BListItem* anchor = ItemAt(fAnchor);
    std::stable_sort(
        fList.begin(), fList.end(),
        [compare](BListItem* const& a, BListItem* const& b) { return compare(&a, &b) < 0; });
    RowsReordered(0);
    fLastSelected = IndexOf(last);
    fAnchor = IndexOf(anchor);
}

BRect BListView::ItemFrame(int32 index) const {
    const BListItem* item = ItemAt(index);
    if (item == NULL)
        return BRect();
    Renumber(index);
    const BRect bounds = Bounds();
    return BRect(bounds.left, item->fTop, bounds.right, item->fTop + item->Height());
}

void BListView::InvalidateItem(int32 index) {
    if (Window() != NULL && ItemAt(index) != NULL)
        Invalidate(ItemFrame(index));
}

void BListView::ScrollToSelection() {
    // Aims at the last selected row and falls back to the first selected one if that index is
    // unset or no longer selected.
    int32 index =
        fLastSelected >= 0 && IsItemSelected(fLastSelected) ? fLastSelected : CurrentSelection(0);
    if (index < 0)
        return;
    const BRect frame = ItemFrame(index);
    const BRect bounds = Bounds();
    // Scrolls only as far as needed: a row above goes to the top edge, a row below to the bottom
    // edge. With bounds from 0 to 99 and a row ending at 159, the new top is 60.
    if (frame.top < bounds.top)
        ScrollTo(BPoint(bounds.left, frame.top));
    else if (frame.bottom > bounds.bottom)
        ScrollTo(BPoint(bounds.left, std::max(0.0f, frame.bottom - bounds.Height())));
}

// --- selection ---------------------------------------------------------------

void BListView::SetListType(list_view_type type) {
    fType = type;
    // A single selection list may hold one selected row at most, so the last selected row is kept
    // and the others are dropped.
    if (type == B_SINGLE_SELECTION_LIST && fSelectedCount > 1) {
        const int32 keep = fLastSelected >= 0 ? fLastSelected : CurrentSelection(0);
        DeselectExcept(keep, keep);
    }
}

// Changes the flag, the count and the cache together, and returns false if nothing changed. It
// does not notify; callers collect the results and report once for the whole operation.
bool BListView::SetSelected(int32 index, bool selected) {
    BListItem* item = ItemAt(index);
    if (item == NULL || item->IsSelected() == selected)
        return false;
    if (selected) {
        item->Select();
        ++fSelectedCount;
    } else {
        item->Deselect();
        --fSelectedCount;
    }
    fSelectionCacheI = -1;
    InvalidateItem(index);
    return true;
}

void BListView::Select(int32 index, bool extend) {
    Select(index, index, extend);
}

void BListView::Select(int32 from, int32 to, bool extend) {
    if (from > to)
        std::swap(from, to);
    from = std::max<int32>(from, 0);
    to = std::min(to, CountItems() - 1);
    if (from > to)
        return;
    if (fType == B_SINGLE_SELECTION_LIST) {
        to = from;
        extend = false;
    }
    bool changed = false;
    if (!extend && fSelectedCount > 0)
        changed |= DeselectOutside(from, to);
    for (int32 i = from; i <= to; ++i)
        changed |= SetSelected(i, true);
    fLastSelected = to;
    if (!extend || fAnchor < 0)
        fAnchor = from;
    if (changed)
        NotifySelectionChanged();
}

bool BListView::DeselectOutside(int32 from, int32 to) {
    // Only the selected rows are visited (from the first to the last), not
    // every row after the first selected one.
    std::vector<int32> selected;
    selected.reserve(static_cast<size_t>(fSelectedCount));
    for (int32 i = 0, index; (index = CurrentSelection(i)) >= 0; ++i)
        selected.push_back(index);
    bool changed = false;
    for (int32 index : selected) {
        if (index < from || index > to)
            changed |= SetSelected(index, false);
    }
    return changed;
}

bool BListView::IsItemSelected(int32 index) const {
    const BListItem* item = ItemAt(index);
    return item != NULL && item->IsSelected();
}

// Returns the row of the i-th selected item, counting from zero, or -1 past the end. The last
// answer is cached, so a loop over rising i walks the list once instead of starting over each
// time.
int32 BListView::CurrentSelection(int32 i) const {
    if (i < 0 || i >= fSelectedCount)
        return -1;
    int32 counter = 0;
    int32 position = 0;
    // Resumes at the cached row, which is counted again: with selection 2 at row 9, a request for
    // 3 starts there with counter 2. A request for 1 starts from row 0.
    if (fSelectionCacheI >= 0 && fSelectionCacheI <= i) {
        counter = fSelectionCacheI;
        position = fSelectionCacheAt;
    }
    for (; position < CountItems(); ++position) {
        if (!fList[position]->IsSelected())
            continue;
        if (counter == i) {
            fSelectionCacheI = i;
            fSelectionCacheAt = position;
            return position;
        }
        ++counter;
    }
    return -1;
}

void BListView::SelectAll() {
    if (fType == B_SINGLE_SELECTION_LIST || fList.empty())
        return;
    Select(0, CountItems() - 1, false);
}

void BListView::DeselectAll() {
    // An empty range: each row index is greater than -2, so none is spared.
    DeselectExcept(-1, -2);
}

void BListView::DeselectExcept(int32 from, int32 to) {
    const bool changed = DeselectOutside(from, to);
    if (fLastSelected >= 0 && !IsItemSelected(fLastSelected))
        fLastSelected = -1;
    if (changed)
        NotifySelectionChanged();
}

void BListView::Deselect(int32 index) {
    if (SetSelected(index, false)) {
        if (fLastSelected == index)
            fLastSelected = -1;
        NotifySelectionChanged();
    }
}

void BListView::SelectionChanged() {}

// Runs the hook first and then sends the selection message, if one is set. Callers must finish
// their changes to the selection before this point.
void BListView::NotifySelectionChanged() {
    SelectionChanged();
    if (fSelectionMessage != NULL)
        Invoke(fSelectionMessage.get());
}

// --- messages ----------------------------------------------------------------

status_t BListView::Invoke(BMessage* message) {
    if (message == NULL)
        message = Message();
    if (message == NULL)
        return B_BAD_VALUE;
    // Works on a copy so that the fields added below do not pile up in the stored message, which
    // is used again for the next invocation.
    BMessage copy(*message);
    copy.AddInt64("when", system_time());
    copy.AddPointer("source", this);
    // Adds one "index" entry per selected row in rising order, and none if nothing is selected.
    for (int32 i = 0, index; (index = CurrentSelection(i)) >= 0; ++i)
        copy.AddInt32("index", index);
    // A valid target gets the message; without one it goes to the window, and a detached list
    // without a target reports an error.
    if (Messenger().IsValid())
        return BInvoker::Invoke(&copy);
    if (Window() != NULL)
        return Window()->PostMessage(&copy);
    return B_BAD_VALUE;
}

// Takes ownership of the message and deletes the previous one; NULL turns selection messages off.
void BListView::SetSelectionMessage(BMessage* message) {
    fSelectionMessage.reset(message);
}

void BListView::SetInvocationMessage(BMessage* message) {
    SetMessage(message);
}

uint32 BListView::SelectionCommand() const {
    return fSelectionMessage != NULL ? fSelectionMessage->what : 0;
}

// --- hooks -------------------------------------------------------------------

bool BListView::InitiateDrag(BPoint, int32, bool) {
    return false;
}

void BListView::DrawItem(BListItem* item, BRect itemRect, bool complete) {
    item->DrawItem(this, itemRect, complete);
}

void BListView::Draw(BRect updateRect) {
    if (fList.empty())
        return;
    RenumberThroughY(updateRect.bottom);
    auto first = std::upper_bound(fList.begin(), fList.begin() + fValidFrom, updateRect.top,
                                  [](float y, const BListItem* item) { return y < item->fTop; });
    int32 index = std::max<int32>(static_cast<int32>(first - fList.begin()) - 1, 0);
    const BRect bounds = Bounds();
    for (; index < fValidFrom; ++index) {
        BListItem* item = fList[index];
        if (item->fTop > updateRect.bottom)
            break;
        DrawItem(item, BRect(bounds.left, item->fTop, bounds.right, item->fTop + item->Height()),
                 true);
    }
}

void BListView::AttachedToWindow() {
    BView::AttachedToWindow();
    RemeasureRows();
}

void BListView::FrameResized(float width, float height) {
    BView::FrameResized(width, height);
    FixupScrollBar();
}

void BListView::SetFont(const BFont* font, uint32 mask) {
    BView::SetFont(font, mask);
    RemeasureRows();
}

void BListView::TargetedByScrollView(BScrollView* scrollView) {
    fScrollView = scrollView;
    FixupScrollBar();
}

void BListView::FixupScrollBar() {
    if (fScrollView == NULL)
        return;
    const BRect bounds = Bounds();
    if (BScrollBar* bar = fScrollView->ScrollBar(B_VERTICAL)) {
        const float total = ListHeight();
        const float visible = bounds.Height() + 1;
        bar->SetRange(0, std::max(0.0f, total - visible));
        bar->SetProportion(total > 0 ? std::min(1.0f, visible / total) : 1.0f);
        const float step = fList.empty() ? kWheelStep : fList.front()->Height() + 1;
        bar->SetSteps(step, std::max(step, visible - step));
    }
    if (BScrollBar* bar = fScrollView->ScrollBar(B_HORIZONTAL)) {
        const float width = ContentWidth();
        const float visible = bounds.Width() + 1;
        bar->SetRange(0, std::max(0.0f, width - visible));
        bar->SetProportion(width > 0 ? std::min(1.0f, visible / width) : 1.0f);
    }
}

float BListView::ContentWidth() const {
    if (fWidthsStale)
        RebuildWidths();
    return fWidths.empty() ? 0.0f : std::max(0.0f, fWidths.rbegin()->first);
}

void BListView::GetPreferredSize(float* width, float* height) {
    if (width != NULL)
        *width = ContentWidth();
    if (height != NULL)
        *height = ListHeight();
}

void BListView::MakeFocus(bool focus) {
    if (focus == IsFocus())
        return;
    BView::MakeFocus(focus);
}

void BListView::MessageReceived(BMessage* message) {
    if (message->what == B_MOUSE_WHEEL_CHANGED) {
        BScrollBar* bar = fScrollView != NULL ? fScrollView->ScrollBar(B_VERTICAL) : NULL;
        if (bar != NULL) {
            bar->MessageReceived(message);
            return;
        }
        // Without a vertical bar the list scrolls itself and stops at both ends: with 200 pixels
        // of rows, bounds of height 99 and top 90, one notch asks for 110 and gets 100.
        float dy = 0;
        if (message->FindFloat("be:wheel_delta_y", &dy) == B_OK && dy != 0) {
            const BRect bounds = Bounds();
            const float limit = std::max(0.0f, ListHeight() - bounds.Height() - 1);
            ScrollTo(BPoint(bounds.left, std::clamp(bounds.top + dy * kWheelStep, 0.0f, limit)));
        }
        return;
    }
    BView::MessageReceived(message);
}

// --- input -------------------------------------------------------------------

void BListView::DoSelect(int32 index, uint32 mods, bool fromKey) {
    const bool multiple = fType == B_MULTIPLE_SELECTION_LIST;
    if (multiple && (mods & B_SHIFT_KEY) != 0 && fAnchor >= 0) {
        // A Shift selection spans from the anchor to the target. The keyboard first drops rows
        // outside that span so it can shrink: with anchor 5, going from 8 back to 7 deselects 8. A
        // Shift click only adds rows.
        const int32 anchor = fAnchor;
        if (fromKey)
            DeselectExcept(std::min(anchor, index), std::max(anchor, index));
        Select(anchor, index, true);
        fAnchor = anchor;
        // Select leaves the higher end as last selected. Going up from anchor 5 to 2 must record
        // 2, or the next arrow key would continue from 5.
        fLastSelected = index;
    } else if (multiple && (mods & B_COMMAND_KEY) != 0 && !fromKey) {
        if (IsItemSelected(index))
            Deselect(index);
        else
            Select(index, true);
        // The clicked row becomes the anchor even if it was just deselected, so a following Shift
        // click starts there.
        fAnchor = index;
    } else {
        Select(index, false);
    }
}

void BListView::MouseDown(BPoint where) {
    if (!IsFocus() && (Flags() & B_NAVIGABLE) != 0)
        MakeFocus(true);
    int32 clicks = 1;
    if (Window() != NULL && Window()->CurrentMessage() != NULL)
        Window()->CurrentMessage()->FindInt32("clicks", &clicks);
    const uint32 mods = CurrentModifiers(this);
    const int32 index = IndexOf(where);
    // A click beside the rows clears the selection unless Shift or Command is held, which protects
    // a selection being built up.
    if (index < 0) {
        if ((mods & (B_SHIFT_KEY | B_COMMAND_KEY)) == 0)
            DeselectAll();
        return;
    }
    BListItem* item = fList[index];
    if (!item->IsEnabled())
        return;
    const bool wasSelected = item->IsSelected();
    // The hook sees the selection state from before the click and, by returning true, takes over
    // the click with the selection unchanged.
    if (InitiateDrag(where, index, wasSelected))
        return;
    fTracking = true;
    // A plain double click invokes only if the row was already selected. It skips DoSelect, so
    // several selected rows all go into the message.
    if (clicks >= 2 && wasSelected && (mods & (B_SHIFT_KEY | B_COMMAND_KEY)) == 0) {
        Invoke();
        return;
    }
    DoSelect(index, mods, false);
}

void BListView::MouseUp(BPoint where) {
    fTracking = false;
    BView::MouseUp(where);
}

void BListView::MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) {
    BView::MouseMoved(where, transit, dragMessage);
}

void BListView::MoveSelectionTo(int32 index, bool extend) {
    // Needs at least one row, since std::clamp requires an upper limit not below the lower one;
    // KeyDown returns early for an empty list. Moving up from row 0 stays at row 0.
    index = std::clamp<int32>(index, 0, CountItems() - 1);
    DoSelect(index, extend ? static_cast<uint32>(B_SHIFT_KEY) : 0u, true);
    fLastSelected = index;
    ScrollToSelection();
}

void BListView::KeyDown(const char* bytes, int32 numBytes) {
    if (numBytes < 1 || fList.empty()) {
        BView::KeyDown(bytes, numBytes);
        return;
    }
    const bool extend =
        fType == B_MULTIPLE_SELECTION_LIST && (CurrentModifiers(this) & B_SHIFT_KEY) != 0;
    const int32 last = CountItems() - 1;
    // The last selected row acts as the cursor; at -1, the arrow keys start at row 0.
    const int32 current = fLastSelected;
    const float page = Bounds().Height();
    switch (static_cast<uint8>(bytes[0])) {
    case B_UP_ARROW:
        MoveSelectionTo(current < 0 ? 0 : current - 1, extend);
        break;
    case B_DOWN_ARROW:
        MoveSelectionTo(current < 0 ? 0 : current + 1, extend);
        break;
    case B_HOME:
        MoveSelectionTo(0, extend);
        break;
    case B_END:
        MoveSelectionTo(last, extend);
        break;
    case B_PAGE_UP: {
        const float top = current < 0 ? 0 : ItemFrame(current).top - page;
        const int32 target = top <= 0 ? 0 : IndexOf(BPoint(0, top));
        MoveSelectionTo(target < 0 ? 0 : target, extend);
        break;
    }
    case B_PAGE_DOWN: {
        const float top = current < 0 ? 0 : ItemFrame(current).top + page;
        // A page is the visible height. With rows 20 pixels apart, height 99 and the cursor on row
        // 2, the point is 40 + 99 = 139, which hits row 6. Past the end no row is found and the
        // last one is used.
        const int32 target = IndexOf(BPoint(0, top));
        MoveSelectionTo(target < 0 ? last : target, extend);
        break;
    }
    case B_ENTER:
        if (fSelectedCount > 0)
            Invoke();
        break;
    default:
        BView::KeyDown(bytes, numBytes);
    }
}

// BListView: a vertical list of BListItem rows with single or multiple
// selection, a selection message and an invocation message.
//
// The list keeps each row's index and top in the row itself and renumbers
// lazily from the first change, and only as far as it must, so IndexOf and
// finding the row at a point (a binary search over the tops) never walk the
// whole list, and drawing costs the rows on screen only. Its height and its
// widest row are kept as rows come and go, so the scroll bars follow an
// insertion or a removal at the cost of the rows it moves, however long the
// list. The list does not own its items: whoever adds them deletes them
// (MakeEmpty removes without deleting).
#pragma once

#include <Invoker.h>
#include <ListItem.h>
#include <View.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class BScrollView;

enum list_view_type { B_SINGLE_SELECTION_LIST, B_MULTIPLE_SELECTION_LIST };

class BListView : public BView, public BInvoker {
public:
    BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS);
    ~BListView() override;

    // Hooks of BView.
    void Draw(BRect updateRect) override;
    void AttachedToWindow() override;
    void FrameResized(float width, float height) override;
    void MouseDown(BPoint where) override;
    void MouseUp(BPoint where) override;
    void MouseMoved(BPoint where, uint32 transit, const BMessage* dragMessage) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void TargetedByScrollView(BScrollView* scrollView) override;
    void SetFont(const BFont* font, uint32 mask = B_FONT_ALL) override;
    void MessageReceived(BMessage* message) override;
    void GetPreferredSize(float* width, float* height) override;

    // Items (indexes of the rows shown). The list borrows them.
    virtual bool AddItem(BListItem* item);
    virtual bool AddItem(BListItem* item, int32 index);
    virtual bool AddList(const std::vector<BListItem*>& items);
    virtual bool RemoveItem(BListItem* item);
    virtual BListItem* RemoveItem(int32 index);
    virtual bool RemoveItems(int32 index, int32 count);
    // Removes every item without deleting them.
    virtual void MakeEmpty();
    BListItem* ItemAt(int32 index) const;
    BListItem* FirstItem() const;
    BListItem* LastItem() const;
    int32 IndexOf(const BListItem* item) const;
    // The row under point (view coordinates), or -1.
    int32 IndexOf(BPoint point) const;
    bool HasItem(const BListItem* item) const { return IndexOf(item) >= 0; }
    int32 CountItems() const { return static_cast<int32>(fList.size()); }
    bool IsEmpty() const { return fList.empty(); }
    // Valid until the list changes.
    BListItem* const* Items() const { return fList.data(); }
    void DoForEach(bool (*function)(BListItem* item));
    void DoForEach(bool (*function)(BListItem* item, void* data), void* data);
    virtual bool SwapItems(int32 a, int32 b);
    virtual bool MoveItem(int32 from, int32 to);
    virtual bool ReplaceItem(int32 index, BListItem* item);
    // Sorts with a comparison over pointers to the item pointers.
    void SortItems(int (*compare)(const void*, const void*));
    BRect ItemFrame(int32 index) const;
    void InvalidateItem(int32 index);
    void ScrollToSelection();

    // Selection.
    void SetListType(list_view_type type);
    list_view_type ListType() const { return fType; }
    void Select(int32 index, bool extend = false);
    // Selects from..to inclusive.
    void Select(int32 from, int32 to, bool extend = false);
    bool IsItemSelected(int32 index) const;
    // The index of the i-th selected row in increasing order, or -1.
    int32 CurrentSelection(int32 i = 0) const;
    void SelectAll();
    void DeselectAll();
    void DeselectExcept(int32 from, int32 to);
    void Deselect(int32 index);
    virtual void SelectionChanged();

    // Messages. The selection message is sent (with "index" of each selected
    // row) whenever the selection changes; the invocation message on a double
    // click or Enter. Both go to the target, the window when none is set.
    status_t Invoke(BMessage* message = NULL) override;
    virtual void SetSelectionMessage(BMessage* message);
    virtual void SetInvocationMessage(BMessage* message);
    BMessage* SelectionMessage() const { return fSelectionMessage.get(); }
    uint32 SelectionCommand() const;
    BMessage* InvocationMessage() const { return Message(); }
    uint32 InvocationCommand() const { return Command(); }

protected:
    // Called on a press on a row before the click selects; true when a drag
    // started (the click then does nothing else). The default starts none.
    virtual bool InitiateDrag(BPoint where, int32 index, bool wasSelected);
    // Draws one row; the default asks the item.
    virtual void DrawItem(BListItem* item, BRect itemRect, bool complete = false);

    // For subclasses that rebuild the shown rows: the rows themselves.
    std::vector<BListItem*>& VisibleList() { return fList; }
    // Inserts rows shown at `at` (updating each with the font) or removes
    // them (deselecting them first); both keep the selection indexes right.
    void InsertRows(int32 at, BListItem* const* items, int32 count);
    void RemoveRows(int32 at, int32 count);
    // Replaces every row shown; rows that go keep no selection.
    void SetRows(std::vector<BListItem*> rows);
    // Removes every row shown for which gone answers true, in one pass
    // (deselecting them first; the selection message goes once).
    void RemoveRowsIf(const std::function<bool(const BListItem* item)>& gone);
    // The `count` rows shown from `at` become `segment`, which holds them all
    // in their order with the rows `added` (new to the list) among them; only
    // the added rows are measured, so the cost is the segment's length.
    void MergeRows(int32 at, int32 count, std::vector<BListItem*> segment,
                   const std::vector<BListItem*>& added);
    // The rows from `from` on changed places or heights.
    void ListChangedFrom(int32 from);
    // The rows from `from` on changed places only (same rows, same heights).
    void RowsReordered(int32 from);
    // Every row changed its size (a new font or icon size): updates each with
    // the view's font and measures the list again.
    void RemeasureRows();
    // Adjusts the scroll bars to the list's height and ContentWidth().
    void FixupScrollBar();
    // How wide the rows' content is, for the horizontal scroll bar: here the
    // widest row the list has measured. Subclasses that draw wider content
    // (columns) answer more; it must not measure every row.
    virtual float ContentWidth() const;
    // Sends the selection message and calls SelectionChanged.
    void NotifySelectionChanged();
    // Selects or deselects one row without notifying; true when it changed.
    bool SetSelected(int32 index, bool selected);
    // The row index a key or click last moved to (the anchor of Shift).
    int32 fAnchor;
    int32 fLastSelected;

private:
    // Brings the rows' indexes and tops up to date through row `through`
    // (every row when negative), or until a row's bottom passes `y`.
    void Renumber(int32 through = -1) const;
    void RenumberThroughY(float y) const;
    // The top of row index (the list's height for index == CountItems()).
    float TopOf(int32 index) const;
    // Rows counted in or out of the height and the widths.
    void NoteRows(BListItem* const* items, int32 count, bool added);
    void RebuildWidths() const;
    // What a change from the row whose top was `top` redraws, and the bars.
    void RowsChangedBelow(float top);
    void DoSelect(int32 index, uint32 modifiers, bool fromKey);
    // Deselects every selected row outside from..to, without notifying;
    // true when one changed.
    bool DeselectOutside(int32 from, int32 to);
    void MoveSelectionTo(int32 index, bool extend);
    float ListHeight() const;

    std::vector<BListItem*> fList;  // borrowed items, in the order shown
    mutable int32 fValidFrom;       // rows before it have valid indexes and tops
    mutable float fTotalHeight = 0; // every row's height + 1; valid unless fHeightStale
    mutable bool fHeightStale = false;
    // How many rows have each width, to know the widest as rows go; rebuilt
    // when a row went whose width had changed meanwhile.
    mutable std::map<float, int32> fWidths;
    mutable bool fWidthsStale = false;
    list_view_type fType;
    std::unique_ptr<BMessage> fSelectionMessage;
    BScrollView* fScrollView; // borrowed: the scroll view around the list, or NULL
    int32 fSelectedCount;
    mutable int32 fSelectionCacheI; // CurrentSelection(i) speeds up i, i+1, ...
    mutable int32 fSelectionCacheAt;
    bool fTracking;
};

// BOutlineListView: a list view whose rows form a tree that the user folds
// open and closed with latches.
//
// The full list holds every item in tree order (each subtree right after its
// item); the rows shown are the items whose ancestors are all expanded. Each
// item keeps its parent, its children and its subtree size, and its full-list
// index is renumbered lazily, so FullListIndexOf, Superitem, CountItemsUnder
// and ItemUnderAt cost about as much as indexing a vector, even for 100,000
// items. Items are borrowed, except that RemoveItem deletes the subitems of
// the item it hands back (the caller cannot reach them any more).
#pragma once

#include <ListView.h>

#include <functional>
#include <vector>

class BOutlineListView : public BListView {
public:
    BOutlineListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
                     uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                     uint32 flags = B_WILL_DRAW | B_NAVIGABLE | B_FRAME_EVENTS);
    ~BOutlineListView() override;

    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;

    // Full-list editing: the item goes in at a full-list index, under the
    // nearest item above it with a lower outline level, or last under
    // superitem. Its level then becomes its superitem's plus one (0 at the
    // top), so levels never skip.
    bool AddUnder(BListItem* item, BListItem* superitem);
    bool AddItem(BListItem* item) override;
    bool AddItem(BListItem* item, int32 fullListIndex) override;
    bool AddList(const std::vector<BListItem*>& items) override;
    bool RemoveItem(BListItem* item) override;
    BListItem* RemoveItem(int32 fullListIndex) override;
    bool RemoveItems(int32 fullListIndex, int32 count) override;
    void MakeEmpty() override;
    // Swaps two items (full-list indexes) together with their subtrees, each
    // taking the other's place and depth; false when one is inside the
    // other's subtree.
    bool SwapItems(int32 a, int32 b) override;
    bool MoveItem(int32 from, int32 to) override;
    bool ReplaceItem(int32 index, BListItem* item) override;

    // Merges a forest of new items into the direct subitems of superitem
    // (NULL: the top level) in one step: `items` is in tree order, its first
    // item one of the tops, each top followed by its own subitems (deeper
    // levels); levels are taken relative to the first item. Each top goes
    // before the first subitem of superitem that `before(top, subitem)`
    // accepts among those not yet passed, so tops sorted in that order keep
    // a sorted level sorted. The cost is superitem's subtree plus the items,
    // whatever their number. False (nothing changed) when superitem is not
    // in the list or an item already is.
    bool
    MergeUnder(BListItem* superitem, const std::vector<BListItem*>& items,
               const std::function<bool(const BListItem* item, const BListItem* subitem)>& before);

    // Removes the items, each with its subtree, in one pass over the list:
    // the subitems that go are deleted (as RemoveItem does), the items
    // themselves are handed back to the caller, also when one lies in
    // another's subtree. Items not in the list are left alone. The number
    // of items removed.
    int32 RemoveSubtrees(const std::vector<BListItem*>& items);

    BListItem* FullListItemAt(int32 fullListIndex) const;
    int32 FullListIndexOf(const BListItem* item) const {
        if (item != NULL && item->fOwner == this && item->fFullIndex >= 0 &&
            item->fFullIndex < fFullValidFrom)
            return item->fFullIndex;
        return RenumberedIndexOf(item);
    }
    // The full-list index of the row under point, or -1.
    int32 FullListIndexOf(BPoint point) const;
    BListItem* FullListFirstItem() const;
    BListItem* FullListLastItem() const;
    bool FullListHasItem(const BListItem* item) const { return FullListIndexOf(item) >= 0; }
    int32 FullListCountItems() const { return static_cast<int32>(fFull.size()); }
    bool FullListIsEmpty() const { return fFull.empty(); }
    int32 FullListCurrentSelection(int32 i = 0) const;
    void FullListSortItems(int (*compare)(const BListItem*, const BListItem*));
    void FullListDoForEach(bool (*function)(BListItem* item));
    void FullListDoForEach(bool (*function)(BListItem* item, void* data), void* data);

    // The parent of item, or NULL at the top level.
    BListItem* Superitem(const BListItem* item) const;
    void Expand(BListItem* item);
    void Collapse(BListItem* item);
    bool IsExpanded(int32 fullListIndex) const;

    // Per level: the direct subitems (oneLevel) or the whole subtree of
    // underItem; NULL stands for the top of the list.
    void SortItemsUnder(BListItem* underItem, bool oneLevel,
                        int (*compare)(const BListItem*, const BListItem*));
    int32 CountItemsUnder(BListItem* underItem, bool oneLevel) const;
    BListItem* ItemUnderAt(BListItem* underItem, bool oneLevel, int32 index) const;
    BListItem* EachItemUnder(BListItem* underItem, bool oneLevel,
                             BListItem* (*function)(BListItem* item, void* data), void* data);

protected:
    void DrawItem(BListItem* item, BRect itemRect, bool complete = false) override;
    // Where a click opens or closes the row's latch.
    virtual BRect LatchRect(BRect itemRect, int32 level) const;
    virtual void DrawLatch(BRect itemRect, int32 level, bool collapsed, bool highlighted,
                           bool misTracked);
    // How far right of the row's left the item's own drawing starts.
    virtual float ItemOffset(int32 level) const;
    // Called after a latch or a key expanded or collapsed item.
    virtual void ExpandOrCollapse(BListItem* item, bool expand);

private:
    void RenumberFull() const;
    // FullListIndexOf after bringing the indexes up to date.
    int32 RenumberedIndexOf(const BListItem* item) const;
    // Rebuilds parents, children, subtree sizes and the rows shown from the
    // full list and the levels (after edits the quick paths do not cover).
    void RebuildAll();
    // Writes the subtree of under (NULL: everything) back into the full list
    // and the rows shown from the children arrays.
    void Relayout(BListItem* under);
    void AppendPreorder(BListItem* item, std::vector<BListItem*>* out, bool visibleOnly) const;
    bool IsShown(const BListItem* item) const;
    bool InsertAt(BListItem* item, int32 index);
    void RemoveSubtree(BListItem* item, bool deleteDescendants);
    // Clears what placed item in this list, once it has left it.
    static void ForgetPlace(BListItem* item);
    std::vector<BListItem*>& ChildrenOf(BListItem* item);
    const std::vector<BListItem*>& ChildrenOf(const BListItem* item) const;
    void SortChildren(BListItem* under, bool oneLevel,
                      int (*compare)(const BListItem*, const BListItem*));

    std::vector<BListItem*> fFull;     // borrowed items in tree order
    std::vector<BListItem*> fTopLevel; // borrowed: the children of the root
    mutable int32 fFullValidFrom;      // items before it have valid fFullIndex
};

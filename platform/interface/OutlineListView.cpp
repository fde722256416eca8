/*
 * Keeps a tree of list items in three forms that must agree: fFull, the whole tree with each item
 * ahead of its subitems; the links inside the items (parent, children, descendant count, level);
 * and the rows of BListView, which leave out what lies under collapsed items. Edits change the
 * first two and pass the difference to the row calls of the base class. A subtree is one unbroken
 * run in fFull, an item followed by its fDescendants items, and much of the index arithmetic rests
 * on that. fFullIndex is a cache that holds only below fFullValidFrom; edits that shift items
 * lower this mark and a later lookup renumbers from there.
 */
#include <OutlineListView.h>

#include <GraphicsDefs.h>
#include <InterfaceDefs.h>
#include <Window.h>

#include <algorithm>
#include <unordered_set>

namespace {

// Indentation of each outline level and room for the latch.
constexpr float kLevelIndent = 10.0f;
// LatchRect reaches 13 pixels into this space, so the item's own content starts clear of the
// latch.
constexpr float kLatchRoom = 16.0f;

} // namespace

BOutlineListView::BOutlineListView(BRect frame, const char* name, list_view_type type,
                                   uint32 resizingMode, uint32 flags)
    : BListView(frame, name, type, resizingMode, flags), fFullValidFrom(0) {}

BOutlineListView::~BOutlineListView() {
    // The items outlive the list; none may still look like one of its own.
    for (BListItem* item : fFull) {
        item->fOwner = NULL;
        item->fParent = NULL;
        item->fChildren.clear();
    }
}

// --- structure ---------------------------------------------------------------

std::vector<BListItem*>& BOutlineListView::ChildrenOf(BListItem* item) {
    // NULL stands for the invisible root, so the top level is handled like any other list of
    // siblings.
    return item != NULL ? item->fChildren : fTopLevel;
}

const std::vector<BListItem*>& BOutlineListView::ChildrenOf(const BListItem* item) const {
    return item != NULL ? item->fChildren : fTopLevel;
}

// Numbers only the part behind the mark, so a run of edits near the end of a long list stays
// cheap.
void BOutlineListView::RenumberFull() const {
    const int32 count = FullListCountItems();
    for (int32 i = std::max<int32>(fFullValidFrom, 0); i < count; ++i)
        fFull[i]->fFullIndex = i;
    fFullValidFrom = count;
}

// Gives the place of an item in the full list, or -1 for NULL and for an item that this list does
// not own.
int32 BOutlineListView::RenumberedIndexOf(const BListItem* item) const {
    // An item of this list whose index is below fFullValidFrom was numbered
    // by the last renumbering and has not moved since: every edit lowers
    // fFullValidFrom to the first place it touched.
    if (item == NULL || item->fOwner != this)
        return -1;
    RenumberFull();
    return item->fFullIndex;
}

// Goes from a point to a shown row and from there to the full list, as rows and full-list places
// differ once something is collapsed.
int32 BOutlineListView::FullListIndexOf(BPoint point) const {
    return FullListIndexOf(ItemAt(IndexOf(point)));
}

// Looks only at the ancestors; the item's own expanded state does not matter. A top-level item is
// shown by this test.
bool BOutlineListView::IsShown(const BListItem* item) const {
    for (const BListItem* up = item->fParent; up != NULL; up = up->fParent) {
        if (!up->IsExpanded())
            return false;
    }
    return true;
}

// Appends the item and then its subtree in list order. With visibleOnly the item itself is still
// added, but nothing under a collapsed one.
void BOutlineListView::AppendPreorder(BListItem* item, std::vector<BListItem*>* out,
                                      bool visibleOnly) const {
    if (item->fChildren.empty()) {
        // Most items: no stack to make.
        out->push_back(item);
        return;
    }
    // An explicit stack: a deep tree must not exhaust the thread's stack.
    std::vector<BListItem*> stack{item};
    while (!stack.empty()) {
        BListItem* next = stack.back();
        stack.pop_back();
        out->push_back(next);
        if (visibleOnly && !next->IsExpanded())
            continue;
        // Pushed in reverse, so that the first child is popped, and written, first.
        for (auto child = next->fChildren.rbegin(); child != next->fChildren.rend(); ++child)
            stack.push_back(*child);
    }
}

// Derives the links, counts, indices and rows again from the order of fFull and the levels alone.
// It costs a walk of the whole list and is the fallback for an insertion that changes the parents
// of existing items.
void BOutlineListView::RebuildAll() {
    fTopLevel.clear();
    for (BListItem* item : fFull) {
        item->fChildren.clear();
        item->fDescendants = 0;
    }
    std::vector<BListItem*> chain;
    for (int32 i = 0; i < FullListCountItems(); ++i) {
        BListItem* item = fFull[i];
        // The chain holds the ancestors of the current item. Dropping entries at the same or a
        // deeper level leaves its parent at the end.
        while (!chain.empty() && chain.back()->fLevel >= item->fLevel)
            chain.pop_back();
        BListItem* parent = chain.empty() ? NULL : chain.back();
        std::vector<BListItem*>& siblings = ChildrenOf(parent);
        item->fParent = parent;
        // A level may not jump by more than one. Levels 0, 2, 1 become 0, 1, 1: the second item is
        // pulled up, and the third is then its sibling.
        item->fLevel = parent != NULL ? parent->fLevel + 1 : 0;
        item->fIndexInParent = static_cast<int32>(siblings.size());
        siblings.push_back(item);
        for (BListItem* ancestor : chain)
            ++ancestor->fDescendants;
        item->fFullIndex = i;
        chain.push_back(item);
    }
    fFullValidFrom = FullListCountItems();
    std::vector<BListItem*> rows;
    for (BListItem* item : fTopLevel)
        AppendPreorder(item, &rows, true);
    SetRows(std::move(rows));
}

// Writes the subtree under an item (NULL for the whole tree) into fFull and the rows again, after
// its links were reordered. The subtree must hold as many items as before, since fFull is
// overwritten in place.
void BOutlineListView::Relayout(BListItem* under) {
    const int32 start = under != NULL ? FullListIndexOf(under) + 1 : 0;
    std::vector<BListItem*> items;
    for (BListItem* child : ChildrenOf(under))
        AppendPreorder(child, &items, false);
    std::copy(items.begin(), items.end(), fFull.begin() + start);
    fFullValidFrom = std::min(fFullValidFrom, start);
    // Nothing under a hidden or collapsed item is among the rows, so they need no change.
    if (under != NULL && !(under->IsExpanded() && IsShown(under) && IndexOf(under) >= 0))
        return;
    const int32 shownStart = under != NULL ? IndexOf(under) + 1 : 0;
    std::vector<BListItem*> rows;
    for (BListItem* child : ChildrenOf(under))
        AppendPreorder(child, &rows, true);
    // The rows the subtree showed before: a swap may have shown or hidden some.
    auto inside = [under](const BListItem* item) {
        for (const BListItem* up = item->fParent; up != NULL; up = up->fParent) {
            if (up == under)
                return true;
        }
        return under == NULL;
    };
    // The old rows are found through the parent links, not the levels, and end at the first row
    // outside the subtree.
    int32 end = shownStart;
    while (end < CountItems() && inside(ItemAt(end)))
        ++end;
    // A different number of rows means that the tail of the list moves, so the whole row list is
    // put together again: the part before, the new rows, the part after.
    if (static_cast<int32>(rows.size()) != end - shownStart) {
        std::vector<BListItem*> all(VisibleList().begin(), VisibleList().begin() + shownStart);
        all.insert(all.end(), rows.begin(), rows.end());
        all.insert(all.end(), VisibleList().begin() + end, VisibleList().end());
        SetRows(std::move(all));
        return;
    }
    // The last selected row and the anchor are kept as row numbers. The items are remembered here
    // and looked up again once the order has changed.
    BListItem* last = ItemAt(fLastSelected);
    BListItem* anchor = ItemAt(fAnchor);
    std::copy(rows.begin(), rows.end(), VisibleList().begin() + shownStart);
    ListChangedFrom(shownStart);
    fLastSelected = IndexOf(last);
    fAnchor = IndexOf(anchor);
}

// Inserts an item at a place in the full list. Its level decides the parent: the nearest item
// above it that is less deep. Any children it still lists are forgotten. Returns false for NULL, a
// place out of range or an item already in the list.
bool BOutlineListView::InsertAt(BListItem* item, int32 index) {
    if (item == NULL || index < 0 || index > FullListCountItems() || FullListHasItem(item))
        return false;
    const uint32 level = item->fLevel;
    item->fChildren.clear();
    item->fDescendants = 0;
    item->fOwner = this;
    if (index < FullListCountItems() && fFull[index]->fLevel > level) {
        // The item splits another's subtree: the rows after it change parents.
        fFull.insert(fFull.begin() + index, item);
        RebuildAll();
        return true;
    }
    // The search among the siblings compares fFullIndex, which must be current for that.
    RenumberFull();
    // Starts at the item just above and climbs. To insert at level 1 after an item of level 3, the
    // climb passes the levels 3, 2 and 1 and stops at level 0.
    BListItem* parent = index > 0 ? fFull[index - 1] : NULL;
    while (parent != NULL && parent->fLevel >= level)
        parent = parent->fParent;
    std::vector<BListItem*>& siblings = ChildrenOf(parent);
    const auto at = std::lower_bound(
        siblings.begin(), siblings.end(), index,
        [](const BListItem* sibling, int32 value) { return sibling->fFullIndex < value; });
    const int32 position = static_cast<int32>(at - siblings.begin());
    fFull.insert(fFull.begin() + index, item);
    // The new item and those behind it have no valid number now.
    fFullValidFrom = index;
    siblings.insert(at, item);
    for (int32 i = position; i < static_cast<int32>(siblings.size()); ++i)
        siblings[i]->fIndexInParent = i;
    item->fParent = parent;
    // An item given a level too deep for its parent is pulled up to one below it.
    item->fLevel = parent != NULL ? parent->fLevel + 1 : 0;
    for (BListItem* up = parent; up != NULL; up = up->fParent)
        ++up->fDescendants;

    if (parent != NULL && !(parent->IsExpanded() && IsShown(parent)))
        return true;
    int32 row = 0;
    if (position > 0) {
        // The row above the new one is the last shown descendant of the previous sibling. If that
        // sibling shows a child, which in turn shows its own last child, the new row goes behind
        // the latter.
        BListItem* before = siblings[position - 1];
        while (before->IsExpanded() && !before->fChildren.empty())
            before = before->fChildren.back();
        row = IndexOf(before) + 1;
    } else if (parent != NULL)
        row = IndexOf(parent) + 1;
    InsertRows(row, &item, 1);
    return true;
}

// Makes an item look as if it had never been in a list, so that it can be added again here or
// elsewhere.
void BOutlineListView::ForgetPlace(BListItem* item) {
    item->fParent = NULL;
    item->fChildren.clear();
    item->fDescendants = 0;
    item->fFullIndex = -1;
    item->fIndexInParent = -1;
    item->fOwner = NULL;
}

// Takes an item and its descendants out of the rows, fFull and the links. The item itself is never
// deleted and goes back to the caller; the descendants are deleted if asked for. The item must
// belong to this list, which the callers check.
void BOutlineListView::RemoveSubtree(BListItem* item, bool deleteDescendants) {
    const int32 index = FullListIndexOf(item);
    // Read before the links are cleared: 3 descendants make a run of 4 items to erase.
    const int32 count = 1 + item->fDescendants;
    const int32 row = IndexOf(item);
    // The rows go first, while the levels and parents that mark the end of the subtree are still
    // intact.
    if (row >= 0) {
        int32 end = row + 1;
        while (end < CountItems() && ItemAt(end)->fLevel > item->fLevel)
            ++end;
        RemoveRows(row, end - row);
    }
    // Saved before the erase, since fFull is the only list that holds the whole subtree in one
    // run.
    std::vector<BListItem*> descendants(fFull.begin() + index + 1, fFull.begin() + index + count);
    fFull.erase(fFull.begin() + index, fFull.begin() + index + count);
    fFullValidFrom = std::min(fFullValidFrom, index);
    std::vector<BListItem*>& siblings = ChildrenOf(item->fParent);
    siblings.erase(siblings.begin() + item->fIndexInParent);
    for (int32 i = item->fIndexInParent; i < static_cast<int32>(siblings.size()); ++i)
        siblings[i]->fIndexInParent = i;
    // Each ancestor loses the item and its descendants.
    for (BListItem* up = item->fParent; up != NULL; up = up->fParent)
        up->fDescendants -= count;
    ForgetPlace(item);
    // With no owner they are no longer taken for items of this list, even while they are being
    // deleted.
    for (BListItem* descendant : descendants)
        descendant->fOwner = NULL;
    if (deleteDescendants) {
        for (BListItem* descendant : descendants)
            delete descendant;
    }
}

// --- editing -----------------------------------------------------------------

int32 BOutlineListView::RemoveSubtrees(const std::vector<BListItem*>& items) {
    std::unordered_set<const BListItem*> asked;
    for (const BListItem* item : items) {
        // Skips NULL and items of other lists; the set drops duplicates.
        if (item != NULL && item->fOwner == this)
            asked.insert(item);
    }
    if (asked.empty())
        return 0;
    // One walk of the full list: every item asked for goes with its subtree.
    std::unordered_set<const BListItem*> going;
    std::vector<BListItem*> kept;
    std::vector<BListItem*> tops;
    std::vector<BListItem*> subitems;
    kept.reserve(fFull.size());
    int32 first = -1;
    for (int32 i = 0; i < FullListCountItems();) {
        BListItem* item = fFull[i];
        if (asked.count(item) == 0) {
            kept.push_back(item);
            ++i;
            continue;
        }
        if (first < 0)
            first = i;
        tops.push_back(item);
        // Jumps over the whole subtree, so an item asked for below another one does not become a
        // top of its own and is not counted off twice.
        const int32 end = i + 1 + item->fDescendants;
        for (int32 k = i; k < end; ++k) {
            going.insert(fFull[k]);
            // An item that was asked for stays alive even when it goes as part of another's
            // subtree.
            if (k > i && asked.count(fFull[k]) == 0)
                subitems.push_back(fFull[k]);
        }
        i = end;
    }
    // The levels that lost items, and the subtree sizes above them.
    std::unordered_set<BListItem*> parents;
    bool topLevel = false;
    // Done while the parent links and counts are intact; ForgetPlace clears them further down.
    for (BListItem* top : tops) {
        const int32 count = 1 + top->fDescendants;
        for (BListItem* up = top->fParent; up != NULL; up = up->fParent)
            up->fDescendants -= count;
        if (top->fParent != NULL)
            parents.insert(top->fParent);
        else
            topLevel = true;
    }
    // Removes the departing children of one parent in a single sweep and numbers the remaining
    // ones afresh.
    auto prune = [&going](std::vector<BListItem*>& children) {
        children.erase(std::remove_if(children.begin(), children.end(),
                                      [&going](BListItem* child) { return going.count(child); }),
                       children.end());
        for (int32 i = 0; i < static_cast<int32>(children.size()); ++i)
            children[i]->fIndexInParent = i;
    };
    for (BListItem* parent : parents) {
        if (going.count(parent) == 0)
            prune(parent->fChildren);
    }
    if (topLevel)
        prune(fTopLevel);
    fFull.swap(kept);
    // first is the lowest place that lost an item; the numbers before it still hold.
    fFullValidFrom = std::min(fFullValidFrom, first);
    for (const BListItem* gone : going)
        ForgetPlace(const_cast<BListItem*>(gone));
    // The list is whole again before the rows shown go (and whoever follows
    // the selection hears of it).
    RemoveRowsIf([&going](const BListItem* item) { return going.count(item) > 0; });
    // Deleted last, because the row removal above still compares against these pointers.
    for (BListItem* subitem : subitems)
        delete subitem;
    return static_cast<int32>(asked.size());
}

// Adds a whole forest below one item, or at the top level for NULL, in one merge with the children
// already there. The items come in list order and their levels give the structure; the tops should
// be sorted by the same rule as the siblings, since their order is kept. Returns false, before
// anything is changed, if the superitem is foreign or an item is NULL or already owned.
bool BOutlineListView::MergeUnder(
    BListItem* superitem, const std::vector<BListItem*>& items,
    const std::function<bool(const BListItem* item, const BListItem* subitem)>& before) {
    if (items.empty())
        return true;
    if (superitem != NULL && FullListIndexOf(superitem) < 0)
        return false;
    for (const BListItem* item : items) {
        if (item == NULL || item->fOwner != NULL)
            return false;
    }
    // The forest's own structure, from its levels.
    const uint32 base = items.front()->fLevel;
    const uint32 level = superitem != NULL ? superitem->fLevel + 1 : 0;
    std::vector<BListItem*> tops;
    std::vector<BListItem*> chain;
    for (BListItem* item : items) {
        const uint32 depth = item->fLevel > base ? item->fLevel - base : 0;
        // Cut back to the item's depth, the chain ends with its parent. After a jump in levels the
        // chain is shorter than the depth, and its size then sets the level.
        while (chain.size() > depth)
            chain.pop_back();
        BListItem* parent = chain.empty() ? superitem : chain.back();
        item->fChildren.clear();
        item->fDescendants = 0;
        item->fOwner = this;
        item->fParent = parent;
        item->fLevel = level + static_cast<uint32>(chain.size());
        if (chain.empty())
            tops.push_back(item);
        else {
            item->fIndexInParent = static_cast<int32>(parent->fChildren.size());
            parent->fChildren.push_back(item);
        }
        for (BListItem* up : chain)
            ++up->fDescendants;
        chain.push_back(item);
    }

    // The merge of the tops with the level's subitems.
    std::vector<BListItem*>& siblings = ChildrenOf(superitem);
    // Rows change only when the superitem is itself a row, expanded and under expanded ancestors.
    const bool shown = superitem == NULL ||
                       (superitem->IsExpanded() && IsShown(superitem) && IndexOf(superitem) >= 0);
    const int32 shownStart = superitem != NULL ? (shown ? IndexOf(superitem) + 1 : -1) : 0;
    int32 shownCount = 0;
    if (shown) {
        if (superitem == NULL)
            shownCount = CountItems();
        else {
            // The superitem's present rows are those following it with a deeper level.
            while (shownStart + shownCount < CountItems() &&
                   ItemAt(shownStart + shownCount)->fLevel > superitem->fLevel)
                ++shownCount;
        }
    }
    std::vector<BListItem*> merged;
    merged.reserve(siblings.size() + tops.size());
    size_t next = 0;
    for (BListItem* sibling : siblings) {
        // New tops go in only where the test says they come first, so on a tie the existing item
        // stays ahead. Siblings 10, 20 and tops 5, 15, 25 give 5, 10, 15, 20, 25.
        while (next < tops.size() && before(tops[next], sibling))
            merged.push_back(tops[next++]);
        merged.push_back(sibling);
    }
    merged.insert(merged.end(), tops.begin() + static_cast<ptrdiff_t>(next), tops.end());
    siblings.swap(merged);
    const int32 grown = static_cast<int32>(items.size());
    const int32 start = superitem != NULL ? FullListIndexOf(superitem) + 1 : 0;
    // Must be read before the counts grow below: it is the length of the old run that is erased
    // from fFull.
    const int32 oldLength =
        superitem != NULL ? superitem->fDescendants : static_cast<int32>(fFull.size());
    for (BListItem* up = superitem; up != NULL; up = up->fParent)
        up->fDescendants += grown;

    // The subtree written again, in the full list and among the rows shown,
    // in one pass over the level: a large list does not fit in the caches,
    // and each pass costs a miss per row.
    std::vector<BListItem*> subtree;
    subtree.reserve(static_cast<size_t>(oldLength + grown));
    std::vector<BListItem*> rows;
    if (shown)
        rows.reserve(static_cast<size_t>(shownCount + grown));
    for (int32 i = 0; i < static_cast<int32>(siblings.size()); ++i) {
        BListItem* child = siblings[i];
        child->fIndexInParent = i;
        // A leaf appears the same way in both lists, so it is added without a call to
        // AppendPreorder.
        if (child->fChildren.empty()) {
            subtree.push_back(child);
            if (shown)
                rows.push_back(child);
            continue;
        }
        AppendPreorder(child, &subtree, false);
        if (shown)
            AppendPreorder(child, &rows, true);
    }
    // The old run is replaced by the merged one, which is longer by the number of new items; what
    // follows the subtree shifts by that amount.
    fFull.erase(fFull.begin() + start, fFull.begin() + start + oldLength);
    fFull.insert(fFull.begin() + start, subtree.begin(), subtree.end());
    fFullValidFrom = std::min(fFullValidFrom, start);
    if (!shown)
        return true;
    // Only new items that show as rows are passed on; those under a collapsed new item are left
    // out.
    std::vector<BListItem*> added;
    for (BListItem* top : tops)
        AppendPreorder(top, &added, true);
    MergeRows(shownStart, shownCount, std::move(rows), added);
    return true;
}

// Adds the item as the last child of the superitem, or at the end of the list when that is NULL.
bool BOutlineListView::AddUnder(BListItem* item, BListItem* superitem) {
    if (superitem == NULL)
        return AddItem(item);
    const int32 index = FullListIndexOf(superitem);
    if (item == NULL || index < 0)
        return false;
    item->fLevel = superitem->fLevel + 1;
    // Just past the superitem's subtree: with the superitem at 4 and 3 descendants, the place is 4
    // + 1 + 3 = 8. The level set above then makes InsertAt find the superitem as parent.
    return InsertAt(item, index + 1 + superitem->fDescendants);
}

bool BOutlineListView::AddItem(BListItem* item) {
    // The item keeps its level, so appending can place it under an earlier item.
    return InsertAt(item, FullListCountItems());
}

bool BOutlineListView::AddItem(BListItem* item, int32 fullListIndex) {
    return InsertAt(item, fullListIndex);
}

// Stops at the first item that is refused; the ones before it stay in the list.
bool BOutlineListView::AddList(const std::vector<BListItem*>& items) {
    for (BListItem* item : items) {
        if (!AddItem(item))
            return false;
    }
    return true;
}

// The subitems are deleted, while the item itself is left to the caller.
bool BOutlineListView::RemoveItem(BListItem* item) {
    if (FullListIndexOf(item) < 0)
        return false;
    RemoveSubtree(item, true);
    return true;
}

BListItem* BOutlineListView::RemoveItem(int32 fullListIndex) {
    BListItem* item = FullListItemAt(fullListIndex);
    if (item != NULL)
        RemoveSubtree(item, true);
    return item;
}

// Removes at least count items, and more if the last subtree reaches beyond the range. The head of
// each removed subtree is not deleted, but its subitems are.
bool BOutlineListView::RemoveItems(int32 fullListIndex, int32 count) {
    if (fullListIndex < 0 || count < 0 || fullListIndex + count > FullListCountItems())
        return false;
    // The subtrees of the items removed go with them, so count them off.
    while (count > 0 && fullListIndex < FullListCountItems()) {
        BListItem* item = fFull[fullListIndex];
        // With a count of 2 and a first item that has 3 descendants, the count drops to 2 - 4 = -2
        // and the loop ends after one subtree.
        count -= 1 + item->fDescendants;
        RemoveSubtree(item, true);
    }
    return true;
}

// Empties the list without deleting an item; the items are only released from it.
void BOutlineListView::MakeEmpty() {
    BListView::MakeEmpty();
    for (BListItem* item : fFull)
        ForgetPlace(item);
    fFull.clear();
    fTopLevel.clear();
    fFullValidFrom = 0;
}

// Exchanges two whole subtrees, given by places in the full list. Fails if a place is out of range
// or one item lies inside the other's subtree, where a swap would make an item its own ancestor.
bool BOutlineListView::SwapItems(int32 a, int32 b) {
    BListItem* first = FullListItemAt(a);
    BListItem* second = FullListItemAt(b);
    if (first == NULL || second == NULL)
        return false;
    if (a == b)
        return true;
    auto isAncestor = [](const BListItem* ancestor, const BListItem* item) {
        for (const BListItem* up = item->fParent; up != NULL; up = up->fParent) {
            if (up == ancestor)
                return true;
        }
        return false;
    };
    if (isAncestor(first, second) || isAncestor(second, first))
        return false;
    // Each subtree takes the other's place and depth.
    const int32 delta = static_cast<int32>(second->fLevel) - static_cast<int32>(first->fLevel);
    auto shift = [this](BListItem* top, int32 by) {
        std::vector<BListItem*> items;
        AppendPreorder(top, &items, false);
        for (BListItem* item : items)
            item->fLevel = static_cast<uint32>(static_cast<int32>(item->fLevel) + by);
    };
    shift(first, delta);
    shift(second, -delta);
    // Parents and indices are copied before the links are written, so the exchange also works when
    // both items share a parent.
    BListItem* firstParent = first->fParent;
    BListItem* secondParent = second->fParent;
    const int32 firstIndex = first->fIndexInParent;
    const int32 secondIndex = second->fIndexInParent;
    ChildrenOf(firstParent)[firstIndex] = second;
    ChildrenOf(secondParent)[secondIndex] = first;
    first->fParent = secondParent;
    first->fIndexInParent = secondIndex;
    second->fParent = firstParent;
    second->fIndexInParent = firstIndex;
    // If the second subtree has 4 descendants and the first has 1, the first's ancestors gain 3
    // and the second's lose 3. For ancestors of both this cancels out.
    const int32 growth = second->fDescendants - first->fDescendants;
    for (BListItem* up = firstParent; up != NULL; up = up->fParent)
        up->fDescendants += growth;
    for (BListItem* up = secondParent; up != NULL; up = up->fParent)
        up->fDescendants -= growth;
    // Rewrite the smallest subtree that holds both places.
    std::unordered_set<BListItem*> above;
    for (BListItem* up = firstParent; up != NULL; up = up->fParent)
        above.insert(up);
    // Climbs to the nearest ancestor that both have. NULL means they share only the top level, and
    // the whole list is then rewritten.
    BListItem* common = secondParent;
    while (common != NULL && above.count(common) == 0)
        common = common->fParent;
    Relayout(common);
    return true;
}

bool BOutlineListView::MoveItem(int32, int32) {
    // Moving one row alone would tear it from its subtree; SwapItems and the
    // full-list calls move subtrees.
    return false;
}

// Puts a new item in place of a shown one, addressed by row. The new item takes over level,
// parent, children and expanded state, so the tree around it keeps its shape. The old item is
// detached but not deleted.
bool BOutlineListView::ReplaceItem(int32 index, BListItem* item) {
    BListItem* old = ItemAt(index);
    if (old == NULL || item == NULL || FullListHasItem(item))
        return false;
    const int32 full = FullListIndexOf(old);
    item->fLevel = old->fLevel;
    item->fParent = old->fParent;
    item->fIndexInParent = old->fIndexInParent;
    item->fChildren = std::move(old->fChildren);
    item->fDescendants = old->fDescendants;
    // Copied so that the rows below keep matching the state: expanded children stay shown and
    // collapsed ones stay hidden.
    item->SetExpanded(old->IsExpanded());
    for (BListItem* child : item->fChildren)
        child->fParent = item;
    ChildrenOf(item->fParent)[item->fIndexInParent] = item;
    // The place stays the same, so the number is set directly and fFullValidFrom need not move.
    fFull[full] = item;
    item->fFullIndex = full;
    old->fParent = NULL;
    old->fChildren.clear();
    old->fDescendants = 0;
    old->fFullIndex = -1;
    old->fIndexInParent = -1;
    old->fOwner = NULL;
    item->fOwner = this;
    return BListView::ReplaceItem(index, item);
}

// --- access ------------------------------------------------------------------

BListItem* BOutlineListView::FullListItemAt(int32 fullListIndex) const {
    if (fullListIndex < 0 || fullListIndex >= FullListCountItems())
        return NULL;
    return fFull[fullListIndex];
}

BListItem* BOutlineListView::FullListFirstItem() const {
    return fFull.empty() ? NULL : fFull.front();
}

BListItem* BOutlineListView::FullListLastItem() const {
    return fFull.empty() ? NULL : fFull.back();
}

int32 BOutlineListView::FullListCurrentSelection(int32 i) const {
    // Collapsing deselects what it hides, so the selection is all shown.
    return FullListIndexOf(ItemAt(CurrentSelection(i)));
}

// Sorts the children at each level of the tree among themselves; subitems stay under their
// parents.
void BOutlineListView::FullListSortItems(int (*compare)(const BListItem*, const BListItem*)) {
    SortItemsUnder(NULL, false, compare);
}

// Visits hidden items too and stops when the function returns true. The count is read anew on each
// round.
void BOutlineListView::FullListDoForEach(bool (*function)(BListItem* item)) {
    for (int32 i = 0; i < FullListCountItems(); ++i) {
        if (function(fFull[i]))
            break;
    }
}

void BOutlineListView::FullListDoForEach(bool (*function)(BListItem* item, void* data),
                                         void* data) {
    for (int32 i = 0; i < FullListCountItems(); ++i) {
        if (function(fFull[i], data))
            break;
    }
}

// NULL means either a top-level item or one that is not in this list.
BListItem* BOutlineListView::Superitem(const BListItem* item) const {
    if (FullListIndexOf(item) < 0)
        return NULL;
    return item->fParent;
}

// The flag is set first, so the walk below sees the new state. If the item itself is hidden, only
// the flag changes and its children appear when its ancestors are expanded.
void BOutlineListView::Expand(BListItem* item) {
    if (FullListIndexOf(item) < 0 || item->IsExpanded())
        return;
    item->SetExpanded(true);
    const int32 row = IndexOf(item);
    if (row >= 0) {
        InvalidateItem(row);
        std::vector<BListItem*> rows;
        for (BListItem* child : item->fChildren)
            AppendPreorder(child, &rows, true);
        // Subitems that were expanded before come back with their own children.
        InsertRows(row + 1, rows.data(), static_cast<int32>(rows.size()));
    }
}

void BOutlineListView::Collapse(BListItem* item) {
    if (FullListIndexOf(item) < 0 || !item->IsExpanded())
        return;
    item->SetExpanded(false);
    const int32 row = IndexOf(item);
    if (row >= 0) {
        InvalidateItem(row);
        int32 end = row + 1;
        // The rows to hide are those following the item with a deeper level; the first at its own
        // level or above ends them.
        while (end < CountItems() && ItemAt(end)->fLevel > item->fLevel)
            ++end;
        RemoveRows(row + 1, end - row - 1);
    }
}

bool BOutlineListView::IsExpanded(int32 fullListIndex) const {
    const BListItem* item = FullListItemAt(fullListIndex);
    return item != NULL && item->IsExpanded();
}

// Sorts only the child lists and their indices. fFull and the rows are out of step until the
// caller runs Relayout.
void BOutlineListView::SortChildren(BListItem* under, bool oneLevel,
                                    int (*compare)(const BListItem*, const BListItem*)) {
    // A list of pending parents instead of recursion, so the depth of the tree does not use up the
    // thread's stack. NULL in it stands for the top level.
    std::vector<BListItem*> pending{under};
    while (!pending.empty()) {
        BListItem* next = pending.back();
        pending.pop_back();
        std::vector<BListItem*>& children = ChildrenOf(next);
        // Stable, so items that compare equal keep their order.
        std::stable_sort(
            children.begin(), children.end(),
            [compare](const BListItem* a, const BListItem* b) { return compare(a, b) < 0; });
        for (int32 i = 0; i < static_cast<int32>(children.size()); ++i) {
            children[i]->fIndexInParent = i;
            if (!oneLevel && !children[i]->fChildren.empty())
                pending.push_back(children[i]);
        }
    }
}

// An item that is not in this list is refused, as is a missing compare function; NULL as the item
// sorts from the top level.
void BOutlineListView::SortItemsUnder(BListItem* underItem, bool oneLevel,
                                      int (*compare)(const BListItem*, const BListItem*)) {
    if (compare == NULL || (underItem != NULL && FullListIndexOf(underItem) < 0))
        return;
    SortChildren(underItem, oneLevel, compare);
    Relayout(underItem);
}

// Counts direct children or the whole subtree, hidden items included. The item itself is not
// counted.
int32 BOutlineListView::CountItemsUnder(BListItem* underItem, bool oneLevel) const {
    if (underItem != NULL && FullListIndexOf(underItem) < 0)
        return 0;
    if (oneLevel)
        return static_cast<int32>(ChildrenOf(underItem).size());
    return underItem != NULL ? underItem->fDescendants : FullListCountItems();
}

// Finds a subitem by its position among the direct children or in the whole subtree. NULL is
// returned for a position outside these.
BListItem* BOutlineListView::ItemUnderAt(BListItem* underItem, bool oneLevel, int32 index) const {
    if (index < 0)
        return NULL;
    if (underItem == NULL) {
        if (oneLevel)
            return index < static_cast<int32>(fTopLevel.size()) ? fTopLevel[index] : NULL;
        return FullListItemAt(index);
    }
    const int32 at = FullListIndexOf(underItem);
    if (at < 0)
        return NULL;
    // Subitems that have none of their own lie side by side in the full list.
    const int32 children = static_cast<int32>(underItem->fChildren.size());
    // Equal counts mean that no child has children, so the place can be worked out in fFull: the
    // item at 4 has its subitem 2 at 4 + 1 + 2 = 7. Otherwise the child list gives the answer.
    if (oneLevel && children != underItem->fDescendants)
        return index < children ? underItem->fChildren[index] : NULL;
    return index < underItem->fDescendants ? fFull[at + 1 + index] : NULL;
}

// Calls the function for the subitems in order until one call returns an item, which becomes the
// result. The copy protects the walk when the list changes, but not when the function deletes
// items that are still to come.
BListItem* BOutlineListView::EachItemUnder(BListItem* underItem, bool oneLevel,
                                           BListItem* (*function)(BListItem* item, void* data),
                                           void* data) {
    const int32 count = CountItemsUnder(underItem, oneLevel);
    // A copy: the function may change the list.
    std::vector<BListItem*> items;
    items.reserve(count);
    for (int32 i = 0; i < count; ++i)
        items.push_back(ItemUnderAt(underItem, oneLevel, i));
    for (BListItem* item : items) {
        if (BListItem* result = function(item, data))
            return result;
    }
    return NULL;
}

// --- drawing and input -------------------------------------------------------

BRect BOutlineListView::LatchRect(BRect itemRect, int32 level) const {
    const float x = itemRect.left + level * kLevelIndent;
    return BRect(x + 3, itemRect.top + 3, x + 13, itemRect.top + 13);
}

// Where the item's own drawing starts: 2 * 10 + 16 = 36 pixels in at level 2.
float BOutlineListView::ItemOffset(int32 level) const {
    return level * kLevelIndent + kLatchRoom;
}

// Draws a triangle pointing right for a collapsed item and down for an expanded one.
void BOutlineListView::DrawLatch(BRect itemRect, int32 level, bool collapsed, bool highlighted,
                                 bool misTracked) {
    if (misTracked)
        return;
    const BRect latch = LatchRect(itemRect, level);
    const BPoint o = latch.LeftTop();
    // Remembered because the fill changes it; the outline is drawn in it and the view is left with
    // it.
    const rgb_color high = HighColor();
    const rgb_color fill =
        highlighted ? ui_color(B_KEYBOARD_NAVIGATION_COLOR) : make_color(170, 170, 220);
    if (collapsed) {
        SetHighColor(fill);
        FillTriangle(o + BPoint(4, 2), o + BPoint(6, 4), o + BPoint(4, 6));
        SetHighColor(high);
        StrokeTriangle(o + BPoint(3, 0), o + BPoint(7, 4), o + BPoint(3, 8));
    } else {
        SetHighColor(fill);
        FillTriangle(o + BPoint(2, 4), o + BPoint(6, 4), o + BPoint(4, 6));
        SetHighColor(high);
        StrokeTriangle(o + BPoint(0, 3), o + BPoint(8, 3), o + BPoint(4, 7));
    }
}

// Draws the latch for items with children, then hands the item a rectangle that starts behind the
// indentation.
void BOutlineListView::DrawItem(BListItem* item, BRect itemRect, bool complete) {
    const int32 level = static_cast<int32>(item->OutlineLevel());
    const float offset = ItemOffset(level);
    // The item gets only the narrowed rectangle, so the strip to its left has to be cleared here.
    if (complete) {
        BRect strip = itemRect;
        strip.right = std::min(itemRect.right, itemRect.left + offset - 1);
        FillRect(strip, B_SOLID_LOW);
    }
    if (!item->fChildren.empty())
        DrawLatch(itemRect, level, !item->IsExpanded(), false, false);
    itemRect.left += offset;
    item->DrawItem(this, itemRect, complete);
}

void BOutlineListView::ExpandOrCollapse(BListItem* item, bool expand) {
    if (expand)
        Expand(item);
    else
        Collapse(item);
}

void BOutlineListView::MouseDown(BPoint where) {
    const int32 row = IndexOf(where);
    BListItem* item = ItemAt(row);
    // A click on the latch only opens or closes the item and leaves the selection to Expand and
    // Collapse; other clicks go to the base class.
    if (item != NULL && !item->fChildren.empty() &&
        LatchRect(ItemFrame(row), static_cast<int32>(item->OutlineLevel())).Contains(where)) {
        ExpandOrCollapse(item, !item->IsExpanded());
        return;
    }
    BListView::MouseDown(where);
}

// The left and right arrows act on the item last selected and are used up here, even when there is
// nothing to open or close. With no such item, and for other keys, the base class decides.
void BOutlineListView::KeyDown(const char* bytes, int32 numBytes) {
    BListItem* item = ItemAt(fLastSelected);
    if (numBytes >= 1 && item != NULL) {
        const uint8 key = static_cast<uint8>(bytes[0]);
        if (key == B_RIGHT_ARROW) {
            if (!item->fChildren.empty() && !item->IsExpanded())
                ExpandOrCollapse(item, true);
            return;
        }
        if (key == B_LEFT_ARROW) {
            // Left closes an open item first. On a closed item or a leaf it moves the selection to
            // the parent, which must be shown because its child is.
            if (!item->fChildren.empty() && item->IsExpanded())
                ExpandOrCollapse(item, false);
            else if (item->fParent != NULL)
                Select(IndexOf(item->fParent));
            return;
        }
    }
    BListView::KeyDown(bytes, numBytes);
}

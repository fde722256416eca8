/*
 * Keeps an ordered array of untyped pointers in one malloc block, with fCount items in use out of
 * fCapacity slots. Insertions go through Reserve for room and then shift the tail up; removals
 * shift it down and keep the memory. The list owns the array but not what the items point to, so
 * removing items or destroying the list frees none of them. Positions outside the list are refused
 * with false or nullptr.
 */
#include <List.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

BList::BList(int32 blockSize) : fBlockSize(blockSize > 0 ? blockSize : 20) {}

BList::BList(const BList& other) : fBlockSize(other.fBlockSize) {
    *this = other;
}

BList::~BList() {
    std::free(fItems);
}

BList& BList::operator=(const BList& other) {
    if (this == &other)
        return *this;
    // Emptying first means that a failed Reserve leaves an empty list, not a mix of old and new
    // items. The existing array is reused if it is large enough, and the block size stays this
    // list's own.
    fCount = 0;
    if (other.fCount > 0 && Reserve(other.fCount)) {
        std::memcpy(fItems, other.fItems, sizeof(void*) * static_cast<size_t>(other.fCount));
        fCount = other.fCount;
    }
    return *this;
}

// Compares the pointers themselves, in order; what they point to is not looked at.
bool BList::operator==(const BList& other) const {
    return fCount == other.fCount &&
           (fCount == 0 ||
            std::memcmp(fItems, other.fItems, sizeof(void*) * static_cast<size_t>(fCount)) == 0);
}

bool BList::operator!=(const BList& other) const {
    return !(*this == other);
}

bool BList::Reserve(int32 count) {
    if (count <= fCapacity)
        return true;
    if (count < 0 || count > INT32_MAX - fBlockSize)
        return false;
    // Grow by blocks, doubling once the list is large, so appends stay cheap.
    int64 capacity = std::max<int64>(fCapacity, fBlockSize);
    // With a block size of 20 and no array yet, a request for 45 slots steps through 20, 40 and
    // 80. The sum is done in 64 bits so that doubling cannot overflow before the cap below.
    while (capacity < count)
        capacity = std::max<int64>(capacity + fBlockSize, capacity * 2);
    capacity = std::min<int64>(capacity, INT32_MAX);
    // realloc leaves the old block valid when it fails, so fItems is replaced only after the check
    // and the list stays intact.
    void* grown = std::realloc(fItems, sizeof(void*) * static_cast<size_t>(capacity));
    if (grown == nullptr)
        return false;
    fItems = static_cast<void**>(grown);
    fCapacity = static_cast<int32>(capacity);
    return true;
}

bool BList::AddItem(void* item) {
    return AddItem(item, fCount);
}

bool BList::AddItem(void* item, int32 index) {
    // An index equal to fCount is allowed and appends. Reserve comes last, so a refused index does
    // not grow the array.
    if (index < 0 || index > fCount || fCount == INT32_MAX || !Reserve(fCount + 1))
        return false;
    std::memmove(fItems + index + 1, fItems + index,
                 sizeof(void*) * static_cast<size_t>(fCount - index));
    fItems[index] = item;
    fCount++;
    return true;
}

bool BList::AddList(const BList* list) {
    return list != nullptr && AddList(list, fCount);
}

bool BList::AddList(const BList* list, int32 index) {
    if (list == nullptr || index < 0 || index > fCount)
        return false;
    // The count is taken before anything changes, since list may be this very object.
    const int32 added = list->fCount;
    if (added == 0)
        return true;
    if (added > INT32_MAX - fCount || !Reserve(fCount + added))
        return false;
    std::memmove(fItems + index + added, fItems + index,
                 sizeof(void*) * static_cast<size_t>(fCount - index));
    // The list may be added to itself: its items did not move below index.
    if (list == this) {
        // The source is now split around the gap: the first index items are still in front, the
        // rest moved up by added. Inserting [a, b, c] into itself at 1 puts b, c at 4 and 5,
        // copies a to 1, then b, c to 2 and 3, giving a, a, b, c, b, c.
        std::memcpy(fItems + index, fItems, sizeof(void*) * static_cast<size_t>(index));
        std::memcpy(fItems + 2 * index, fItems + index + added,
                    sizeof(void*) * static_cast<size_t>(added - index));
    } else {
        std::memcpy(fItems + index, list->fItems, sizeof(void*) * static_cast<size_t>(added));
    }
    fCount += added;
    return true;
}

// Removes only the first match; later duplicates of the pointer stay.
bool BList::RemoveItem(void* item) {
    const int32 index = IndexOf(item);
    if (index < 0)
        return false;
    RemoveItem(index);
    return true;
}

void* BList::RemoveItem(int32 index) {
    if (index < 0 || index >= fCount)
        return nullptr;
    void* item = fItems[index];
    RemoveItems(index, 1);
    return item;
}

bool BList::RemoveItems(int32 index, int32 count) {
    if (index < 0 || index >= fCount || count < 0)
        return false;
    // A count past the end is cut to what is there: with 5 items, index 3 and count 10 remove 2.
    // Both operands stay in range because index was checked first.
    count = std::min(count, fCount - index);
    std::memmove(fItems + index, fItems + index + count,
                 sizeof(void*) * static_cast<size_t>(fCount - index - count));
    fCount -= count;
    return true;
}

bool BList::ReplaceItem(int32 index, void* item) {
    if (index < 0 || index >= fCount)
        return false;
    fItems[index] = item;
    return true;
}

void BList::MakeEmpty() {
    // The array is kept for reuse, so filling the list again up to its old capacity needs no
    // allocation.
    fCount = 0;
}

bool BList::SwapItems(int32 indexA, int32 indexB) {
    if (indexA < 0 || indexA >= fCount || indexB < 0 || indexB >= fCount)
        return false;
    std::swap(fItems[indexA], fItems[indexB]);
    return true;
}

// toIndex is the item's final position, and the items between shift by one to close the gap.
// Moving 0 to 2 in [a, b, c, d] gives [b, c, a, d].
bool BList::MoveItem(int32 fromIndex, int32 toIndex) {
    if (fromIndex < 0 || fromIndex >= fCount || toIndex < 0 || toIndex >= fCount)
        return false;
    void* item = fItems[fromIndex];
    if (fromIndex < toIndex) {
        std::memmove(fItems + fromIndex, fItems + fromIndex + 1,
                     sizeof(void*) * static_cast<size_t>(toIndex - fromIndex));
    } else if (fromIndex > toIndex) {
        std::memmove(fItems + toIndex + 1, fItems + toIndex,
                     sizeof(void*) * static_cast<size_t>(fromIndex - toIndex));
    }
    fItems[toIndex] = item;
    return true;
}

void BList::SortItems(int (*compare)(const void*, const void*)) {
    if (compare == nullptr || fCount < 2)
        return;
    // The comparison gets pointers to the items, as with qsort.
    std::qsort(fItems, static_cast<size_t>(fCount), sizeof(void*), compare);
}

// A stored null pointer looks the same as an index out of range; callers that store nulls have to
// check the index themselves.
void* BList::ItemAt(int32 index) const {
    return index >= 0 && index < fCount ? fItems[index] : nullptr;
}

void* BList::FirstItem() const {
    return fCount > 0 ? fItems[0] : nullptr;
}

void* BList::LastItem() const {
    return fCount > 0 ? fItems[fCount - 1] : nullptr;
}

bool BList::HasItem(void* item) const {
    return IndexOf(item) >= 0;
}

int32 BList::IndexOf(void* item) const {
    for (int32 i = 0; i < fCount; i++) {
        if (fItems[i] == item)
            return i;
    }
    return -1;
}

void BList::DoForEach(bool (*function)(void* item)) {
    if (function == nullptr)
        return;
    // The callback stops the walk by returning true. fCount is read again on each pass, so a
    // callback that removes the current item makes the walk skip the one that slides into its
    // place.
    for (int32 i = 0; i < fCount; i++) {
        if (function(fItems[i]))
            break;
    }
}

void BList::DoForEach(bool (*function)(void* item, void* data), void* data) {
    if (function == nullptr)
        return;
    for (int32 i = 0; i < fCount; i++) {
        if (function(fItems[i], data))
            break;
    }
}

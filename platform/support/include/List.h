// BList: an ordered array of untyped pointers.
//
// The list never owns its items: deleting them is the caller's job. Indices
// out of range answer NULL or false instead of crashing; ItemAtFast() alone
// skips the check, for loops that already know the bounds.
#pragma once

#include <SupportDefs.h>

class BList {
public:
    explicit BList(int32 blockSize = 20);
    BList(const BList& other);
    ~BList();

    BList& operator=(const BList& other);
    bool operator==(const BList& other) const;
    bool operator!=(const BList& other) const;

    bool AddItem(void* item);
    bool AddItem(void* item, int32 index);
    bool AddList(const BList* list);
    bool AddList(const BList* list, int32 index);

    bool RemoveItem(void* item);
    void* RemoveItem(int32 index);
    bool RemoveItems(int32 index, int32 count);
    bool ReplaceItem(int32 index, void* item);
    void MakeEmpty();

    bool SwapItems(int32 indexA, int32 indexB);
    bool MoveItem(int32 fromIndex, int32 toIndex);
    void SortItems(int (*compare)(const void*, const void*));

    void* ItemAt(int32 index) const;
    void* ItemAtFast(int32 index) const { return fItems[index]; }
    void* FirstItem() const;
    void* LastItem() const;
    // The array itself, valid until the list changes; NULL when empty.
    void* Items() const { return fItems; }

    bool HasItem(void* item) const;
    int32 IndexOf(void* item) const;
    int32 CountItems() const { return fCount; }
    bool IsEmpty() const { return fCount == 0; }

    // Calls `function` on each item until it answers true.
    void DoForEach(bool (*function)(void* item));
    void DoForEach(bool (*function)(void* item, void* data), void* data);

private:
    bool Reserve(int32 count);

    void** fItems = nullptr; // owned (malloc'd array of borrowed pointers)
    int32 fCount = 0;
    int32 fCapacity = 0;
    int32 fBlockSize;
};

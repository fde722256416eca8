// KStretchArray: a table of untyped slots indexed by small integers (column
// unique IDs) that doubles its size when a slot beyond the end is set.
//
// The table does not own what its slots point to. It refuses indexes past
// a fixed bound instead of doubling towards gigabytes for a wild index. Its
// slots take memory only once one is set: every row of a list has a table,
// and most rows of a large list never get a cell.
#pragma once

#include <SupportDefs.h>

#include <vector>

class KStretchArray {
public:
    explicit KStretchArray(int32 count = 5);
    ~KStretchArray();

    // The slot, with *error B_OK; NULL with B_BAD_INDEX outside the table.
    void* Get(int32 index, int32* error = nullptr) const;
    // Grows the table by doubling until index fits; false (nothing stored)
    // for a negative index or one past the bound.
    bool Set(int32 index, void* value);
    int32 Count() const { return fCount; }

    static constexpr int32 kMaxCount = 1 << 16;

private:
    int32 fCount;
    std::vector<void*> fSlots; // borrowed pointers; empty until a slot is set
};

/*
 * Keeps untyped pointers in a growing array without owning what they point to. Get never grows it;
 * Set does.
 */
#include "StretchArray.h"

#include <algorithm>

#include <Errors.h>

KStretchArray::KStretchArray(int32 count)
    : fSlots(static_cast<size_t>(std::clamp<int32>(count, 1, kMaxCount)), nullptr) {}

KStretchArray::~KStretchArray() = default;

// Null alone is ambiguous: an empty slot reports B_OK, an index outside the array B_BAD_INDEX.
void* KStretchArray::Get(int32 index, int32* error) const {
    if (index < 0 || index >= Count()) {
        if (error != nullptr)
            *error = B_BAD_INDEX;
        return nullptr;
    }
    if (error != nullptr)
        *error = B_OK;
    return fSlots[static_cast<size_t>(index)];
}

bool KStretchArray::Set(int32 index, void* value) {
    if (index < 0 || index >= kMaxCount)
        return false;
    // Doubling relies on the constructor's minimum of one slot, as zero would never grow. From 5
    // slots, index 12 gives 10, then 20.
    size_t count = fSlots.size();
    while (static_cast<size_t>(index) >= count)
        count *= 2;
    if (count != fSlots.size())
        fSlots.resize(count, nullptr);
    fSlots[static_cast<size_t>(index)] = value;
    return true;
}

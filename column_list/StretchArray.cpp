/*
 * Maps small indexes to untyped pointers, with slot storage sized in Set, so a table that is never
 * written stays cheap.
 */
#include "StretchArray.h"

#include <algorithm>

#include <Errors.h>

// At least 1, because Set grows the count by doubling and 0 would loop forever.
KStretchArray::KStretchArray(int32 count) : fCount(std::clamp<int32>(count, 1, kMaxCount)) {}

KStretchArray::~KStretchArray() = default;

void* KStretchArray::Get(int32 index, int32* error) const {
    if (index < 0 || index >= Count()) {
        if (error != nullptr)
            *error = B_BAD_INDEX;
        return nullptr;
    }
    if (error != nullptr)
        *error = B_OK;
    // An index below the count but without storage yet reads as null with B_OK; only the error
    // tells it from a bad index.
    return static_cast<size_t>(index) < fSlots.size() ? fSlots[static_cast<size_t>(index)]
                                                      : nullptr;
}

bool KStretchArray::Set(int32 index, void* value) {
    if (index < 0 || index >= kMaxCount)
        return false;
    int32 count = fCount;
    // From a count of 5, index 12 gives 10, then 20.
    while (index >= count)
        count *= 2;
    fCount = count;
    if (fSlots.size() != static_cast<size_t>(fCount))
        fSlots.resize(static_cast<size_t>(fCount), nullptr);
    fSlots[static_cast<size_t>(index)] = value;
    return true;
}

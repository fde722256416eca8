#include <KBuffer.h>

#include <KDataAccess.h>

#include <algorithm>
#include <new>

namespace {

int64 ChooseCapacity(KDataAccess* source, KDataAccess* target) {
    const int64 fromSource = source != nullptr ? source->PreferredBufferSize() : 0;
    const int64 fromTarget = target != nullptr ? target->PreferredBufferSize() : 0;
    // The target's size wins a tie; either way the larger preference counts.
    return fromSource > fromTarget ? fromSource : fromTarget;
}

int64 ClampCapacity(int64 capacity) {
    if (capacity <= 0)
        return KBuffer::kDefaultCapacity;
    return std::min(capacity, KBuffer::kMaxCapacity);
}

} // namespace

KBuffer::KBuffer(KDataAccess* source, KDataAccess* target)
    : fCapacity(ClampCapacity(ChooseCapacity(source, target))) {}

KBuffer::KBuffer(int64 capacity) : fCapacity(ClampCapacity(capacity)) {}

KBuffer::~KBuffer() = default;

status_t KBuffer::Init() {
    fData.reset();
    fFilled = 0;
    fConsumed = 0;
    for (int64 capacity = fCapacity; capacity > 0; capacity -= kShrinkStep) {
        fData.reset(new (std::nothrow) char[static_cast<size_t>(capacity)]);
        if (fData) {
            fCapacity = capacity;
            return B_OK;
        }
    }
    fCapacity = 0;
    return B_NO_MEMORY;
}

status_t KBuffer::WriterUnlock(int64 filled) {
    fFilled = std::clamp<int64>(filled, 0, fData ? fCapacity : 0);
    fConsumed = 0;
    return B_OK;
}

status_t KBuffer::ReaderUnlock(int64 consumed) {
    // A writer that took only part of the data leaves the rest for its next
    // call; anything else empties the buffer for the reader.
    if (consumed > 0 && fConsumed + consumed < fFilled) {
        fConsumed += consumed;
        return B_OK;
    }
    fFilled = 0;
    fConsumed = 0;
    return B_OK;
}

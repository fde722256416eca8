// KBuffer: the block of memory two data-access sides pass data through.
//
// The reader fills it (Writer* calls), the writer empties it (Reader* calls).
// It has no lock: the copy thread calls the two sides one after the other.
// The capacity is the larger preferred size of the two sides (512 KiB when
// neither has one), capped so that a whole buffer fits the int32 byte count
// that KDataAccess::Exchange answers. A writer that writes short hands the
// count to ReaderUnlock and finds the rest of the data at its next call.
#pragma once

#include <Errors.h>
#include <SupportDefs.h>

#include <memory>

class KDataAccess;

class KBuffer {
public:
    static constexpr int64 kDefaultCapacity = 524288;
    static constexpr int64 kShrinkStep = 8192;
    static constexpr int64 kMaxCapacity = 1 << 30;

    // The sides are only asked for their preferred sizes; either may be NULL.
    KBuffer(KDataAccess* source, KDataAccess* target);
    // Takes an explicit capacity (0 or less: the default).
    explicit KBuffer(int64 capacity);
    virtual ~KBuffer();

    KBuffer(const KBuffer&) = delete;
    KBuffer& operator=(const KBuffer&) = delete;

    // Takes the memory, lowering the capacity by kShrinkStep while it cannot
    // be had; B_NO_MEMORY when nothing can be had.
    status_t Init();

    status_t WriterLock() { return B_OK; }
    void* WriterData() { return fData.get(); }
    int64 WriterSize() const { return fData ? fCapacity : 0; }
    status_t WriterUnlock(int64 filled);

    status_t ReaderLock() { return B_OK; }
    // The data not written out yet.
    void* ReaderData() { return fData.get() + fConsumed; }
    int64 ReaderSize() const { return fFilled - fConsumed; }
    // Drops the bytes written; when consumed is 0 or less, or covers all that
    // is left, the buffer is emptied for the reader.
    status_t ReaderUnlock(int64 consumed);

    int64 Capacity() const { return fCapacity; }

private:
    std::unique_ptr<char[]> fData;
    int64 fCapacity;
    int64 fFilled = 0;   // bytes the reader put in
    int64 fConsumed = 0; // of those, bytes the writer took already
};

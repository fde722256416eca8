// KDataAccess: one side of a file copy, made by a volume for one file.
//
// A reader (source side) fills a shared KBuffer and a writer (target side)
// empties it; the copy thread calls the two in turn, so neither locks. The
// side holds the entry of its file through its KEncapsuledEntry base. Sides
// are made by a volume handler (InstanciateReader / InstanciateWriter) and
// owned by the caller. The local sides hold no entry (Entry() is NULL).
#pragma once

#include <EntryRef.h>
#include <KEncapsuledEntry.h>
#include <SupportDefs.h>

#include <sys/types.h>

class KAttributeLoss;
class KBuffer;
class KPureEntry;

// Flag bits of a side.
enum : int32 {
    K_ACCESS_SOURCE = 0x40,  // a reader
    K_ACCESS_TARGET = 0x80,  // a writer
    K_ACCESS_EITHER = 0x100, // takes the direction that complements the other side
    K_ACCESS_DIRECTION_MASK = K_ACCESS_SOURCE | K_ACCESS_TARGET,
};

class KDataAccess : public KEncapsuledEntry {
public:
    // Resolves ref through the roster and holds its entry.
    KDataAccess(entry_ref* ref, int32 flags, int64 preferredBufferSize);
    // Holds entry (acquired) and takes its reference.
    KDataAccess(KPureEntry* entry, int32 flags, int64 preferredBufferSize);
    virtual ~KDataAccess();

    KDataAccess(const KDataAccess&) = delete;
    KDataAccess& operator=(const KDataAccess&) = delete;

    // Bytes to move: the entry's stat size, -1 when it cannot be read.
    virtual int64 Size();
    // The side's own preparation once it knows the other side; B_CANCELED
    // means "not ready, ask again".
    virtual status_t Init();
    // The copy threads pass -1. B_TIMED_OUT means "try again later".
    virtual status_t Open(off_t position) = 0;
    // Second handshake, once both sides are open.
    virtual status_t Accept() = 0;
    // A reader fills the buffer and answers the bytes read (0 at the end,
    // negative on error); a writer empties it and answers the bytes written.
    virtual int32 Exchange(KBuffer* buffer) = 0;
    // A writer that can take up to length bytes straight from this reader,
    // without the buffer (two local files: inside the kernel), answers the
    // bytes moved (0 at the end, negative on error); B_NOT_SUPPORTED, the
    // base's answer, means the buffer is used.
    virtual int32 ExchangeDirect(KDataAccess* reader, int64 length);
    virtual status_t Close() = 0;
    // The copy was stopped or failed; the base closes.
    virtual status_t Abort();
    // A writer, after a successful Close: the source's attributes that the
    // copy does not carry, and why (owned by this side); NULL when it carries
    // them all or the side has none to carry, the base's answer.
    virtual const KAttributeLoss* AttributeLoss() const;

    entry_ref* Ref() { return &fRef; }
    int32 Flags() const { return fFlags; }
    void SetFlags(int32 flags) { fFlags = flags; }
    // True when any bit of mask is set.
    bool Check(int32 mask) const { return (fFlags & mask) != 0; }
    // The other side (borrowed; the copy thread owns both), NULL before Init.
    KDataAccess* Dual() const { return fOther; }
    int64 PreferredBufferSize() const { return fPreferredBufferSize; }

    // Learns the other side, takes the complementary direction when that side
    // is K_ACCESS_EITHER, then answers the virtual Init().
    status_t Init(KDataAccess* other);

protected:
    // A side that works on its file by reference alone and holds no entry:
    // for the local sides a lookup through the roster costs more than the
    // copy of a small file, and nothing asks them for their entry.
    struct ByReference {};
    KDataAccess(const entry_ref& ref, int32 flags, int64 preferredBufferSize, ByReference);
    // The entry's reference for such a side; an empty one for NULL.
    static entry_ref RefOf(KPureEntry* entry);

private:
    entry_ref fRef;
    int32 fFlags;
    KDataAccess* fOther = nullptr; // borrowed
    int64 fPreferredBufferSize;
};

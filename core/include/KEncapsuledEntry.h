// KEncapsuledEntry: holder of one reference of an entry.
//
// The normal way every part of the program keeps an entry: it acquires on
// set and releases on reset or destruction. A new entry is acquired before
// the old one is released, so setting the entry already held keeps it alive.
// References resolve through universal_roster, so a reference on a mounted
// virtual volume becomes a node of that volume and any other a local entry.
// No lock: a holder is used by one thread at a time.
#pragma once

#include <SupportDefs.h>

class BEntry;
class KPureEntry;
struct entry_ref;

class KEncapsuledEntry {
public:
    KEncapsuledEntry();
    explicit KEncapsuledEntry(entry_ref* ref);
    explicit KEncapsuledEntry(BEntry* entry);
    explicit KEncapsuledEntry(KPureEntry* entry);
    // Holds entry when it is not NULL, else the entry of ref.
    KEncapsuledEntry(entry_ref* ref, KPureEntry* entry);
    ~KEncapsuledEntry();

    KEncapsuledEntry(const KEncapsuledEntry&) = delete;
    KEncapsuledEntry& operator=(const KEncapsuledEntry&) = delete;

    // The held entry (still held by this holder), or NULL.
    KPureEntry* Entry() const { return fEntry; }

    // Always B_OK; a reference that resolves to nothing empties the holder.
    status_t SetTo(KPureEntry* entry);
    status_t SetTo(entry_ref* ref);
    status_t SetTo(BEntry* entry);

    // Sets out to the parent of the held entry: the entry's Parent, else the
    // file its virtual volume was opened from. B_ERROR when there is none.
    status_t GetParent(KEncapsuledEntry* out);

private:
    KPureEntry* fEntry; // one reference taken by this holder
};

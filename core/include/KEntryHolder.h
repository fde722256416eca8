// KEntryHolder: the lockable holder of the entry that a view or window shows.
//
// Setting the entry calls EntryUnset for the old one and EntrySet for the new
// one, both under the holder's lock and in the caller's thread, so a hook
// must not wait for a thread that needs the same holder. Code that needs the
// entry outside the lock copies it with GetEntry into a holder of its own.
// Destruction runs none of a subclass's hooks.
#pragma once

#include <KEncapsuledEntry.h>

#include <Locker.h>

class BEntry;
class KPureEntry;
struct entry_ref;

class KEntryHolder : private BLocker {
public:
    KEntryHolder();
    virtual ~KEntryHolder();

    // Called under the lock before the entry is replaced; old may be NULL.
    virtual void EntryUnset(KPureEntry* old);
    // Called under the lock after a new entry was set; current may be NULL
    // (a reference that did not resolve). Its result is SetEntry's.
    virtual status_t EntrySet(KPureEntry* current);

    status_t SetEntry(KPureEntry* entry);
    status_t SetEntry(entry_ref* ref);
    status_t SetEntry(BEntry* entry);
    // Gives out a reference of its own to the current entry; B_OK.
    status_t GetEntry(KEncapsuledEntry* out);
    status_t GetRef(entry_ref* ref);

private:
    KEncapsuledEntry fEntry;
};

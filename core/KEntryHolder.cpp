/*
 * Guards one encapsulated entry with the holder's own lock and tells a subclass when it changes. A
 * change runs in a fixed order under the lock: EntryUnset with the old entry, the swap, then
 * EntrySet with the new one.
 */
#include <KEntryHolder.h>

#include <KPureEntry.h>

#include <Autolock.h>
#include <Entry.h>
#include <EntryRef.h>
#include <Errors.h>

KEntryHolder::KEntryHolder() = default;

KEntryHolder::~KEntryHolder() {
    BAutolock lock(static_cast<BLocker*>(this));
    // A subclass is gone by now: only this class's own hook may run.
    KEntryHolder::EntryUnset(fEntry.Entry());
    fEntry.SetTo(static_cast<KPureEntry*>(nullptr));
}

void KEntryHolder::EntryUnset(KPureEntry*) {}

status_t KEntryHolder::EntrySet(KPureEntry*) {
    return B_OK;
}

status_t KEntryHolder::SetEntry(KPureEntry* entry) {
    BAutolock lock(static_cast<BLocker*>(this));
    // The old entry is still referenced here, so the hook can use it; it is null if none was set.
    EntryUnset(fEntry.Entry());
    fEntry.SetTo(entry);
    // The hook's status is the result, but a failure does not undo the swap.
    return EntrySet(fEntry.Entry());
}

status_t KEntryHolder::SetEntry(entry_ref* ref) {
    BAutolock lock(static_cast<BLocker*>(this));
    EntryUnset(fEntry.Entry());
    fEntry.SetTo(ref);
    return EntrySet(fEntry.Entry());
}

status_t KEntryHolder::SetEntry(BEntry* entry) {
    BAutolock lock(static_cast<BLocker*>(this));
    EntryUnset(fEntry.Entry());
    fEntry.SetTo(entry);
    return EntrySet(fEntry.Entry());
}

status_t KEntryHolder::GetEntry(KEncapsuledEntry* out) {
    if (out == nullptr)
        return B_BAD_VALUE;
    BAutolock lock(static_cast<BLocker*>(this));
    // Done under the lock, so out takes its own reference before another thread can swap the
    // entry.
    out->SetTo(fEntry.Entry());
    return B_OK;
}

status_t KEntryHolder::GetRef(entry_ref* ref) {
    BAutolock lock(static_cast<BLocker*>(this));
    KPureEntry* entry = fEntry.Entry();
    if (entry == nullptr)
        return B_NO_INIT;
    return entry->GetRef(ref);
}

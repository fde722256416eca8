/*
 * Keeps one counted reference to a KPureEntry. The constructors and the SetTo overloads turn a ref
 * or a BEntry into an entry through the roster, and all of them end in SetTo(KPureEntry*), the one
 * place where the reference changes hands. The destructor uses the same path to give the reference
 * back.
 */
#include <KEncapsuledEntry.h>

#include <KPureEntry.h>
#include <KVFS_FileHandler.h>
#include <KVFS_Roster.h>

#include <Entry.h>
#include <EntryRef.h>
#include <Errors.h>

namespace {

KPureEntry* entry_of(entry_ref* ref) {
    return ref != nullptr ? universal_roster->FindPureEntry(ref) : nullptr;
}

KPureEntry* entry_of(BEntry* entry) {
    entry_ref ref;
    if (entry == nullptr || entry->GetRef(&ref) != B_OK)
        return nullptr;
    return universal_roster->FindPureEntry(&ref);
}

} // namespace

KEncapsuledEntry::KEncapsuledEntry() : fEntry(nullptr) {}

KEncapsuledEntry::KEncapsuledEntry(entry_ref* ref) : fEntry(nullptr) {
    SetTo(entry_of(ref));
}

KEncapsuledEntry::KEncapsuledEntry(BEntry* entry) : fEntry(nullptr) {
    SetTo(entry_of(entry));
}

KEncapsuledEntry::KEncapsuledEntry(KPureEntry* entry) : fEntry(nullptr) {
    SetTo(entry);
}

KEncapsuledEntry::KEncapsuledEntry(entry_ref* ref, KPureEntry* entry) : fEntry(nullptr) {
    // The given entry wins; the ref is looked up only when there is none.
    SetTo(entry != nullptr ? entry : entry_of(ref));
}

KEncapsuledEntry::~KEncapsuledEntry() {
    // The cast picks the KPureEntry overload, since a bare nullptr would fit all three.
    SetTo(static_cast<KPureEntry*>(nullptr));
}

status_t KEncapsuledEntry::SetTo(KPureEntry* entry) {
    KPureEntry* old = fEntry;
    fEntry = entry;
    // The new entry is acquired before the old one is released. Setting the same entry again then
    // takes its count from 1 to 2 and back to 1, never through 0.
    if (entry != nullptr)
        entry->Acquire();
    if (old != nullptr)
        old->Release();
    return B_OK;
}

status_t KEncapsuledEntry::SetTo(entry_ref* ref) {
    return SetTo(entry_of(ref));
}

status_t KEncapsuledEntry::SetTo(BEntry* entry) {
    return SetTo(entry_of(entry));
}

status_t KEncapsuledEntry::GetParent(KEncapsuledEntry* out) {
    if (out == nullptr || fEntry == nullptr)
        return B_ERROR;
    // An entry without a parent falls back to the root ref of its file handler.
    if (KPureEntry* parent = fEntry->Parent()) {
        out->SetTo(parent);
        return B_OK;
    }
    KVFS_FileHandler* handler = fEntry->Handler();
    if (handler == nullptr)
        return B_ERROR;
    entry_ref root;
    if (handler->GetRoot(&root) != B_OK)
        return B_ERROR;
    out->SetTo(&root);
    return B_OK;
}

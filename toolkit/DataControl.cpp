/*
 * Keeps a form's entries in a map keyed by entry name and moves their values to and from a
 * BMessage, either for the whole map or just for the fields the message already holds. An entry
 * points back to its form through fOwner; AddEntry, RemoveEntry and both destructors change map
 * and pointer together, so neither side is left pointing at something gone. A value successfully
 * written into an entry is announced through ValueChanged, which does nothing here.
 */
#include "DataControl.h"

#include "KEntry.h"

#include <Message.h>

#include <vector>

KDataControl::KDataControl() : fEnabled(true) {}

// Entries are released, not deleted. One that lives longer would otherwise call RemoveEntry on a
// dead form from its own destructor.
KDataControl::~KDataControl() {
    for (auto& [name, entry] : fEntries)
        entry->fOwner = nullptr;
}

void KDataControl::AddEntry(KEntry* entry) {
    if (entry == nullptr || entry->EntryName() == nullptr)
        return;
    if (entry->fOwner != nullptr && entry->fOwner != this)
        entry->fOwner->RemoveEntry(entry);
    // A name not yet in the map gets a new null slot here, so null below means that the name was
    // free.
    KEntry*& slot = fEntries[entry->EntryName()];
    if (slot != nullptr && slot != entry)
        slot->fOwner = nullptr; // replaced: it no longer belongs to this form
    slot = entry;
    entry->fOwner = this;
}

// Compares pointers rather than looking up the name: an entry renamed and added again sits under
// two keys, and when ~KEntry calls this, the derived part that supplies EntryName() is already
// gone.
void KDataControl::RemoveEntry(KEntry* entry) {
    for (auto it = fEntries.begin(); it != fEntries.end();) {
        if (it->second == entry)
            it = fEntries.erase(it);
        else
            ++it;
    }
    if (entry != nullptr && entry->fOwner == this)
        entry->fOwner = nullptr;
}

void KDataControl::ValueChanged(const char*) const {}

void KDataControl::SetEnabled(bool enabled) {
    fEnabled = enabled;
}

namespace {

// A missing field is normal for a form; anything else is worth reporting.
void keep_first_error(status_t* first, status_t status) {
    // The walk goes on after a failure, and later ones do not replace the first: B_NAME_NOT_FOUND,
    // B_BAD_TYPE, B_BAD_VALUE in that order leave B_BAD_TYPE.
    if (status != B_OK && status != B_NAME_NOT_FOUND && *first == B_OK)
        *first = status;
}

} // namespace

status_t KDataControl::SetValues(BMessage* msg) const {
    return SetValues(msg, true);
}

// With all set, each entry is offered the message, and one without a field just reports
// B_NAME_NOT_FOUND. Otherwise the message leads: one matching field in a form of ten entries
// causes one SetValue, and fields without an entry are passed over.
status_t KDataControl::SetValues(BMessage* msg, bool all) const {
    if (msg == nullptr)
        return B_BAD_VALUE;
    status_t first = B_OK;
    if (all) {
        for (const auto& [name, entry] : fEntries) {
            const status_t status = entry->SetValue(msg);
            if (status == B_OK)
                ValueChanged(name.c_str());
            keep_first_error(&first, status);
        }
        return first;
    }
    // The names first: an entry's SetValue must not change what is walked.
    std::vector<std::string> names;
    const char* name = nullptr;
    type_code type = 0;
    for (int32 i = 0; msg->GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; i++)
        names.emplace_back(name);
    for (const std::string& field : names) {
        auto it = fEntries.find(field);
        if (it == fEntries.end())
            continue;
        const status_t status = it->second->SetValue(msg);
        if (status == B_OK)
            ValueChanged(it->first.c_str());
        keep_first_error(&first, status);
    }
    return first;
}

status_t KDataControl::GetValues(BMessage* msg) const {
    return GetValues(msg, true);
}

status_t KDataControl::GetValues(BMessage* msg, bool all) const {
    if (msg == nullptr)
        return B_BAD_VALUE;
    status_t first = B_OK;
    if (all) {
        for (const auto& [name, entry] : fEntries)
            keep_first_error(&first, entry->GetValue(msg));
        return first;
    }
    // The fields are walked by index on a copy, because an entry's GetValue may remove its field
    // from msg and add it again, as KCheckBoxEntry does, and that would shift the indices under
    // the loop.
    const BMessage copy(*msg);
    const char* name = nullptr;
    type_code type = 0;
    for (int32 i = 0; copy.GetInfo(B_ANY_TYPE, i, &name, &type) == B_OK; i++) {
        auto it = fEntries.find(name);
        if (it != fEntries.end())
            keep_first_error(&first, it->second->GetValue(msg));
    }
    return first;
}

bool KDataControl::IsEnabled(KEntry* entry) const {
    // The pointer is searched for before it is used, so null or an entry of another form gives
    // false without being dereferenced.
    for (const auto& [name, known] : fEntries)
        if (known == entry)
            return entry->is_enabled();
    return false;
}

bool KDataControl::IsEnabled(const char* name) const {
    KEntry* entry = FindEntry(name);
    return entry != nullptr && entry->is_enabled();
}

void KDataControl::SetEnabled(KEntry* entry, bool enabled) const {
    if (entry != nullptr)
        entry->set_enabled(enabled);
}

void KDataControl::SetEnabled(const char* name, bool enabled) const {
    SetEnabled(FindEntry(name), enabled);
}

status_t KDataControl::GetValue(const char* name, BMessage* msg) const {
    KEntry* entry = FindEntry(name);
    // The entry is tested before msg: an unknown name with a null message gives -1, not
    // B_BAD_VALUE.
    if (entry == nullptr)
        return -1;
    if (msg == nullptr)
        return B_BAD_VALUE;
    return entry->GetValue(msg);
}

status_t KDataControl::SetValue(const char* name, BMessage* msg) const {
    return SetValue(name, FindEntry(name), msg);
}

status_t KDataControl::SetValue(const char* name, KEntry* entry, BMessage* msg) const {
    if (entry == nullptr)
        return -1;
    if (msg == nullptr)
        return B_BAD_VALUE;
    const status_t status = entry->SetValue(msg);
    if (status == B_OK)
        ValueChanged(name);
    return status;
}

// The work must not add or remove entries, since erasing the current one would invalidate the
// iterator of this loop.
void KDataControl::ForEachEntry(const std::function<void(KEntry*)>& work) const {
    for (const auto& [name, entry] : fEntries)
        work(entry);
}

KEntry* KDataControl::FindEntry(const char* name) const {
    if (name == nullptr)
        return nullptr;
    auto it = fEntries.find(name);
    return it != fEntries.end() ? it->second : nullptr;
}

// KDataControl: the entries of a form by field name, and the moves of values
// between one message and those entries.
//
// Entries are looked up by the name of the field they edit (kept in name
// order), so a message filled by GetValues and handed back to SetValues
// restores every control. A second entry under a name replaces the first.
// The form does not own its entries (they are views of the form's tree); an
// entry that goes is dropped from the map.
#pragma once

#include <SupportDefs.h>

#include <functional>
#include <map>
#include <string>

class BMessage;
class KEntry;

class KDataControl {
public:
    KDataControl();
    virtual ~KDataControl();

    // Adds the entry under its EntryName() (replacing an entry of that name)
    // and becomes its owner. An entry without a name is refused.
    virtual void AddEntry(KEntry* entry);
    // Hook after an entry has shown a new value; does nothing here.
    virtual void ValueChanged(const char* name) const;
    // Stores the form's enabled flag.
    virtual void SetEnabled(bool enabled);

    void Register(KEntry* entry) { AddEntry(entry); }
    // Drops the entry wherever it is in the map (not deleted).
    void RemoveEntry(KEntry* entry);

    // Every entry shows msg's value (a missing field is the entry's own
    // business: a text empties, a box keeps its state). Every entry is
    // tried; the first error other than a missing field is returned
    // (B_BAD_TYPE for a field of the wrong type), else B_OK. B_BAD_VALUE
    // for a NULL msg.
    status_t SetValues(BMessage* msg) const;
    // With all, as above; otherwise only the entries whose names are fields
    // of msg, in the message's order.
    status_t SetValues(BMessage* msg, bool all) const;
    // Every entry writes its value into msg, replacing fields of its name.
    status_t GetValues(BMessage* msg) const;
    // With all, as above; otherwise only the entries whose names are
    // already fields of msg.
    status_t GetValues(BMessage* msg, bool all) const;

    bool IsEnabled() const { return fEnabled; }
    // The entry's own enabled field; false when there is no such entry.
    bool IsEnabled(KEntry* entry) const;
    bool IsEnabled(const char* name) const;
    // The entry's set_enabled.
    void SetEnabled(KEntry* entry, bool enabled) const;
    void SetEnabled(const char* name, bool enabled) const;

    // The entry's GetValue, or -1 when there is no such entry.
    status_t GetValue(const char* name, BMessage* msg) const;
    // The entry's SetValue, then ValueChanged on B_OK; -1 when there is no
    // such entry.
    status_t SetValue(const char* name, BMessage* msg) const;
    status_t SetValue(const char* name, KEntry* entry, BMessage* msg) const;
    // The entry of that name, or NULL.
    KEntry* FindEntry(const char* name) const;
    int32 CountEntries() const { return static_cast<int32>(fEntries.size()); }
    // Calls work on every entry, in name order.
    void ForEachEntry(const std::function<void(KEntry*)>& work) const;

    KDataControl(const KDataControl&) = delete;
    KDataControl& operator=(const KDataControl&) = delete;

private:
    // The names are copied: a control renamed later keeps its slot.
    std::map<std::string, KEntry*> fEntries; // entries borrowed
    bool fEnabled;
};

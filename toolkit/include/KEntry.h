// KEntry: what a control adds to take part in a form (a KDataControl): the
// name of the message field it edits, and moving that field's value in and
// out of the control.
//
// An entry belongs to the view tree, not to its form; it tells its form
// when it goes, so a form never calls an entry that was deleted before it.
#pragma once

#include <SupportDefs.h>

class BMessage;
class KDataControl;

class KEntry {
public:
    KEntry();
    virtual ~KEntry();

    // The name of the field the entry edits (the control's view name).
    virtual const char* EntryName() const = 0;
    // Shows the value msg holds under EntryName(). B_BAD_TYPE (the entry
    // unchanged) when the field is there with a type the entry cannot show.
    virtual status_t SetValue(BMessage* msg) = 0;
    // Replaces the field of that name in msg with the entry's value.
    virtual status_t GetValue(BMessage* msg) const = 0;
    // The entry's own permission to be enabled; the control is not touched.
    virtual void set_enabled(bool enabled);

    bool is_enabled() const { return fEnabled; }
    // = form->AddEntry(this).
    void Register(KDataControl* form);
    // The form the entry was added to, or NULL.
    KDataControl* Owner() const { return fOwner; }

    KEntry(const KEntry&) = delete;
    KEntry& operator=(const KEntry&) = delete;

private:
    friend class KDataControl;

    KDataControl* fOwner; // borrowed; clears this when it goes first
    bool fEnabled;
};

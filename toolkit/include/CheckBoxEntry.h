// KCheckBoxEntry: a check box that edits one bool field of a form.
#pragma once

#include "KEntry.h"

#include <CheckBox.h>

class KCheckBoxEntry : public KEntry, public BCheckBox {
public:
    // The view name is the field name. Takes the message.
    KCheckBoxEntry(BRect frame, const char* name, const char* label, BMessage* message,
                   uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                   uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~KCheckBoxEntry() override;

    const char* EntryName() const override;
    // On or off from the bool under the name; a missing field keeps the
    // state (B_NAME_NOT_FOUND), another type too (B_BAD_TYPE).
    status_t SetValue(BMessage* msg) override;
    // Replaces the field with one bool: whether the box is on.
    status_t GetValue(BMessage* msg) const override;
    using BCheckBox::SetValue;
};

// KTextEntry: a labelled text field that edits one string field of a form.
//
// An entry of a form switched off with set_enabled(false) is kept disabled
// when its whole form is enabled; disabling always goes through.
#pragma once

#include "KEntry.h"
#include "KTextControl.h"

class KTextEntry : public KEntry, public KTextControl {
public:
    // The view name is the field name. Takes the message.
    KTextEntry(BRect frame, const char* name, const char* label, const char* text, float divider,
               BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
               uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~KTextEntry() override;

    const char* EntryName() const override;
    // The first string under the name; a missing field empties the text.
    // B_BAD_TYPE, and the text kept, when the field holds something else.
    status_t SetValue(BMessage* msg) override;
    // Replaces the field with one string: the text.
    status_t GetValue(BMessage* msg) const override;
    using KTextControl::SetValue;

    void SetEnabled(bool enabled) override;
};

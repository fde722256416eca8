/*
 * A text control that exchanges its text with a BMessage, using its own view name as the field
 * name.
 */
#include "TextEntry.h"

#include <Message.h>
#include <TypeConstants.h>

KTextEntry::KTextEntry(BRect frame, const char* name, const char* label, const char* text,
                       float divider, BMessage* message, uint32 resizingMode, uint32 flags)
    : KEntry(), KTextControl(frame, name, label, text, divider, message, resizingMode, flags) {}

KTextEntry::~KTextEntry() = default;

const char* KTextEntry::EntryName() const {
    return Name();
}

status_t KTextEntry::SetValue(BMessage* msg) {
    if (msg == nullptr || EntryName() == nullptr)
        return B_BAD_VALUE;
    type_code type = 0;
    // A missing field clears the text and counts as success, whereas a field of another type is
    // refused and leaves the text untouched.
    if (msg->GetInfo(EntryName(), &type) != B_OK) {
        SetText("");
        return B_OK;
    }
    const char* text = nullptr;
    if (type != B_STRING_TYPE || msg->FindString(EntryName(), &text) != B_OK)
        return B_BAD_TYPE;
    SetText(text);
    return B_OK;
}

status_t KTextEntry::GetValue(BMessage* msg) const {
    if (msg == nullptr || EntryName() == nullptr)
        return B_BAD_VALUE;
    // AddString appends to an existing field, so without the removal a message filled twice would
    // still give the old text first.
    msg->RemoveName(EntryName());
    return msg->AddString(EntryName(), Text() != nullptr ? Text() : "");
}

void KTextEntry::SetEnabled(bool enabled) {
    // An entry its form switched off is kept off, whatever state it had.
    const bool allowed = Owner() == nullptr || is_enabled();
    KTextControl::SetEnabled(enabled && allowed);
}

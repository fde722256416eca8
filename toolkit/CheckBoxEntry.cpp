/*
 * Ties a check box to the message field that bears the box's own view name: a bool in the message
 * sets the box, and the box's state is stored back as a bool.
 */
#include "CheckBoxEntry.h"

#include <Message.h>
#include <TypeConstants.h>

KCheckBoxEntry::KCheckBoxEntry(BRect frame, const char* name, const char* label, BMessage* message,
                               uint32 resizingMode, uint32 flags)
    : KEntry(), BCheckBox(frame, name, label, message, resizingMode, flags) {}

KCheckBoxEntry::~KCheckBoxEntry() = default;

const char* KCheckBoxEntry::EntryName() const {
    return Name();
}

status_t KCheckBoxEntry::SetValue(BMessage* msg) {
    if (msg == nullptr || EntryName() == nullptr)
        return B_BAD_VALUE;
    type_code type = 0;
    if (msg->GetInfo(EntryName(), &type) != B_OK)
        return B_NAME_NOT_FOUND;
    bool on = false;
    // A field of another type is refused before the box is touched, so its state stays as it was.
    if (type != B_BOOL_TYPE || msg->FindBool(EntryName(), &on) != B_OK)
        return B_BAD_TYPE;
    SetValue(on ? B_CONTROL_ON : B_CONTROL_OFF);
    return B_OK;
}

status_t KCheckBoxEntry::GetValue(BMessage* msg) const {
    if (msg == nullptr || EntryName() == nullptr)
        return B_BAD_VALUE;
    // AddBool appends to an existing bool field and fails on one of another type, so the old field
    // goes first.
    msg->RemoveName(EntryName());
    return msg->AddBool(EntryName(), Value() == B_CONTROL_ON);
}

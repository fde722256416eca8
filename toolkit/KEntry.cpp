/*
 * Base of a form's fields: it knows the form it is in and leaves it when destroyed.
 */
#include "KEntry.h"

#include "DataControl.h"

KEntry::KEntry() : fOwner(nullptr), fEnabled(true) {}

KEntry::~KEntry() {
    if (fOwner != nullptr)
        fOwner->RemoveEntry(this);
}

void KEntry::set_enabled(bool enabled) {
    fEnabled = enabled;
}

void KEntry::Register(KDataControl* form) {
    if (form != nullptr)
        form->AddEntry(this);
}

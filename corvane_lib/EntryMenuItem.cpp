/*
 * Builds menu items that stand for a file system entry and carry its ref. The constructors keep
 * the ref in fRef and label the item with its name or a given label. The icon is read at once for
 * a KPureEntry, and at the first FillIcon for a BEntry. Invoke sends a message with the ref added.
 */
#include <EntryMenuItem.h>

#include <Message.h>

#include <KPureEntry.h>

namespace {

entry_ref ref_of(BEntry* entry) {
    entry_ref ref;
    if (entry != NULL)
        entry->GetRef(&ref);
    return ref;
}

entry_ref ref_of(KPureEntry* entry) {
    entry_ref ref;
    if (entry != NULL)
        entry->GetRef(&ref);
    return ref;
}

// A ref that was never set has a null name, which gives an empty label.
const char* name_of(const entry_ref& ref) {
    return ref.name != NULL ? ref.name : "";
}

} // namespace

KEntryMenuItem::KEntryMenuItem(KPureEntry* entry, BMessage* message, char shortcut,
                               uint32 modifiers)
    : KIconMenuItem(NULL, "", message, shortcut, modifiers), fRef(ref_of(entry)) {
    SetLabel(name_of(fRef));
    // A virtual entry's ref may not lead back to it later.
    if (entry != NULL)
        fIconCache.CacheTrackerIcon(entry, B_MINI_ICON, false);
    fIconRead = true;
}

KEntryMenuItem::KEntryMenuItem(BEntry* entry, BMessage* message, char shortcut, uint32 modifiers)
    : KIconMenuItem(NULL, "", message, shortcut, modifiers), fRef(ref_of(entry)) {
    SetLabel(name_of(fRef));
}

KEntryMenuItem::KEntryMenuItem(const char* label, BEntry* entry, BMessage* message, char shortcut,
                               uint32 modifiers)
    : KIconMenuItem(NULL, label, message, shortcut, modifiers), fRef(ref_of(entry)) {}

KEntryMenuItem::KEntryMenuItem(BEntry* entry, BMenu* submenu, BMessage* message)
    : KIconMenuItem(NULL, submenu, message), fRef(ref_of(entry)) {
    SetLabel(name_of(fRef));
}

KEntryMenuItem::KEntryMenuItem(const char* label, BEntry* entry, BMenu* submenu, BMessage* message)
    : KIconMenuItem(NULL, submenu, message), fRef(ref_of(entry)) {
    SetLabel(label);
}

void KEntryMenuItem::FillIcon() {
    if (fIconRead)
        return;
    // Set before the attempt, so an icon that cannot be read is not tried again at each draw.
    fIconRead = true;
    if (fRef.name != NULL)
        fIconCache.CacheTrackerIcon(&fRef, B_MINI_ICON, false);
}

status_t KEntryMenuItem::Invoke(BMessage* message) {
    BMessage* source = message != NULL ? message : Message();
    // The ref goes into a copy: added to the item's own message, refs would pile up with each
    // invocation. Without a message, an empty one carries the ref.
    BMessage copy = source != NULL ? *source : BMessage();
    copy.AddRef("refs", &fRef);
    return BMenuItem::Invoke(&copy);
}

status_t KEntryMenuItem::GetRef(entry_ref* ref) const {
    if (ref == NULL)
        return B_BAD_VALUE;
    *ref = fRef;
    return B_OK;
}

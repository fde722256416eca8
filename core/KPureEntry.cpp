/*
 * Supplies the reference count and type shared by entries, with default answers that subclasses
 * override. The count starts at zero, so an entry nobody acquired is freed with Dispose, while
 * each Acquire needs a matching Release. The type is atomic and can be read while another thread
 * sets it.
 */
#include <KPureEntry.h>

#include <Errors.h>
#include <Message.h>

KPureEntry::KPureEntry() : fReferences(0), fType(K_FILE_ENTRY) {}

KPureEntry::~KPureEntry() = default;

bool KPureEntry::Acquire() {
    fReferences.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void KPureEntry::Release() {
    // Only the value this decrement produced decides, so of two threads
    // releasing at once exactly one deletes.
    int32 now = fReferences.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (now <= 0)
        delete this;
}

// Deletes the entry and returns true when no reference is held; otherwise it leaves that to the
// last Release. After true the pointer is dead.
bool KPureEntry::Dispose() {
    if (fReferences.load(std::memory_order_acquire) > 0)
        return false;
    delete this;
    return true;
}

bool KPureEntry::HasContents() {
    return Type() == K_DIRECTORY_ENTRY;
}

void KPureEntry::SetType(abstract_type type) {
    fType.store(type, std::memory_order_release);
}

bool KPureEntry::IsRoot() {
    return false;
}

status_t KPureEntry::Rename(const char*, bool) {
    return B_NOT_ALLOWED;
}

status_t KPureEntry::GetStat(struct stat*) {
    return B_ERROR;
}

status_t KPureEntry::ReadAttr(const char*, BMessage*) {
    return B_ERROR;
}

status_t KPureEntry::ReadAllAttrs(BMessage*) {
    return B_ERROR;
}

status_t KPureEntry::WriteAttr(const char*, BMessage*) {
    return B_ERROR;
}

status_t KPureEntry::WriteAllAttrs(BMessage* in) {
    if (in == nullptr)
        return B_BAD_VALUE;
    const char* name = nullptr;
    type_code type = 0;
    // Walks the field names by index and hands WriteAttr the whole message; its results do not
    // affect the B_OK below.
    for (int32 index = 0; in->GetInfo(B_ANY_TYPE, index, &name, &type) == B_OK; index++)
        WriteAttr(name, in);
    return B_OK;
}

void KPureEntry::NeedUpdate() {}

status_t KPureEntry::CanAcceptEntry(KPureEntry*, BMessage*) {
    return B_ERROR;
}

status_t KPureEntry::MoveTo(KPureEntry*, bool) {
    return B_ERROR;
}

status_t KPureEntry::MoveToTrash(bool) {
    return B_ERROR;
}

KVFS_FileHandler* KPureEntry::Handler() {
    return nullptr;
}

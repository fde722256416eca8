// BClipboard: a named in-process store of one BMessage.

#include <Clipboard.h>

#include <Application.h>
#include <Message.h>

#include "ClipboardStore.h"

// Gives each client a working copy of a named clipboard, shared with other BClipboard objects of
// that name through one ClipboardStore. The outermost Lock() copies the store's content into
// fData; Clear() and edits through Data() change that copy alone, Commit() writes it back and
// Revert() fetches the stored content again. These steps need the lock held by the calling thread.
BClipboard* be_clipboard = nullptr;

// fStore is looked up with fName, and members are initialised in declaration order, so the class
// must declare fName before fStore.
BClipboard::BClipboard(const char* name, bool)
    : fName(name != nullptr ? name : "system"),
      fStore(BPrivate::ClipboardStore::ForName(fName.c_str())), fData(std::make_unique<BMessage>()),
      fCount(0), fLockCount(0), fLockThread(-1) {}

BClipboard::~BClipboard() {
    // A clipboard deleted while locked gives the lock back.
    while (fLockCount > 0 && fLockThread == find_thread(NULL)) {
        --fLockCount;
        fStore->Locker().Unlock();
    }
}

const char* BClipboard::Name() const {
    return fName.c_str();
}

uint32 BClipboard::LocalCount() const {
    return fCount;
}

uint32 BClipboard::SystemCount() const {
    return fStore->Count();
}

status_t BClipboard::StartWatching(BMessenger target) {
    return fStore->AddWatcher(target);
}

status_t BClipboard::StopWatching(BMessenger target) {
    return fStore->RemoveWatcher(target);
}

bool BClipboard::Lock() {
    if (!fStore->Locker().Lock())
        return false;
    // Nested calls just count, so edits made under an outer Lock() are not overwritten by an inner
    // one.
    if (fLockCount++ == 0) {
        fLockThread = find_thread(NULL);
        DownloadFromStore();
    }
    return true;
}

void BClipboard::Unlock() {
    if (!IsLocked())
        return;
    // The owner is cleared before the store's lock is released; afterwards another thread may
    // already be setting these fields.
    if (--fLockCount == 0)
        fLockThread = -1;
    fStore->Locker().Unlock();
}

bool BClipboard::IsLocked() const {
    return fLockCount > 0 && fLockThread == find_thread(NULL);
}

status_t BClipboard::Clear() {
    if (!IsLocked())
        return B_NOT_ALLOWED;
    fData->MakeEmpty();
    return B_OK;
}

status_t BClipboard::Commit() {
    return Commit(false);
}

status_t BClipboard::Commit(bool failIfChanged) {
    if (!IsLocked())
        return B_NOT_ALLOWED;
    // SetContentFromOutside() can write without this lock. If we read at count 4 and such a write
    // makes it 5, Commit(true) fails while Commit(false) overwrites.
    if (failIfChanged && fStore->Count() != fCount)
        return B_ERROR;
    fCount = fStore->Write(*fData, be_app_messenger, false);
    return B_OK;
}

status_t BClipboard::Revert() {
    if (!IsLocked())
        return B_NOT_ALLOWED;
    return DownloadFromStore();
}

BMessenger BClipboard::DataSource() const {
    return fStore->Source();
}

BMessage* BClipboard::Data() const {
    return IsLocked() ? fData.get() : nullptr;
}

status_t BClipboard::DownloadFromStore() {
    fCount = fStore->Read(fData.get());
    return B_OK;
}

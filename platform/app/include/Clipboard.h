// BClipboard: a named store of one BMessage that programs fill and read.
//
// The store is in this process; Lock/Unlock guard it across threads. A
// program fills Data() between Lock() and Commit(); watchers get
// B_CLIPBOARD_CHANGED on each commit. A private hook lets the interface kit
// join the system clipboard to the desktop's text clipboard.
#pragma once

#include <Messenger.h>

#include <memory>
#include <string>

class BMessage;

namespace BPrivate {
class ClipboardStore;
} // namespace BPrivate

class BClipboard {
public:
    // Clipboards of one name share their data. transient: not kept after exit
    // (all of them are in this process).
    BClipboard(const char* name, bool transient = false);
    virtual ~BClipboard();

    const char* Name() const;

    // Count of commits of this clipboard object's own view / of the store.
    uint32 LocalCount() const;
    uint32 SystemCount() const;
    status_t StartWatching(BMessenger target);
    status_t StopWatching(BMessenger target);

    bool Lock();
    void Unlock();
    bool IsLocked() const;

    // Empties Data(); needs the lock.
    status_t Clear();
    // Stores Data() as the clipboard's content; needs the lock.
    status_t Commit();
    // failIfChanged: B_ERROR when another commit happened since this object
    // last read the store.
    status_t Commit(bool failIfChanged);
    // Discards changes: Data() is the store's content again.
    status_t Revert();

    // Who committed the content last, or an invalid messenger.
    BMessenger DataSource() const;
    // The clipboard's message, owned by the clipboard; NULL when not locked.
    BMessage* Data() const;

    BClipboard(const BClipboard&) = delete;
    BClipboard& operator=(const BClipboard&) = delete;

private:
    status_t DownloadFromStore();

    std::string fName;
    std::shared_ptr<BPrivate::ClipboardStore> fStore;
    std::unique_ptr<BMessage> fData;
    uint32 fCount;    // store count when Data() was last loaded
    int32 fLockCount; // nesting of this object's own Lock()
    thread_id fLockThread;
};

// The clipboard named "system"; made with be_app's messaging.
extern BClipboard* be_clipboard;

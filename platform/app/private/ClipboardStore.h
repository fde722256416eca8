// The content of one named clipboard, shared by every BClipboard of that name.
#pragma once

#include <Locker.h>
#include <Message.h>
#include <Messenger.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace BPrivate {

struct ClipboardHooks;

class ClipboardStore {
public:
    explicit ClipboardStore(const char* name);

    // The store of that name, made on first use; never destroyed.
    static std::shared_ptr<ClipboardStore> ForName(const char* name);
    static void SetHooks(const ClipboardHooks& hooks);

    const char* Name() const { return fName.c_str(); }
    // The lock programs take with BClipboard::Lock().
    BLocker& Locker() { return fLocker; }

    // The content and its commit count; may first take newer desktop content.
    uint32 Read(BMessage* content);
    // Stores content from source, tells the watchers; answers the new count.
    uint32 Write(const BMessage& content, const BMessenger& source, bool fromOutside);
    uint32 Count() const;
    BMessenger Source() const;

    status_t AddWatcher(const BMessenger& watcher);
    status_t RemoveWatcher(const BMessenger& watcher);

private:
    std::string fName;
    BLocker fLocker;
    mutable std::mutex fMutex;
    BMessage fContent;
    uint32 fCount = 0;
    BMessenger fSource;
    std::vector<BMessenger> fWatchers;
};

} // namespace BPrivate

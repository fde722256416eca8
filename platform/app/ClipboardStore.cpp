// The content of one named clipboard.

#include "ClipboardStore.h"

#include <private/app/ClipboardPrivate.h>

#include <algorithm>
#include <map>

namespace BPrivate {

namespace {

// Keeps one shared store per clipboard name, plus the hooks that connect the stores to an outside
// clipboard. Read() lets the refresh hook bring in outside content before it copies the content
// out; Write() replaces the content, raises the count and notifies the watchers. Local writes also
// go to the committed hook, while outside ones do not, so content is not echoed back to where it
// came from. One mutex guards the map and hooks and each store has its own for its fields; neither
// is held while hooks run or notices are sent.
struct Stores {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<ClipboardStore>> byName;
    ClipboardHooks hooks;
};

Stores& stores() {
    static Stores* all = new Stores;
    return *all;
}

// Returns a copy, so that hooks run without the mutex and may call SetHooks() or ForName()
// themselves.
ClipboardHooks current_hooks() {
    Stores& all = stores();
    std::lock_guard<std::mutex> lock(all.mutex);
    return all.hooks;
}

} // namespace

ClipboardStore::ClipboardStore(const char* name) : fName(name), fLocker(name) {}

std::shared_ptr<ClipboardStore> ClipboardStore::ForName(const char* name) {
    Stores& all = stores();
    std::lock_guard<std::mutex> lock(all.mutex);
    // operator[] inserts a null pointer for a new name, which is then filled in place. The map
    // keeps its reference, so content and count outlast the clipboards that use the store.
    std::shared_ptr<ClipboardStore>& store = all.byName[name];
    if (store == nullptr)
        store = std::make_shared<ClipboardStore>(name);
    return store;
}

void ClipboardStore::SetHooks(const ClipboardHooks& hooks) {
    Stores& all = stores();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.hooks = hooks;
}

uint32 ClipboardStore::Read(BMessage* content) {
    const ClipboardHooks hooks = current_hooks();
    BMessage outside;
    // Done before fMutex is taken, because Write() locks it too and a std::mutex must not be
    // locked twice by one thread.
    if (hooks.refresh && hooks.refresh(fName.c_str(), &outside))
        Write(outside, BMessenger(), true);
    std::lock_guard<std::mutex> lock(fMutex);
    *content = fContent;
    return fCount;
}

uint32 ClipboardStore::Write(const BMessage& content, const BMessenger& source, bool fromOutside) {
    std::vector<BMessenger> watchers;
    uint32 count;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fContent = content;
        fSource = source;
        // Read under the lock, so the caller gets the number of its own write even if another
        // follows at once. The watchers are copied because RemoveWatcher() below locks fMutex and
        // changes fWatchers.
        count = ++fCount;
        watchers = fWatchers;
    }
    if (!fromOutside) {
        const ClipboardHooks hooks = current_hooks();
        if (hooks.committed)
            hooks.committed(fName.c_str(), content);
    }
    BMessage notice(B_CLIPBOARD_CHANGED);
    for (const BMessenger& watcher : watchers) {
        if (watcher.SendMessage(&notice) == B_BAD_PORT_ID)
            RemoveWatcher(watcher);
    }
    return count;
}

uint32 ClipboardStore::Count() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fCount;
}

BMessenger ClipboardStore::Source() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fSource;
}

status_t ClipboardStore::AddWatcher(const BMessenger& watcher) {
    if (!watcher.IsValid())
        return B_BAD_VALUE;
    std::lock_guard<std::mutex> lock(fMutex);
    // A watcher is listed once however often it is added, so it gets one notice per write and one
    // RemoveWatcher() is enough.
    if (std::find(fWatchers.begin(), fWatchers.end(), watcher) == fWatchers.end())
        fWatchers.push_back(watcher);
    return B_OK;
}

status_t ClipboardStore::RemoveWatcher(const BMessenger& watcher) {
    std::lock_guard<std::mutex> lock(fMutex);
    auto found = std::find(fWatchers.begin(), fWatchers.end(), watcher);
    if (found == fWatchers.end())
        return B_BAD_VALUE;
    fWatchers.erase(found);
    return B_OK;
}

void ClipboardAccess::SetHooks(ClipboardHooks hooks) {
    ClipboardStore::SetHooks(hooks);
}

status_t ClipboardAccess::SetContentFromOutside(const char* clipboardName,
                                                const BMessage& content) {
    if (clipboardName == nullptr)
        return B_BAD_VALUE;
    ClipboardStore::ForName(clipboardName)->Write(content, BMessenger(), true);
    return B_OK;
}

} // namespace BPrivate

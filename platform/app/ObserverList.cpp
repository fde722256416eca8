// The watchers of one handler's notices.

#include "ObserverList.h"

#include <AppDefs.h>

#include <algorithm>

namespace BPrivate {

// Maps each notice code to the messengers that watch it, with B_OBSERVER_OBSERVE_ALL as the key
// for watchers of everything. Methods that touch the map hold fMutex. Add refuses duplicates, and
// both removals erase a code whose list runs empty, which is why IsEmpty need only look at the
// map.
void ObserverList::Add(const BMessenger& watcher, uint32 what) {
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<BMessenger>& list = fWatchers[what];
    if (std::find(list.begin(), list.end(), watcher) == list.end())
        list.push_back(watcher);
}

// Touches this code only: a watcher also listed under another code, or under
// B_OBSERVER_OBSERVE_ALL, stays there.
status_t ObserverList::Remove(const BMessenger& watcher, uint32 what) {
    std::lock_guard<std::mutex> lock(fMutex);
    auto found = fWatchers.find(what);
    if (found == fWatchers.end())
        return B_BAD_VALUE;
    auto& list = found->second;
    auto item = std::find(list.begin(), list.end(), watcher);
    if (item == list.end())
        return B_BAD_VALUE;
    list.erase(item);
    if (list.empty())
        fWatchers.erase(found);
    return B_OK;
}

status_t ObserverList::RemoveAll(const BMessenger& watcher) {
    std::lock_guard<std::mutex> lock(fMutex);
    bool removed = false;
    for (auto it = fWatchers.begin(); it != fWatchers.end();) {
        auto& list = it->second;
        const auto end = std::remove(list.begin(), list.end(), watcher);
        // Must be read before the erase, which moves list.end() and invalidates the iterator.
        removed = removed || end != list.end();
        list.erase(end, list.end());
        it = list.empty() ? fWatchers.erase(it) : std::next(it);
    }
    return removed ? B_OK : B_BAD_VALUE;
}

// Returns a copy, so the caller can send notices without holding fMutex.
std::vector<BMessenger> ObserverList::WatchersOf(uint32 what) const {
    std::lock_guard<std::mutex> lock(fMutex);
    std::vector<BMessenger> result;
    for (uint32 key : {what, B_OBSERVER_OBSERVE_ALL}) {
        auto found = fWatchers.find(key);
        if (found == fWatchers.end())
            continue;
        for (const BMessenger& watcher : found->second) {
            // With A and B under the code and B and C under observe-all, the result is A, B, C:
            // nobody is listed twice.
            if (std::find(result.begin(), result.end(), watcher) == result.end())
                result.push_back(watcher);
        }
        if (what == B_OBSERVER_OBSERVE_ALL)
            break;
    }
    return result;
}

void ObserverList::Forget(const BMessenger& watcher) {
    RemoveAll(watcher);
}

bool ObserverList::IsEmpty() const {
    std::lock_guard<std::mutex> lock(fMutex);
    return fWatchers.empty();
}

} // namespace BPrivate

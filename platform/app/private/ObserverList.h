// The watchers of one handler's notices, by notice code.
#pragma once

#include <Messenger.h>

#include <map>
#include <mutex>
#include <vector>

namespace BPrivate {

class ObserverList {
public:
    // B_OBSERVER_OBSERVE_ALL as what watches every notice.
    void Add(const BMessenger& watcher, uint32 what);
    // B_BAD_VALUE when the watcher did not watch that what.
    status_t Remove(const BMessenger& watcher, uint32 what);
    // Removes the watcher from every list it is in.
    status_t RemoveAll(const BMessenger& watcher);
    // The watchers of what (and of every notice), each once.
    std::vector<BMessenger> WatchersOf(uint32 what) const;
    // Forgets a watcher that is gone.
    void Forget(const BMessenger& watcher);
    bool IsEmpty() const;

private:
    mutable std::mutex fMutex;
    std::map<uint32, std::vector<BMessenger>> fWatchers;
};

} // namespace BPrivate

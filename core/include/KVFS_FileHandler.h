// KVFS_FileHandler: the volume of one opened file (an archive, a remote
// site, a saved query, a web bookmark), or of a real disk volume.
//
// A handler is made unmounted (device -1) by a plug-in and is a handler of
// the universal_roster looper from its construction, so its messages run on
// the roster's thread. Mounting gives it a virtual device number (-2 and
// below); from then on it belongs to the roster and lives as long as the
// process. A handler that is never mounted belongs to whoever made it; it
// must not be deleted while the roster may still dispatch to it (the tree
// volumes post an unmounted volume no notices, so their makers may).
//
// Watching is per volume: each watcher is one monitor_info record counting
// its AddMonitor calls. Records leave the list by being marked removed and
// are only freed when the handler is destroyed, so a broadcast running on
// the roster's thread never touches freed memory; a short lock keeps the
// list consistent between the views' threads and the roster's.
#pragma once

#include <Handler.h>
#include <List.h>
#include <Messenger.h>
#include <SupportDefs.h>

#include <atomic>
#include <mutex>

class BMessage;
class KContents;
class KDataAccess;
class KPureEntry;
struct entry_ref;

// One watcher of a whole volume.
struct monitor_info {
    BMessenger messenger; // where the volume's node-monitor notices go
    int32 count;          // how many AddMonitor calls the record stands for
    bool removed;         // set when the record has left the list
};

class KVFS_FileHandler : public BHandler {
public:
    KVFS_FileHandler();
    // Leaves the roster's looper and frees every watcher record.
    ~KVFS_FileHandler() override;

    virtual const char* HandlerName();
    // Called by the roster's mount with the new number.
    virtual status_t InitDevice(int32 device);
    // The reference of the file the volume was opened from.
    virtual status_t GetRoot(entry_ref* ref) = 0;
    // The entries of this volume: belong to nobody until acquired; NULL when
    // there is none.
    virtual KPureEntry* FindPureEntry(entry_ref* ref) = 0;
    virtual KPureEntry* FindPureEntry(const char* path);
    // Lists the top level, mounting the volume first when it is not.
    virtual status_t ExploreRoot(KContents* consumer) = 0;
    // Copy sides, owned by the caller; NULL when the volume cannot.
    virtual KDataAccess* InstanciateReader(entry_ref* ref);
    virtual KDataAccess* InstanciateWriter(entry_ref* ref);
    virtual status_t GetStandardStatInfo(BMessage* info);
    virtual status_t GetConfigMessage(BMessage* config);
    virtual void Invoke();
    virtual status_t AddMonitor(BMessenger& messenger);
    // B_OK when the record went away (or there was no list), B_ERROR while
    // it still counts other registrations or when none matches.
    virtual status_t RemoveMonitor(BMessenger& messenger);

    // Asks universal_roster to mount this handler; B_OK at once when it has
    // a device number already.
    virtual status_t MountDevice();
    // Sends msg to every watcher not marked removed, asynchronously.
    void BroadcastMonitors(BMessage* msg);

    // -1 until mounted, then the virtual device number.
    int32 Device() const { return fDevice.load(std::memory_order_acquire); }
    // The number of live watcher records, for tests.
    int32 CountMonitors();

private:
    friend class KVFS_Roster;
    void SetDevice(int32 device) { fDevice.store(device, std::memory_order_release); }

    std::atomic<int32> fDevice;
    std::mutex fWatchersLock; // guards both lists and the records' fields
    BList* fWatchers;         // of monitor_info*, owned; NULL until the first AddMonitor
    BList fRemoved;           // of monitor_info* taken out of fWatchers, owned
};

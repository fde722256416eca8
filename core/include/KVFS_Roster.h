// KVFS_Roster: registry of the VFS plug-ins and of the mounted virtual
// volumes; turns references into entries and volume handlers, hands out the
// virtual device numbers, tells the mount watchers about mounts and opens
// (launches) references.
//
// The roster is a looper of its own ("universal_roster"); every plug-in and
// every volume handler is one of its handlers, so their messages run on its
// thread. The lookups are plain calls from any thread, without the looper's
// lock: a mount takes its slot with an atomic step on the mount count, which
// never passes the table's 100 slots, and readers bound their scans by that
// count and skip slots not filled yet. Device numbers: real volumes 0 and up,
// -1 none (an unmounted handler), -2 and below mounted virtual volumes, slot
// -device - 2, never reused. Opening a file of a virtual volume is the
// application's business: it sets the launch hook; without one such a launch
// answers B_NOT_SUPPORTED.
#pragma once

#include <KBroadcast.h>

#include <Looper.h>
#include <Messenger.h>
#include <SupportDefs.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>

class BEntry;
class BHandler;
class BList;
class BMessage;
class KPureEntry;
class KVFS_FileHandler;
class KVFS_UniversalHandler;
struct entry_ref;

class KVFS_Roster : public BLooper, private KBroadcast {
public:
    // Opens a reference of a mounted virtual volume with the application of
    // a signature (the launch window); its status is Launch's.
    using LaunchHook = std::function<status_t(const char* signature, const entry_ref* ref)>;

    static constexpr int32 kMaxVolumes = 100;

    // Made and started once, behind universal_roster.
    KVFS_Roster();
    ~KVFS_Roster() override;

    // Prepares every plug-in, then watches the platform's mounts.
    status_t Init();
    // B_NODE_MONITOR messages go on to every mount watcher.
    void MessageReceived(BMessage* message) override;

    void RegisterUniversalHandler(KVFS_UniversalHandler* handler);
    // The plug-ins in registration order (owned by the roster).
    BList* UniversalHandlers();
    // How many plug-ins there are; safe from any thread.
    int32 CountUniversalHandlers();

    // The first plug-in, in registration order, that takes the file; NULL
    // when none does.
    KVFS_UniversalHandler* CanHandleFile(BEntry* entry, char* mime);
    // A new, unmounted handler from the first plug-in that takes the file,
    // or from the given plug-in; owned by the caller. NULL when none.
    KVFS_FileHandler* HandleFile(BEntry* entry, char* mime);
    KVFS_FileHandler* HandleFile(BEntry* entry, KVFS_UniversalHandler* handler);
    // The mounted volume opened from that file, or NULL.
    KVFS_FileHandler* HandleFile(entry_ref* ref);
    // The mounted volume of a container entry, mounting it when needed.
    KVFS_FileHandler* MountEntry(KPureEntry* entry);
    // Gives the handler a device number and the roster the handler. B_OK
    // when it is mounted already; B_DEVICE_FULL when the table is full
    // (the handler stays unmounted); the status of a failed InitDevice.
    status_t MountDevice(KVFS_FileHandler* handler);
    // Unmounting does not exist: B_ERROR.
    status_t UnmountDevice(KVFS_FileHandler* handler);
    status_t UnmountDevice(int32 device);

    // Mount watchers receive the platform's mount notices and those of the
    // virtual volumes. B_OK, or B_ERROR for an invalid target.
    status_t WatchMount(BMessenger target);
    status_t WatchMount(BHandler* handler, BLooper* looper = NULL);
    status_t StopWatching(BMessenger target);
    status_t StopWatching(BHandler* handler, BLooper* looper = NULL);

    // The entry of a reference, belonging to nobody: a node of a mounted
    // volume, NULL for a virtual device never handed out, else a new local
    // entry (whether or not the file exists).
    KPureEntry* FindPureEntry(entry_ref* ref);
    // The handler of the reference's device: the mounted volume (NULL
    // beyond those mounted); NULL for -1; for a real device NULL with
    // noCreate, else a new local handler owned by the caller.
    KVFS_FileHandler* FindHandler(entry_ref* ref, bool noCreate);
    KVFS_FileHandler* FindHandler(int32 device);
    KVFS_FileHandler* GetHandler(KPureEntry* entry);

    // Opens a reference with the application of that signature: through
    // the launch hook for a virtual volume, B_ERROR for device -1, the
    // platform roster for a real file. team (when given) gets the team of a
    // program the platform roster started, else -1, so the caller can hear
    // of its end (BRoster::StartWatching).
    status_t Launch(const char* signature, entry_ref* ref, team_id* team = nullptr);
    void SetLaunchHook(LaunchHook hook);

    // The number of device numbers handed out (at most kMaxVolumes).
    int32 CountMounts() const { return fMountCount.load(std::memory_order_acquire); }

private:
    // The mount watchers are the KBroadcast targets, changed and read under
    // the looper's lock.
    std::mutex fHandlersLock;        // the plug-in list, read from any thread
    BList* fUniversalHandlers;       // of KVFS_UniversalHandler*, owned, never deleted
    std::recursive_mutex fMountLock; // one mount at a time (a mount may mount)
    std::array<std::atomic<KVFS_FileHandler*>, kMaxVolumes> fVolumes; // owned once mounted
    std::atomic<int32> fMountCount;
    std::mutex fHookLock;
    LaunchHook fLaunchHook;
};

// Construct-on-first-use access to the one roster, safe from any static
// initialiser; the roster is made at load anyway and never deleted.
struct KVFS_RosterAccess {
    KVFS_Roster* operator->() const { return Get(); }
    operator KVFS_Roster*() const { return Get(); }
    static KVFS_Roster* Get();
};

inline constexpr KVFS_RosterAccess universal_roster{};

/*
 * Keeps the table of mounted virtual volumes and maps device numbers to handlers and entries.
 * Numbers below -1 name slots of the table, -1 means no device, and the others are real devices
 * served by newly created objects. Mounting asks the registered universal handlers who can open a
 * file, gives the new handler a slot and announces the volume. The roster is also a looper that
 * passes mount notices on to its watchers. Handler list, mounting and launch hook have a lock
 * each, while lookups read the table through atomics.
 */
#include <KVFS_Roster.h>

#include <KActualEntry.h>
#include <KActualFileHandler.h>
#include <KPureEntry.h>
#include <KVFS_FileHandler.h>
#include <KVFS_UniversalHandler.h>

#include <AppDefs.h>
#include <Autolock.h>
#include <Entry.h>
#include <EntryRef.h>
#include <Errors.h>
#include <List.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <Roster.h>
#include <StorageDefs.h>

#include <vector>

namespace {

constexpr int32 kRosterPriority = 10;
constexpr int32 kRosterPortCapacity = 100;

// The table slot of a virtual device number, or -1 for a real one or none.
int64 slot_of(int64 device) {
    // Inverse of the numbering in MountDevice: -2 is slot 0 and -5 is slot 3. With 64 bits the
    // negation cannot overflow for a 32-bit device number.
    return device < -1 ? -device - 2 : -1;
}

// The roster is there before main runs, as the program expects of it.
const bool gRosterMadeAtLoad = (KVFS_RosterAccess::Get(), true);

} // namespace

KVFS_Roster* KVFS_RosterAccess::Get() {
    // Never deleted: plug-ins and mounted volumes live until the process ends.
    static KVFS_Roster* const roster = new KVFS_Roster();
    return roster;
}

KVFS_Roster::KVFS_Roster()
    : BLooper("universal_roster", kRosterPriority, kRosterPortCapacity),
      fUniversalHandlers(new BList(20)), fMountCount(0) {
    (void)gRosterMadeAtLoad;
    // The slots are emptied before Run starts the looper thread, so relaxed stores are enough.
    for (auto& slot : fVolumes)
        slot.store(nullptr, std::memory_order_relaxed);
    Run();
}

KVFS_Roster::~KVFS_Roster() {
    delete fUniversalHandlers;
}

status_t KVFS_Roster::Init() {
    std::vector<KVFS_UniversalHandler*> handlers;
    {
        // The list is copied under the lock and the handlers are called without it, so one that
        // calls back into the roster does not deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> lock(fHandlersLock);
        for (int32 index = 0; index < fUniversalHandlers->CountItems(); index++)
            handlers.push_back(
                static_cast<KVFS_UniversalHandler*>(fUniversalHandlers->ItemAt(index)));
    }
    for (KVFS_UniversalHandler* handler : handlers)
        handler->InitHandler();
    // Mount notices of real volumes arrive in MessageReceived, which broadcasts them like those
    // posted by MountDevice.
    return watch_node(nullptr, B_WATCH_MOUNT, this, this);
}

void KVFS_Roster::MessageReceived(BMessage* message) {
    if (message->what == B_NODE_MONITOR)
        BroadcastMessage(message);
    else
        BLooper::MessageReceived(message);
}

void KVFS_Roster::RegisterUniversalHandler(KVFS_UniversalHandler* handler) {
    if (handler == nullptr)
        return;
    // AddHandler needs the looper locked. This lock comes before fHandlersLock; keep that order
    // wherever both are held.
    BAutolock looperLock(this);
    std::lock_guard<std::mutex> lock(fHandlersLock);
    fUniversalHandlers->AddItem(handler);
    AddHandler(handler);
}

BList* KVFS_Roster::UniversalHandlers() {
    return fUniversalHandlers;
}

int32 KVFS_Roster::CountUniversalHandlers() {
    std::lock_guard<std::mutex> lock(fHandlersLock);
    return fUniversalHandlers->CountItems();
}

KVFS_UniversalHandler* KVFS_Roster::CanHandleFile(BEntry* entry, char* mime) {
    std::vector<KVFS_UniversalHandler*> handlers;
    {
        std::lock_guard<std::mutex> lock(fHandlersLock);
        for (int32 index = 0; index < fUniversalHandlers->CountItems(); index++)
            handlers.push_back(
                static_cast<KVFS_UniversalHandler*>(fUniversalHandlers->ItemAt(index)));
    }
    // Handlers are asked in the order of registration and the first to accept wins.
    for (KVFS_UniversalHandler* handler : handlers) {
        if (handler->CanHandleFile(entry, mime))
            return handler;
    }
    return nullptr;
}

KVFS_FileHandler* KVFS_Roster::HandleFile(BEntry* entry, char* mime) {
    return HandleFile(entry, CanHandleFile(entry, mime));
}

KVFS_FileHandler* KVFS_Roster::HandleFile(BEntry* entry, KVFS_UniversalHandler* handler) {
    return handler != nullptr ? handler->HandleFile(entry) : nullptr;
}

KVFS_FileHandler* KVFS_Roster::HandleFile(entry_ref* ref) {
    if (ref == nullptr)
        return nullptr;
    int32 count = CountMounts();
    for (int32 slot = 0; slot < count; slot++) {
        KVFS_FileHandler* handler = fVolumes[slot].load(std::memory_order_acquire);
        if (handler == nullptr)
            continue;
        entry_ref root;
        // The root is the entry a volume was mounted from, so this finds a file that is mounted
        // already. Slots of failed mounts are null and skipped.
        if (handler->GetRoot(&root) == B_OK && root == *ref)
            return handler;
    }
    return nullptr;
}

KVFS_FileHandler* KVFS_Roster::MountEntry(KPureEntry* entry) {
    if (entry == nullptr)
        return nullptr;
    entry_ref ref;
    if (entry->GetRef(&ref) != B_OK)
        return nullptr;
    // Mounting the same file again returns the existing handler.
    if (KVFS_FileHandler* mounted = HandleFile(&ref))
        return mounted;
    char mime[B_MIME_TYPE_LENGTH] = {};
    if (entry->GetMimeType(mime) != B_OK)
        return nullptr;
    BEntry file(&ref, false);
    KVFS_FileHandler* handler = HandleFile(&file, mime);
    if (handler == nullptr)
        return nullptr;
    if (MountDevice(handler) != B_OK) {
        // After a failed mount the table no longer refers to the handler, so it can be deleted;
        // after a successful one the table keeps it.
        delete handler;
        return nullptr;
    }
    return handler;
}

status_t KVFS_Roster::MountDevice(KVFS_FileHandler* handler) {
    if (handler == nullptr)
        return B_BAD_VALUE;
    // The mutex is recursive, so an InitDevice that mounts another volume on this thread does not
    // block; the slot is counted by then, and the inner mount gets the next one.
    std::lock_guard<std::recursive_mutex> mountLock(fMountLock);
    // A handler that already has a number is mounted, and nothing is announced twice.
    if (handler->Device() != -1)
        return B_OK;

    // The count only ever names slots of the table: readers bound their
    // scans by it.
    int32 slot = fMountCount.load(std::memory_order_acquire);
    if (slot >= kMaxVolumes)
        return B_DEVICE_FULL;
    // Slot 0 becomes -2, because -1 is kept for "not mounted".
    int32 device = -(slot + 2);
    handler->SetDevice(device);
    // The slot is filled before the count grows, so a reader that sees the new count also sees the
    // handler. Both happen before InitDevice, which lets lookups by the new number work during
    // initialisation.
    fVolumes[slot].store(handler, std::memory_order_release);
    fMountCount.fetch_add(1, std::memory_order_acq_rel);

    status_t status = handler->InitDevice(device);
    if (status != B_OK) {
        // The number stays used: numbers are never handed out twice.
        fVolumes[slot].store(nullptr, std::memory_order_release);
        // Back to -1, so the handler counts as unmounted. If slot 0 fails, the next volume gets
        // -3; failed attempts use up the table as well.
        handler->SetDevice(-1);
        return status;
    }

    entry_ref root;
    // The notice is best effort: if the root file or its node cannot be found, the volume is still
    // mounted and B_OK returned.
    if (handler->GetRoot(&root) == B_OK) {
        if (KPureEntry* file = FindPureEntry(&root)) {
            node_ref node;
            if (file->GetNodeRef(&node) == B_OK) {
                BMessage notice(B_NODE_MONITOR);
                notice.AddInt32("opcode", B_DEVICE_MOUNTED);
                notice.AddInt32("new device", device);
                notice.AddInt32("device", node.device);
                notice.AddInt64("directory", node.node);
                // Posted to the roster itself, so watchers get it from the looper thread;
                // SendNotices informs the handler's own observers.
                PostMessage(&notice, this);
                handler->SendNotices(B_DEVICE_MOUNTED, &notice);
            }
            file->Dispose();
        }
    }
    return B_OK;
}

status_t KVFS_Roster::UnmountDevice(KVFS_FileHandler*) {
    return B_ERROR;
}

status_t KVFS_Roster::UnmountDevice(int32) {
    return B_ERROR;
}

status_t KVFS_Roster::WatchMount(BMessenger target) {
    if (!target.IsValid())
        return B_ERROR;
    // The looper thread handles messages, and so broadcasts, with this lock held; taking it keeps
    // the target list from changing meanwhile.
    BAutolock lock(this);
    return AddTarget(target, false) ? B_OK : B_ERROR;
}

status_t KVFS_Roster::WatchMount(BHandler* handler, BLooper* looper) {
    status_t status = B_OK;
    BMessenger target(handler, looper, &status);
    if (status != B_OK)
        return B_ERROR;
    return WatchMount(target);
}

status_t KVFS_Roster::StopWatching(BMessenger target) {
    BAutolock lock(this);
    return RemoveTarget(target) ? B_OK : B_ERROR;
}

status_t KVFS_Roster::StopWatching(BHandler* handler, BLooper* looper) {
    status_t status = B_OK;
    BMessenger target(handler, looper, &status);
    if (status != B_OK)
        return B_ERROR;
    return StopWatching(target);
}

KPureEntry* KVFS_Roster::FindPureEntry(entry_ref* ref) {
    if (ref == nullptr)
        return nullptr;
    // Device -1 also gives slot -1 and so a KActualEntry, unlike in FindHandler, which returns
    // null for it.
    int64 slot = slot_of(ref->device);
    if (slot < 0)
        return new KActualEntry(ref);
    if (slot >= CountMounts())
        return nullptr;
    KVFS_FileHandler* handler = fVolumes[slot].load(std::memory_order_acquire);
    return handler != nullptr ? handler->FindPureEntry(ref) : nullptr;
}

KVFS_FileHandler* KVFS_Roster::FindHandler(entry_ref* ref, bool noCreate) {
    if (ref == nullptr || ref->device == -1)
        return nullptr;
    int64 slot = slot_of(ref->device);
    // Ownership depends on the device: a real one gets a new handler that the caller must keep or
    // delete, a virtual one gets the table's handler, which must not be deleted. With noCreate
    // only mounted volumes are found.
    if (slot < 0)
        return noCreate ? nullptr : new KActualFileHandler(ref->device);
    if (slot >= CountMounts())
        return nullptr;
    return fVolumes[slot].load(std::memory_order_acquire);
}

KVFS_FileHandler* KVFS_Roster::FindHandler(int32 device) {
    entry_ref ref(device, -1, nullptr);
    return FindHandler(&ref, false);
}

KVFS_FileHandler* KVFS_Roster::GetHandler(KPureEntry* entry) {
    if (entry == nullptr)
        return nullptr;
    if (KVFS_FileHandler* handler = entry->Handler())
        return handler;
    // Only a root entry may lack a handler and still be looked up by its device; for any other the
    // answer is null.
    if (!entry->IsRoot())
        return nullptr;
    entry_ref ref;
    if (entry->GetRef(&ref) != B_OK)
        return nullptr;
    return FindHandler(&ref, false);
}

status_t KVFS_Roster::Launch(const char* signature, entry_ref* ref, team_id* team) {
    // Set first, so a failure, or a launch through the hook, leaves -1 and not a stale number.
    if (team != nullptr)
        *team = -1;
    if (ref == nullptr)
        return B_BAD_VALUE;
    if (ref->device < -1) {
        LaunchHook hook;
        {
            std::lock_guard<std::mutex> lock(fHookLock);
            // Copied under the lock and called outside it, so a slow hook, or one that calls
            // SetLaunchHook, does not block on fHookLock.
            hook = fLaunchHook;
        }
        if (!hook)
            return B_NOT_SUPPORTED;
        return hook(signature, ref);
    }
    if (ref->device == -1)
        return B_ERROR;
    BMessage refs(B_REFS_RECEIVED);
    refs.AddRef("refs", ref);
    return be_roster->Launch(signature, &refs, team);
}

void KVFS_Roster::SetLaunchHook(LaunchHook hook) {
    std::lock_guard<std::mutex> lock(fHookLock);
    fLaunchHook = std::move(hook);
}

// KVFS_Volume<E>: the volume handler behind every in-memory virtual volume
// (an archive, a remote site, a web bookmark), whose nodes are of class E
// (a KVFS_Node of this volume's class).
//
// The volume owns the folder table and hands out node ids: a folder's id is
// twice its slot (the top folder, reserved first, is 0), a file's id is odd,
// from a counter. Ids and slots are never reused. One recursive lock per
// volume (TreeLock) guards the table and every child list of its nodes, so a
// lookup never reads a table that another thread is growing or a chain that
// another thread is relinking. A filled slot always means that the tree
// holds a reference of that folder: a folder leaves its slot when it leaves
// the tree, so a node found in the table under the lock is alive. A slot is
// only ever given to one folder, so a folder may empty its own slot by id.
#pragma once

#include <KPureEntry.h>
#include <KVFS_FileHandler.h>

#include <AppDefs.h>
#include <EntryRef.h>
#include <Message.h>
#include <NodeMonitor.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

class KContents;
struct entry_ref;

template <class E> class KVFS_Volume : public KVFS_FileHandler {
public:
    // An unmounted handler with room for `slots` folders; the table itself
    // is made when the volume is mounted. The name is not kept.
    KVFS_Volume(const char* name, int32 slots)
        : fCapacity(slots > 0 ? slots : 1), fCount(0), fNextFileId(1) {
        (void)name;
    }

    // Gives back the tree's references of the top folders (and with them
    // every node below them that nobody else holds). Mounted volumes are
    // never destroyed; this serves volumes that were never mounted or that
    // a test made.
    ~KVFS_Volume() override {
        std::vector<E*> tops;
        {
            std::lock_guard<std::recursive_mutex> lock(fTreeLock);
            for (E*& slot : fTable) {
                if (slot != nullptr && slot->Father() == nullptr) {
                    tops.push_back(slot);
                    slot = nullptr;
                }
            }
        }
        for (E* top : tops)
            top->Release();
    }

    KVFS_Volume(const KVFS_Volume&) = delete;
    KVFS_Volume& operator=(const KVFS_Volume&) = delete;

    // Node-monitor notices that the nodes post through the roster reach the
    // watchers from the roster's thread.
    void MessageReceived(BMessage* message) override {
        if (message->what == B_NODE_MONITOR)
            BroadcastMonitors(message);
        else
            KVFS_FileHandler::MessageReceived(message);
    }

    status_t InitDevice(int32 device) override {
        (void)device;
        InitVolume();
        return B_OK;
    }

    // The child named ref->name of the folder ref->directory: a linked child
    // or a new abstract entry; NULL when the folder is not in the tree. The
    // top folder's own reference (directory -1) finds nothing here.
    KPureEntry* FindPureEntry(entry_ref* ref) override {
        if (ref == nullptr || ref->name == nullptr)
            return nullptr;
        if (ref->directory < 0 || ref->directory > INT32_MAX)
            return nullptr;
        std::lock_guard<std::recursive_mutex> lock(fTreeLock);
        E* folder = Node(static_cast<int32>(ref->directory));
        if (folder == nullptr)
            return nullptr;
        return folder->FindEntry(ref->name);
    }
    using KVFS_FileHandler::FindPureEntry;

    // Reads one folder of the volume's source, creates or refreshes its
    // children (clearing their stale mark) and passes each to the consumer.
    virtual status_t Explore(KContents* consumer, KPureEntry* folder) = 0;
    // Creates the folder on the volume's source; B_IS_A_DIRECTORY when it is
    // there already. Only remote sites create folders.
    virtual status_t CreateDirectory(KPureEntry* folder) {
        (void)folder;
        return B_NOT_ALLOWED;
    }

    // Makes the folder table, once.
    status_t InitVolume() {
        std::lock_guard<std::recursive_mutex> lock(fTreeLock);
        if (fTable.empty())
            fTable.assign(static_cast<size_t>(fCapacity), nullptr);
        return B_OK;
    }

    // The folder in a slot (borrowed; held by the tree), or NULL.
    E* Slot(int32 slot) {
        std::lock_guard<std::recursive_mutex> lock(fTreeLock);
        if (slot < 0 || slot >= fCount.load(std::memory_order_acquire) ||
            static_cast<size_t>(slot) >= fTable.size())
            return nullptr;
        return fTable[static_cast<size_t>(slot)];
    }

    // The folder of an id (borrowed), or NULL for odd, negative and unknown
    // ids.
    E* Node(int32 id) {
        if (id < 0 || (id & 1) != 0)
            return nullptr;
        return Slot(id / 2);
    }

    // A new id for a node of this volume: twice a new slot for a folder, the
    // next odd number for anything else; -1 for an entry of another class or
    // a folder that finds no slot.
    int32 ReserveNode(KPureEntry* entry) {
        E* node = dynamic_cast<E*>(entry);
        if (node == nullptr)
            return -1;
        if (node->Type() == K_DIRECTORY_ENTRY) {
            int32 slot = ReserveSlot(node);
            return slot < 0 ? -1 : slot * 2;
        }
        return fNextFileId.fetch_add(2, std::memory_order_relaxed);
    }

    // Stores a folder in the next slot, doubling the table when it is full;
    // -1 before the volume is mounted (no table) or when memory runs out.
    int32 ReserveSlot(E* folder) {
        std::lock_guard<std::recursive_mutex> lock(fTreeLock);
        if (fTable.empty())
            return -1;
        int32 slot = fCount.load(std::memory_order_relaxed);
        if (slot >= fCapacity) {
            if (fCapacity > INT32_MAX / 2)
                return -1;
            try {
                fTable.resize(static_cast<size_t>(fCapacity) * 2, nullptr);
            } catch (const std::bad_alloc&) {
                return -1;
            }
            fCapacity *= 2;
        }
        fTable[static_cast<size_t>(slot)] = folder;
        fCount.fetch_add(1, std::memory_order_release);
        return slot;
    }

    // -1 for an entry of another class; empties a folder's slot.
    status_t ReleaseNode(KPureEntry* entry) {
        E* node = dynamic_cast<E*>(entry);
        if (node == nullptr)
            return -1;
        int32 id = node->ID();
        if (id >= 0 && (id & 1) == 0)
            return ReleaseSlot(id / 2);
        return 0;
    }

    // -1 outside the slots handed out; otherwise empties the slot.
    status_t ReleaseSlot(int32 slot) {
        std::lock_guard<std::recursive_mutex> lock(fTreeLock);
        if (slot < 0 || slot >= fCount.load(std::memory_order_acquire) ||
            static_cast<size_t>(slot) >= fTable.size())
            return -1;
        fTable[static_cast<size_t>(slot)] = nullptr;
        return 0;
    }

    // Guards the folder table and the child lists of every node.
    std::recursive_mutex& TreeLock() { return fTreeLock; }
    int32 Capacity() {
        std::lock_guard<std::recursive_mutex> lock(fTreeLock);
        return fCapacity;
    }
    int32 CountSlots() const { return fCount.load(std::memory_order_acquire); }

private:
    std::recursive_mutex fTreeLock;
    std::vector<E*> fTable; // borrowed: the tree holds one reference of each
    int32 fCapacity;        // guarded by fTreeLock
    std::atomic<int32> fCount;
    std::atomic<int32> fNextFileId;
};

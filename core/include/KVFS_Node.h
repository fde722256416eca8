// KVFS_Node<H>: a node (folder or file) of the in-memory tree of a virtual
// volume of class H (a KVFS_Volume of this node's class).
//
// The tree holds one reference of every linked node: a folder's child chain
// owns its children, and the volume holds its top folders. Child chains are
// read and changed only under the volume's TreeLock; a folder also keeps a
// name index (keyed by the children's own name text), so finding a child and appending one cost the
// same in a folder of ten children as in one of a hundred thousand. Listeners are never called with
// the lock held: a listing copies the children (with references) and feeds the consumer after
// unlocking, and node-monitor notices are posted to the roster once the tree is consistent again.
#pragma once

#include <KContents.h>
#include <KNameIndex.h>
#include <KVFS_Roster.h>
#include <KVirtualEntry.h>

#include <EntryRef.h>
#include <Message.h>
#include <Messenger.h>
#include <NodeMonitor.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <vector>

class KVFS_FileHandler;

template <class H> class KVFS_Node : public KVirtualEntry {
public:
    // A node at a path of the volume, without a father (the top folder).
    KVFS_Node(H* volume, const char* path, const char* leaf, abstract_type type)
        : KVirtualEntry(path, leaf, type), fVolume(volume) {}
    // A child of father, not linked into its chain until ReserveNode.
    KVFS_Node(KVFS_Node<H>* father, const char* name, abstract_type type)
        : KVirtualEntry(father != nullptr ? father->Path() : nullptr, name, type),
          fVolume(father->fVolume), fFather(father) {}

    // Gives the node's folder slot back and, for a folder, lets go of its
    // children.
    ~KVFS_Node() override {
        std::vector<KVFS_Node<H>*> children;
        {
            std::lock_guard<std::recursive_mutex> lock(fVolume->TreeLock());
            int32 id = ID();
            if (id >= 0 && (id & 1) == 0)
                fVolume->ReleaseSlot(id / 2);
            for (KVFS_Node<H>* child = fFirstChild; child != nullptr;) {
                KVFS_Node<H>* next = child->fNextBrother;
                DetachLocked(child);
                children.push_back(child);
                child = next;
            }
            fFirstChild = fLastChild = nullptr;
            fIndex.reset();
        }
        for (KVFS_Node<H>* child : children)
            child->Release();
    }

    bool Exists() override { return ID() >= 0; }

    // Makes a node that does not exist yet a folder of the volume's source
    // and of the tree.
    status_t EnforceDirectory() override {
        if (Exists())
            return IsDirectory() ? B_OK : B_NOT_A_DIRECTORY;
        SetType(K_DIRECTORY_ENTRY);
        status_t status = fVolume->CreateDirectory(this);
        if (status != B_OK && status != B_IS_A_DIRECTORY)
            return status;
        int32 id = ReserveNode();
        if (id < 0)
            return id;

        entry_ref ref;
        GetRef(&ref);
        BMessage notice(B_NODE_MONITOR);
        notice.AddInt32("opcode", B_ENTRY_CREATED);
        notice.AddInt32("device", ref.device);
        notice.AddInt64("directory", ref.directory);
        notice.AddString("name", ref.name != nullptr ? ref.name : "");
        notice.AddInt64("node", id);
        if (KVFS_Node<H>* father = Father()) {
            entry_ref holder;
            father->GetRef(&holder);
            notice.AddRef("holder", &holder);
        }
        PostNotice(&notice);
        return B_OK;
    }

    // An unreserved node (id -1) is not a folder.
    bool IsDirectory() override {
        int32 id = ID();
        return id >= 0 && (id & 1) == 0;
    }

    // The father when it is not the top folder; otherwise the entry of the
    // file the volume was opened from. Belongs to nobody.
    KPureEntry* Parent() override {
        KVFS_Node<H>* father = Father();
        if (father != nullptr && father->Father() != nullptr)
            return father;
        entry_ref root;
        if (fVolume->GetRoot(&root) != B_OK)
            return nullptr;
        return universal_roster->FindPureEntry(&root);
    }

    status_t GetRef(entry_ref* ref) override {
        if (ref == nullptr)
            return B_BAD_VALUE;
        KVFS_Node<H>* father = Father();
        *ref = entry_ref(fVolume->Device(), father != nullptr ? father->ID() : -1, Name());
        return B_OK;
    }

    status_t GetNodeRef(node_ref* ref) override {
        if (ref == nullptr)
            return B_BAD_VALUE;
        *ref = node_ref(fVolume->Device(), ID());
        return B_OK;
    }

    // Watching any node is watching the whole volume.
    status_t WatchNode(uint32 flags, BMessenger messenger) override {
        (void)flags;
        return fVolume->AddMonitor(messenger);
    }
    status_t StopWatching(BMessenger messenger) override {
        return fVolume->RemoveMonitor(messenger);
    }

    // Reads the folder from the volume's source when it needs it, else
    // passes the children it has.
    status_t Explore(KContents* consumer) override {
        if (consumer == nullptr)
            return B_BAD_VALUE;
        if (UpdateNeeded()) {
            PrepareUpdate();
            status_t status;
            try {
                status = fVolume->Explore(consumer, this);
            } catch (const char*) {
                status = B_ERROR;
            } catch (const std::bad_alloc&) {
                status = B_NO_MEMORY;
            }
            CommitUpdate();
            if (status == B_OK)
                fNeedsUpdate.store(false, std::memory_order_release);
            return status;
        }

        std::vector<KVFS_Node<H>*> children;
        {
            std::lock_guard<std::recursive_mutex> lock(fVolume->TreeLock());
            children.reserve(static_cast<size_t>(fIndexCount));
            for (KVFS_Node<H>* child = fFirstChild; child != nullptr; child = child->fNextBrother) {
                child->Acquire();
                children.push_back(child);
            }
        }
        for (KVFS_Node<H>* child : children) {
            entry_ref empty;
            consumer->SendItem(&empty, child);
        }
        for (KVFS_Node<H>* child : children)
            child->Release();
        return B_OK;
    }

    void NeedUpdate() override { fNeedsUpdate.store(true, std::memory_order_release); }
    KVFS_FileHandler* Handler() override { return fVolume; }

    // A new child of this node of the volume's own node class: type 0, not
    // reserved, count 0, owned by the caller. May throw the virtual entry's
    // exception for an unusable name.
    virtual KVFS_Node<H>* CreateAbstractEntry(const char* name) = 0;
    virtual bool UpdateNeeded() { return fNeedsUpdate.load(std::memory_order_acquire); }

    // The first child of that name (borrowed: held by the tree), else a new
    // abstract entry (owned by the caller); NULL for a NULL or unusable name.
    KVFS_Node<H>* FindEntry(const char* name) {
        if (name == nullptr)
            return nullptr;
        if (KVFS_Node<H>* child = FindChild(name))
            return child;
        try {
            return CreateAbstractEntry(name);
        } catch (const char*) {
            return nullptr;
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }

    // The first linked child of that name (borrowed), or NULL.
    KVFS_Node<H>* FindChild(const char* name) {
        if (name == nullptr)
            return nullptr;
        std::lock_guard<std::recursive_mutex> lock(fVolume->TreeLock());
        return fIndex ? fIndex->Find(std::string_view(name)) : nullptr;
    }

    // Puts the node into the tree: an id from the volume, the tree's
    // reference and the link in the father's chain. Answers the id, negative
    // on failure; a node already reserved answers its id.
    int32 ReserveNode() {
        std::lock_guard<std::recursive_mutex> lock(fVolume->TreeLock());
        int32 id = ID();
        if (id >= 0)
            return id;
        id = fVolume->ReserveNode(this);
        if (id < 0)
            return id;
        fId.store(id, std::memory_order_release);
        if (KVFS_Node<H>* father = Father())
            father->AppendLocked(this);
        else
            Acquire();
        return id;
    }

    status_t ReleaseNode() { return fVolume->ReleaseNode(this); }

    // Appends a node that is in no chain and has no children of its own,
    // taking the tree's reference of it, and makes this node a folder. -1
    // when the node has children or is linked already.
    status_t AddChild(KVFS_Node<H>* node) {
        if (node == nullptr || node == this)
            return -1;
        {
            std::lock_guard<std::recursive_mutex> lock(fVolume->TreeLock());
            if (node->fFirstChild != nullptr || node->fLinked)
                return -1;
            AppendLocked(node);
        }
        return 0;
    }

    // Appends the node after the last of this node's brothers, that is, to
    // the father's chain; a node without a father has no chain to join.
    void AddBrother(KVFS_Node<H>* node) {
        if (KVFS_Node<H>* father = Father())
            father->AddChild(node);
    }

    // B_NOT_ALLOWED when a father is set already; B_ERROR (and no father)
    // for an entry that is not a node of this tree class.
    status_t SetFather(KPureEntry* entry) {
        std::lock_guard<std::recursive_mutex> lock(fVolume->TreeLock());
        if (Father() != nullptr)
            return B_NOT_ALLOWED;
        KVFS_Node<H>* father = dynamic_cast<KVFS_Node<H>*>(entry);
        fFather.store(father, std::memory_order_release);
        return father != nullptr ? B_OK : B_ERROR;
    }

    // Marks every child stale; the volume's Explore clears the mark of each
    // child it finds again (SetStale(false)).
    void PrepareUpdate() {
        std::lock_guard<std::recursive_mutex> lock(fVolume->TreeLock());
        for (KVFS_Node<H>* child = fFirstChild; child != nullptr; child = child->fNextBrother)
            child->fStale = true;
    }

    // One listed name of an Explore: the child of that name, no longer stale,
    // else a new child of class T put into the tree. Borrowed (held by the
    // tree); NULL for an unusable name or when the volume has no slot left.
    template <class T> KVFS_Node<H>* KeepOrAddChild(const char* name, abstract_type type) {
        if (KVFS_Node<H>* child = FindChild(name)) {
            child->SetStale(false);
            return child;
        }
        T* made = make_virtual_entry<T>(this, name, type);
        if (made == nullptr)
            return nullptr;
        if (made->ReserveNode() < 0) {
            made->Dispose();
            return nullptr;
        }
        return made;
    }

    // Drops the children still marked stale, each with one B_ENTRY_REMOVED
    // notice to the volume's watchers.
    void CommitUpdate() {
        std::vector<KVFS_Node<H>*> removed;
        int32 folderId = ID();
        {
            std::lock_guard<std::recursive_mutex> lock(fVolume->TreeLock());
            KVFS_Node<H>* kept = nullptr;
            KVFS_Node<H>* child = fFirstChild;
            fFirstChild = nullptr;
            while (child != nullptr) {
                KVFS_Node<H>* next = child->fNextBrother;
                if (child->fStale) {
                    DetachLocked(child);
                    removed.push_back(child);
                } else {
                    if (kept == nullptr)
                        fFirstChild = child;
                    else
                        kept->fNextBrother = child;
                    kept = child;
                }
                child = next;
            }
            if (kept != nullptr)
                kept->fNextBrother = nullptr;
            fLastChild = kept;
            if (!removed.empty())
                RebuildIndexLocked();
        }
        int32 device = fVolume->Device();
        for (KVFS_Node<H>* child : removed) {
            BMessage notice(B_NODE_MONITOR);
            notice.AddInt32("opcode", B_ENTRY_REMOVED);
            notice.AddInt32("device", device);
            notice.AddInt64("directory", folderId);
            notice.AddInt64("node", child->ID());
            PostNotice(&notice);
            child->Release();
        }
    }

    KVFS_Node<H>* Father() const { return fFather.load(std::memory_order_acquire); }
    H* Volume() const { return fVolume; }
    // The node id: even for folders, odd for files, -1 outside the tree.
    int32 ID() const { return fId.load(std::memory_order_acquire); }
    bool IsStale() const { return fStale.load(std::memory_order_acquire); }
    void SetStale(bool stale) { fStale.store(stale, std::memory_order_release); }
    int32 CountChildren() {
        std::lock_guard<std::recursive_mutex> lock(fVolume->TreeLock());
        return fIndexCount;
    }

private:
    // Notices reach the volume's watchers from the roster's thread. An
    // unmounted volume has no device to name in them, and may be deleted by
    // its maker at any time, so it is sent none.
    void PostNotice(BMessage* notice) {
        if (fVolume->Device() < -1)
            universal_roster->PostMessage(notice, fVolume);
    }

    // The name as the path gives it: text that stays put for the node's life,
    // so the index keys point into it.
    std::string_view LeafName() {
        const char* leaf = KVirtualEntry::Name();
        return leaf != nullptr ? std::string_view(leaf) : std::string_view();
    }

    // Links node at the end of the chain; the chain takes the tree's
    // reference. Runs under the tree lock.
    void AppendLocked(KVFS_Node<H>* node) {
        node->Acquire();
        node->fNextBrother = nullptr;
        node->fLinked = true;
        node->fFather.store(this, std::memory_order_release);
        node->fStale = false;
        if (fLastChild == nullptr)
            fFirstChild = node;
        else
            fLastChild->fNextBrother = node;
        fLastChild = node;
        fIndexCount++;
        if (!fIndex)
            fIndex = std::make_unique<KNameIndex<KVFS_Node<H>>>();
        fIndex->Insert(node->LeafName(), node);
        if (Type() != K_DIRECTORY_ENTRY)
            SetType(K_DIRECTORY_ENTRY);
    }

    // Takes a child out of the tree (no father, no slot); the caller gives
    // back the chain's reference. Runs under the tree lock.
    void DetachLocked(KVFS_Node<H>* child) {
        child->fFather.store(nullptr, std::memory_order_release);
        child->fLinked = false;
        child->fNextBrother = nullptr;
        int32 id = child->ID();
        if (id >= 0 && (id & 1) == 0)
            fVolume->ReleaseSlot(id / 2);
        fIndexCount--;
    }

    void RebuildIndexLocked() {
        fIndex.reset();
        for (KVFS_Node<H>* child = fFirstChild; child != nullptr; child = child->fNextBrother) {
            if (!fIndex)
                fIndex = std::make_unique<KNameIndex<KVFS_Node<H>>>();
            fIndex->Insert(child->LeafName(), child);
        }
    }

    H* fVolume; // the volume that holds the tree; outlives every node
    std::atomic<int32> fId{-1};
    // The child chain, its tail and the name index (first child of each
    // name), guarded by the volume's TreeLock.
    KVFS_Node<H>* fFirstChild = nullptr;
    KVFS_Node<H>* fLastChild = nullptr;
    KVFS_Node<H>* fNextBrother = nullptr;
    std::unique_ptr<KNameIndex<KVFS_Node<H>>> fIndex; // folders only
    int32 fIndexCount = 0;
    bool fLinked = false;
    std::atomic<KVFS_Node<H>*> fFather{nullptr}; // borrowed
    std::atomic<bool> fNeedsUpdate{true};
    std::atomic<bool> fStale{false};
};

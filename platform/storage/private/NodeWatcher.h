// NodeWatcher: the one inotify reader behind watch_node and stop_watching.
//
// Watches are kept per node and per target; each watched node holds one
// kernel watch with a fixed mask (entries and attributes for a folder,
// writes and attributes for anything else), so adding or ending a target's
// watch never touches the kernel unless the node's first target arrives or
// its last one leaves. inotify gives names but no node numbers: each watched
// folder keeps its names-to-node table (a readdir walk at the start, then the
// events), and every node keeps the path it was last seen at (moves seen in
// watched folders update it). A node watched with B_WATCH_NAME also holds a
// watch of its parent folder, whose events tell its moves and its removal.
// ext4 and xfs give a removed node's number to the next node made, so a
// table entry may outlive its node for a moment: a new watch first reads
// what the kernel queued (a node's end is queued before its number is free
// again), and an entry whose node the kernel watches under another
// descriptor than the entry's (the end was lost in an overflow) is dropped.
// An entry may be gone by the time its creation is read: renamed at once, it
// is announced as created where its name leads, so a listing never misses a
// file saved through a temporary name; removed at once, it is never told.
//
// One thread (started by the first watch, joined by the destructor at exit)
// reads the events with the tables locked, builds the messages, and sends
// them after unlocking, so a target's looper may call watch_node while the
// reader waits on its full queue. A target whose queue stays full loses the
// messages of that batch and gets B_WATCH_OVERFLOWED once it takes messages
// again; a target that is gone loses all its watches.
#pragma once

#include <EntryRef.h>
#include <Messenger.h>
#include <SupportDefs.h>

#include "MountWatcher.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>
#include <vector>

class BHandler;
class BMessage;

namespace BPrivate {

class NodeWatcher {
public:
    static NodeWatcher& Default();

    NodeWatcher(const NodeWatcher&) = delete;
    NodeWatcher& operator=(const NodeWatcher&) = delete;

    // handler: the handler (or looper) the messenger was made from, kept by
    // address only (never used as a pointer) so that StopWatching finds its
    // watches after it left its looper; NULL for a plain messenger.
    status_t Watch(const node_ref* node, uint32 flags, const BMessenger& target,
                   const BHandler* handler);
    // Ends every watch of the messenger (when valid) and of the handler (when
    // not NULL).
    status_t StopWatching(const BMessenger* target, const BHandler* handler);

    void AttributeChanged(const node_ref& node, const char* name);
    void InjectOverflow();
    status_t Sync(bigtime_t timeout);
    int32 KernelWatchCount();
    void HoldReader(bool hold);

private:
    struct TargetWatch {
        uint32 flags = 0;
        const BHandler* handler = nullptr; // identity only, never dereferenced
    };

    struct Node {
        node_ref ref;
        std::string path; // where it was last seen
        bool isDirectory = false;
        int wd = -1;
        std::map<BMessenger, TargetWatch> targets;
        // Watched nodes with B_WATCH_NAME whose parent folder this is.
        int32 nameChildren = 0;
        // The parent folder, held while a target watches this with B_WATCH_NAME.
        bool holdsParent = false;
        node_ref parent;
        std::string name;
        // B_WATCH_NAME targets were told the node's entry is gone.
        bool removalSent = false;
        // Folders: entry name to node number.
        std::unordered_map<std::string, node_t> entries;
        // Folders: names created and gone again before their creation was
        // read (an editor's "x.tmp" renamed to "x"). Nobody was told of them,
        // so their removal tells nothing and their move is their appearance.
        std::set<std::string> unseen;
        // The stat seen last, to tell attribute changes from stat changes.
        struct stat cache = {};
        bool cacheValid = false;
        // Coalescing of writes.
        bool statPending = false;
        bigtime_t statDue = 0;
        bigtime_t lastStatSent = -1;
        // Attribute changes wait a little for the name our own write gives.
        bool attrPending = false;
        bigtime_t attrDue = 0;
        std::vector<std::string> attrNames;
        bigtime_t lastOwnAttr = -1;
    };

    struct PendingMove {
        uint32 cookie = 0;
        node_ref from;
        std::string name;
        node_t node = -1;
        bigtime_t due = 0;
        bool unseen = false; // a name nobody was told of (see Node::unseen)
    };

    struct Outgoing {
        BMessenger target;
        std::shared_ptr<BMessage> message;
    };

    NodeWatcher();
    ~NodeWatcher();

    status_t StartLocked();
    void Wake();
    void Run();
    bigtime_t NextDueLocked() const;

    // Watch table upkeep (fLock held).
    status_t ResolvePathLocked(const node_ref& ref, std::string* path);
    status_t AddNodeLocked(const node_ref& ref, const std::string& path, Node** node);
    status_t HoldParentLocked(Node& node);
    void DropParentLocked(Node& node);
    void ReleaseIfUnusedLocked(const node_ref& ref);
    void ForgetNodeLocked(const node_ref& ref);
    // The node is gone: its name watchers are told (unless they were) and it
    // is forgotten.
    void NodeGoneLocked(const node_ref& ref);
    // False (and the node is gone) when the kernel watches the node now found
    // at its number under another descriptor: the number was handed on.
    bool LiveLocked(const Node& node);
    void RemoveTargetLocked(const BMessenger* target, const BHandler* handler);
    void WalkLocked(Node& node);
    bool StatNodeLocked(Node& node, struct stat* st);
    void MovePathsLocked(const std::string& oldPath, const std::string& newPath);
    Node* FindLocked(const node_ref& ref);
    Node* FindByWdLocked(int wd);

    // Event handling (fLock held), into fOutgoing.
    // Handles what the kernel queued; false when there was nothing.
    bool DrainLocked(bigtime_t now);
    void HandleEventLocked(int wd, uint32 mask, uint32 cookie, const std::string& name,
                           bigtime_t now);
    void EntryAppearedLocked(Node& folder, const std::string& name);
    void EntryGoneLocked(const node_ref& folder, const std::string& name, node_t node);
    void MovePairedLocked(const PendingMove& from, Node& to, const std::string& name);
    void AttribLocked(Node& node, bigtime_t now);
    void ModifiedLocked(Node& node, bool closed, bigtime_t now);
    void FlushDueLocked(bigtime_t now, bool all);
    void SendStatLocked(Node& node, bigtime_t now);
    void SendAttrLocked(Node& node);
    void OverflowLocked();
    // The B_WATCH_OVERFLOWED for target (its watched nodes), NULL when none.
    std::shared_ptr<BMessage> OverflowMessageLocked(const BMessenger& target);
    void MountsChangedLocked();

    void Post(const std::set<BMessenger>& targets, std::shared_ptr<BMessage> message);
    std::set<BMessenger> TargetsWithLocked(const Node& node, uint32 flag) const;
    void SendOutgoing(std::vector<Outgoing>& outgoing);

    std::mutex fLock;
    std::condition_variable fSyncDoneCondition;
    std::condition_variable fReaderReleased;
    bool fReaderHeld = false; // a test hook
    int fInotify = -1;        // owned
    int fWake = -1;           // eventfd, owned
    std::thread fThread;
    bool fQuit = false;
    bool fOverflowRequested = false;
    uint64 fSyncRequested = 0;
    uint64 fSyncDone = 0;

    std::map<node_ref, Node> fNodes;
    std::unordered_map<int, node_ref> fByWd;
    std::vector<PendingMove> fPendingMoves;

    std::map<BMessenger, const BHandler*> fMountTargets;
    MountWatcher fMountWatcher;

    std::set<BMessenger> fCongested; // owed a B_WATCH_OVERFLOWED
    std::vector<Outgoing> fOutgoing;
};

} // namespace BPrivate

/*
 * Turns inotify events and mount table changes into B_NODE_MONITOR messages for the messengers
 * that watch a node. Watch fills fNodes, keyed by node_ref, and fByWd leads from a kernel
 * descriptor back to that key. A single reader thread polls, updates these tables under fLock,
 * gathers messages in fOutgoing and sends them after releasing the lock. Methods whose names end
 * in Locked expect the caller to hold fLock. Some of them can erase nodes, so a Node pointer has
 * to be looked up again after such a call.
 */
#include "NodeWatcher.h"

#include <AppDefs.h>
#include <Errors.h>
#include <Message.h>
#include <NodeMonitor.h>
#include <OS.h>

#include "NodePathTable.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace BPrivate {

namespace {

// Fixed kernel masks: a folder's entries and its own changes, or a node's
// writes and attribute changes. Targets' flags only filter in user space.
constexpr uint32 kFolderMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                               IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;
constexpr uint32 kNodeMask = IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

// How long an IN_MOVED_FROM waits for its IN_MOVED_TO before it counts as a
// removal (the kernel queues both inside one rename, so this is short).
constexpr bigtime_t kMoveWait = 10000;
// At most one B_STAT_CHANGED per node and interval while it is written to.
constexpr bigtime_t kStatInterval = 250000;
// An attribute change from the kernel waits this long for the name that our
// own write reports, so the two make one message.
constexpr bigtime_t kAttrWait = 30000;
// After our own attribute write, an IN_ATTRIB that changes nothing is its echo.
constexpr bigtime_t kOwnAttrWindow = 1000000;
// A target whose queue stays full this long loses the batch (and is told so).
constexpr bigtime_t kSendTimeout = 250000;
// Caps the reader's wait while a target is congested, so its overflow notice is tried again even
// if no further event arrives.
constexpr bigtime_t kCongestedRetry = 100000;
// Reads of the inotify queue per round, so one busy folder cannot hold the
// tables locked for ever.
constexpr int kReadsPerRound = 64;

// Shared, because one message is queued for several targets.
std::shared_ptr<BMessage> make_message(int32 opcode) {
    auto message = std::make_shared<BMessage>(B_NODE_MONITOR);
    message->AddInt32("opcode", opcode);
    return message;
}

// The root already ends in a slash; without this case its entries would become "//name" and no
// longer match stored paths.
std::string join(const std::string& folder, const std::string& name) {
    if (folder == "/")
        return "/" + name;
    return folder + "/" + name;
}

// Node numbers repeat from one file system to the next, so the device has to match as well.
bool same_node(const struct stat& st, const node_ref& ref) {
    return static_cast<node_t>(st.st_ino) == ref.node && device_for_st_dev(st.st_dev) == ref.device;
}

// Tells whether the path leads to this very node now; a link is compared itself, not its target.
// When the answer is false, *st may hold another node's data or nothing.
bool path_names(const std::string& path, const node_ref& ref, struct stat* st) {
    struct stat local;
    struct stat* target = st != nullptr ? st : &local;
    return !path.empty() && lstat(path.c_str(), target) == 0 && same_node(*target, ref);
}

bool same_time(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether what stat shows a user changed (everything but the change time).
bool stat_differs(const struct stat& a, const struct stat& b) {
    // The change time is left out on purpose: an attribute write moves it alone, and AttribLocked
    // tells the two kinds of change apart by that.
    return a.st_mode != b.st_mode || a.st_uid != b.st_uid || a.st_gid != b.st_gid ||
           a.st_size != b.st_size || a.st_nlink != b.st_nlink || !same_time(a.st_mtim, b.st_mtim) ||
           !same_time(a.st_atim, b.st_atim);
}

status_t status_for_watch_errno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EEXIST:
        // Answer to IN_MASK_CREATE when another entry of ours already watches the inode.
        return B_ENTRY_NOT_FOUND;
    case ENOSPC:
        return B_NO_MORE_FDS; // the per-user limit of inotify watches
    default:
        return status_from_errno(error);
    }
}

} // namespace

NodeWatcher& NodeWatcher::Default() {
    static NodeWatcher watcher;
    return watcher;
}

NodeWatcher::NodeWatcher() {
    // The reader thread uses these process-wide tables until the destructor
    // joins it; made first, they are destroyed after this object at exit.
    uint64 stDev;
    (void)st_dev_for_device(0, &stDev);
    std::string path;
    (void)folder_path(node_ref(0, -1), &path);
    NodePathTable::Default();
    MountTable::Default();
    (void)MountTable::IsUserVisible("ext4", "/mnt", "");
}

// The reader may be waiting on the condition while held, or in poll, so both are woken after fQuit
// is set. The descriptors are closed only after the join, since the thread still uses them until
// then.
NodeWatcher::~NodeWatcher() {
    {
        std::lock_guard<std::mutex> lock(fLock);
        fQuit = true;
    }
    fReaderReleased.notify_all();
    if (fWake >= 0) {
        uint64 one = 1;
        (void)!write(fWake, &one, sizeof(one));
    }
    if (fThread.joinable())
        fThread.join();
    if (fInotify >= 0)
        close(fInotify);
    if (fWake >= 0)
        close(fWake);
}

// Does nothing once the thread exists. A descriptor opened before a later step failed is kept, and
// the next call goes on from there.
status_t NodeWatcher::StartLocked() {
    if (fThread.joinable())
        return B_OK;
    if (fInotify < 0) {
        fInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fInotify < 0)
            return errno == ENOSYS ? B_NOT_SUPPORTED : status_from_errno(errno);
    }
    if (fWake < 0) {
        fWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (fWake < 0)
            return status_from_errno(errno);
    }
    try {
        // The new thread stops at fLock in Run until the caller lets go of it, so it sees the
        // tables in a finished state.
        fThread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return B_NO_MORE_THREADS;
    }
    return B_OK;
}

// Makes poll return in the reader. The result of the write can be ignored: it would block only
// with the counter at its maximum, and then the descriptor is readable anyway.
void NodeWatcher::Wake() {
    if (fWake >= 0) {
        uint64 one = 1;
        (void)!write(fWake, &one, sizeof(one));
    }
}

// #pragma mark - The public calls

status_t NodeWatcher::Watch(const node_ref* ref, uint32 flags, const BMessenger& target,
                            const BHandler* handler) {
    if (!target.IsValid())
        return B_BAD_VALUE;
    std::lock_guard<std::mutex> lock(fLock);

    // Without a node only mount watching can be meant, either ended or begun.
    if (ref == nullptr) {
        if (flags == B_STOP_WATCHING) {
            fMountTargets.erase(target);
            return B_OK;
        }
        if ((flags & B_WATCH_MOUNT) == 0)
            return B_BAD_VALUE;
    } else if (ref->device < 0 || ref->node < 0) {
        return B_BAD_VALUE;
    }

    status_t status = StartLocked();
    if (status != B_OK)
        return status;

    // Mount targets are kept apart from node targets; a call may carry both kinds of flag, and the
    // node part goes on below.
    if ((flags & B_WATCH_MOUNT) != 0) {
        if (!fMountWatcher.IsStarted() && !fMountWatcher.Start())
            return B_NOT_SUPPORTED;
        fMountTargets[target] = handler;
        Wake(); // the reader polls the mount table from now on
    }
    if (ref == nullptr)
        return B_OK;

    if (flags != B_STOP_WATCHING) {
        // A folder removed before this call may have handed its number on to
        // the node asked for: its end, already queued by the kernel, is read
        // first, so that the new node is not taken for the old one.
        if (DrainLocked(system_time()))
            Wake(); // the reader sends what that gave
    }

    Node* node = FindLocked(*ref);
    // A false answer from LiveLocked means that it has erased the entry, so the pointer must not
    // be used and the node is added anew.
    if (node != nullptr && flags != B_STOP_WATCHING && !LiveLocked(*node)) {
        node = nullptr;
        Wake(); // the old node's name watchers were told its end
    }
    if (flags == B_STOP_WATCHING) {
        if (node == nullptr)
            return B_OK;
        auto found = node->targets.find(target);
        if (found != node->targets.end()) {
            // Stopping takes the target off the node with all its flags. The parent folder is let
            // go when no name watcher is left, and the node itself when nothing needs it any more.
            node->targets.erase(found);
            if (TargetsWithLocked(*node, B_WATCH_NAME).empty())
                DropParentLocked(*node);
        }
        ReleaseIfUnusedLocked(*ref);
        return B_OK;
    }

    // Drops bits that do not concern nodes. If nothing remains, as after a pure mount request, no
    // kernel watch is made.
    uint32 nodeFlags = flags & B_WATCH_ALL;
    if (nodeFlags == 0)
        return B_OK;

    if (node == nullptr) {
        std::string path;
        status = ResolvePathLocked(*ref, &path);
        if (status != B_OK)
            return status;
        status = AddNodeLocked(*ref, path, &node);
        if (status != B_OK)
            return status;
    }

    TargetWatch& watch = node->targets[target];
    // Flags add up over calls: B_WATCH_STAT followed by B_WATCH_ATTR leaves both set. A null
    // handler does not erase one given earlier.
    watch.flags |= nodeFlags;
    if (handler != nullptr)
        watch.handler = handler;
    if ((nodeFlags & B_WATCH_NAME) != 0 && !node->holdsParent) {
        // Without the parent folder's watch (the root, an unreadable parent)
        // the node still reports its own removal.
        node->removalSent = false;
        struct stat st;
        // StatNodeLocked also corrects node->path, from which HoldParentLocked takes the parent
        // and the name.
        if (StatNodeLocked(*node, &st)) // the parent of where it is now
            (void)HoldParentLocked(*node);
    }
    return B_OK;
}

// Removes entries that match the messenger or the handler; either one is enough.
status_t NodeWatcher::StopWatching(const BMessenger* target, const BHandler* handler) {
    std::lock_guard<std::mutex> lock(fLock);
    RemoveTargetLocked(target, handler);
    return B_OK;
}

// Reports an attribute write made by our own code, with the name that inotify cannot give. Names
// are collected without duplicates and sent together by SendAttrLocked.
void NodeWatcher::AttributeChanged(const node_ref& ref, const char* name) {
    std::lock_guard<std::mutex> lock(fLock);
    Node* node = FindLocked(ref);
    if (node == nullptr || TargetsWithLocked(*node, B_WATCH_ATTR).empty())
        return;
    bigtime_t now = system_time();
    if (name != nullptr && name[0] != '\0' &&
        std::find(node->attrNames.begin(), node->attrNames.end(), name) == node->attrNames.end())
        node->attrNames.push_back(name);
    // The deadline is set by the first change and not moved by later ones, so a steady stream of
    // writes cannot put the message off for ever.
    if (!node->attrPending) {
        node->attrPending = true;
        node->attrDue = now + kAttrWait;
    }
    node->lastOwnAttr = now;
    Wake();
}

// Only sets a request; the reader does the work in its next round, as for an overflow reported by
// the kernel.
void NodeWatcher::InjectOverflow() {
    std::lock_guard<std::mutex> lock(fLock);
    if (!fThread.joinable())
        return;
    fOverflowRequested = true;
    Wake();
}

// Waits until a full round that began after this call has sent its messages. With fSyncRequested
// at 4 the ticket is 5; the reader notes 5 before it drains the queue and stores it in fSyncDone
// after sending. Such a round also flushes what is pending before its time.
status_t NodeWatcher::Sync(bigtime_t timeout) {
    std::unique_lock<std::mutex> lock(fLock);
    if (!fThread.joinable())
        return B_OK;
    uint64 ticket = ++fSyncRequested;
    Wake();
    auto ready = [&] { return fSyncDone >= ticket || fQuit; };
    if (timeout == B_INFINITE_TIMEOUT) {
        fSyncDoneCondition.wait(lock, ready);
        return B_OK;
    }
    return fSyncDoneCondition.wait_for(
               lock, std::chrono::microseconds(std::max<bigtime_t>(timeout, 0)), ready)
               ? B_OK
               : B_TIMED_OUT;
}

// Includes parent folders that are watched only for the sake of a child's name.
int32 NodeWatcher::KernelWatchCount() {
    std::lock_guard<std::mutex> lock(fLock);
    return static_cast<int32>(fByWd.size());
}

// Holds the reader between rounds. If it is in poll just now, it sees the flag after waking and
// returns to the wait without touching the queue.
void NodeWatcher::HoldReader(bool hold) {
    {
        std::lock_guard<std::mutex> lock(fLock);
        fReaderHeld = hold;
    }
    fReaderReleased.notify_all();
}

// #pragma mark - The watch table

NodeWatcher::Node* NodeWatcher::FindLocked(const node_ref& ref) {
    auto found = fNodes.find(ref);
    return found == fNodes.end() ? nullptr : &found->second;
}

NodeWatcher::Node* NodeWatcher::FindByWdLocked(int wd) {
    auto found = fByWd.find(wd);
    return found == fByWd.end() ? nullptr : FindLocked(found->second);
}

// Asks the known folder paths, then the path table, then the listings of watched folders. The
// table's answer is passed on without a check here, so AddNodeLocked and StatNodeLocked compare
// the path with the node again.
status_t NodeWatcher::ResolvePathLocked(const node_ref& ref, std::string* path) {
    std::string known;
    if (folder_path(ref, &known) && path_names(known, ref, nullptr)) {
        *path = known;
        return B_OK;
    }
    if (NodePathTable::Default().Find(ref, &known)) {
        *path = known;
        return B_OK;
    }
    // A file not asked about lately may still be listed by a watched folder.
    for (auto& [folderRef, folder] : fNodes) {
        // Listings hold bare node numbers, which mean something only on the folder's own device.
        if (!folder.isDirectory || folderRef.device != ref.device)
            continue;
        for (const auto& [name, node] : folder.entries) {
            if (node != ref.node)
                continue;
            std::string candidate = join(folder.path, name);
            if (path_names(candidate, ref, nullptr)) {
                *path = candidate;
                return B_OK;
            }
        }
    }
    return B_ENTRY_NOT_FOUND;
}

// Checks the path, sets the kernel watch, checks the path once more and only then fills the
// tables, so a failure leaves no entry behind.
status_t NodeWatcher::AddNodeLocked(const node_ref& ref, const std::string& path, Node** result) {
    struct stat st;
    if (!path_names(path, ref, &st))
        return B_ENTRY_NOT_FOUND;
    const bool isDirectory = S_ISDIR(st.st_mode);
    // IN_DONT_FOLLOW puts the watch on a symbolic link itself, matching the lstat in path_names.
    const uint32 mask = (isDirectory ? kFolderMask : kNodeMask) | IN_DONT_FOLLOW;

    // IN_MASK_CREATE refuses an inode that another (stale) entry of ours
    // already watches, which would otherwise share and reset its watch.
    bool exclusive = true;
    int wd = inotify_add_watch(fInotify, path.c_str(), mask | IN_MASK_CREATE);
    if (wd < 0 && errno == EINVAL) {
        exclusive = false; // a kernel before 4.18
        wd = inotify_add_watch(fInotify, path.c_str(), mask);
    }
    if (wd < 0)
        return status_for_watch_errno(errno);
    // Can happen without IN_MASK_CREATE: the kernel returned the descriptor of another entry. That
    // entry still uses it, so it is not removed here.
    if (fByWd.count(wd) != 0)
        return B_ENTRY_NOT_FOUND;
    // The path may have changed hands between the stat and the watch.
    if (!path_names(path, ref, &st)) {
        if (exclusive)
            inotify_rm_watch(fInotify, wd);
        return B_ENTRY_NOT_FOUND;
    }

    Node& node = fNodes[ref];
    node.ref = ref;
    node.path = path;
    node.isDirectory = isDirectory;
    node.wd = wd;
    node.cache = st;
    node.cacheValid = true;
    fByWd[wd] = ref;
    if (isDirectory) {
        remember_folder_path(ref, path);
        // The listing comes after the watch: an entry created in between is in the listing, in an
        // event or in both, but not lost.
        WalkLocked(node);
    }
    *result = &node;
    return B_OK;
}

// Replaces the listing of a folder with what is on disk, without posting messages.
// EntryAppearedLocked and the removal events later compare names with this listing.
void NodeWatcher::WalkLocked(Node& node) {
    // The path may name another folder now (this one moved out of sight and
    // a new one took its place): then the table stays as the events left it.
    struct stat st;
    if (!StatNodeLocked(node, &st))
        return;
    int fd = open(node.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The path could have changed hands between the check above and the open, so the opened
    // descriptor itself is compared.
    if (fstat(fd, &st) != 0 || !same_node(st, node.ref)) {
        close(fd);
        return;
    }
    node.entries.clear();
    node.unseen.clear();
    DIR* dir = fdopendir(fd);
    // On failure the descriptor still belongs to us; after success closedir closes it along with
    // the stream.
    if (dir == nullptr) {
        close(fd);
        return;
    }
    // readdir's d_ino is the node number on the usual file systems, which
    // spares a stat per entry; overlay file systems may differ, so check once.
    bool trustInodes = false;
    // Names are collected first because "." need not come first, and only it tells whether the
    // numbers can be used. If it does not appear, each entry is looked up.
    std::vector<std::pair<std::string, ino_t>> names;
    while (struct dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0) {
            trustInodes = static_cast<node_t>(entry->d_ino) == node.ref.node;
            continue;
        }
        if (strcmp(entry->d_name, "..") == 0)
            continue;
        names.emplace_back(entry->d_name, entry->d_ino);
    }
    for (auto& [name, inode] : names) {
        node_t number = static_cast<node_t>(inode);
        if (!trustInodes) {
            // Fails for an entry deleted since it was read, which is then left out.
            if (fstatat(dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            number = static_cast<node_t>(st.st_ino);
        }
        node.entries.emplace(std::move(name), number);
    }
    closedir(dir);
}

// Fills *st for the node and repairs node.path if the node is found elsewhere. After false the
// path is as before, and *st must not be used.
bool NodeWatcher::StatNodeLocked(Node& node, struct stat* st) {
    if (path_names(node.path, node.ref, st))
        return true;
    std::string path;
    if (ResolvePathLocked(node.ref, &path) != B_OK || !path_names(path, node.ref, st))
        return false;
    node.path = path;
    return true;
}

// Watches the folder that contains the node, since renames and removals of a name are reported
// there. From "/a/b.txt" it takes parent "/a" and name "b.txt"; from "/a" it takes the root.
// Failure is not fatal: NodeGoneLocked can still report the end of the node.
status_t NodeWatcher::HoldParentLocked(Node& node) {
    if (node.path.empty() || node.path == "/")
        return B_ENTRY_NOT_FOUND;
    size_t slash = node.path.rfind('/');
    if (slash == std::string::npos)
        return B_ENTRY_NOT_FOUND;
    std::string parentPath = slash == 0 ? std::string("/") : node.path.substr(0, slash);
    struct stat st;
    if (lstat(parentPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return B_ENTRY_NOT_FOUND;
    node_ref parentRef(device_for_st_dev(st.st_dev), static_cast<node_t>(st.st_ino));
    // A name watch of a mount root would watch the covering file system's folder.
    if (parentRef.device != node.ref.device)
        return B_ENTRY_NOT_FOUND;
    Node* parent = FindLocked(parentRef);
    if (parent == nullptr) {
        status_t status = AddNodeLocked(parentRef, parentPath, &parent);
        if (status != B_OK)
            return status;
    }
    // This count keeps the parent in the table even when no target watches it. Each increment is
    // paired with holdsParent in the child, and DropParentLocked takes it back once.
    parent->nameChildren++;
    node.holdsParent = true;
    node.parent = parentRef;
    node.name = node.path.substr(slash + 1);
    return B_OK;
}

void NodeWatcher::DropParentLocked(Node& node) {
    if (!node.holdsParent)
        return;
    // Cleared before the release, so a second call does nothing. The release may go further up, as
    // the parent can hold a parent of its own.
    node.holdsParent = false;
    node_ref parentRef = node.parent;
    if (Node* parent = FindLocked(parentRef)) {
        parent->nameChildren--;
        ReleaseIfUnusedLocked(parentRef);
    }
}

// A node stays as long as a target watches it or a child counts on it for its name; otherwise the
// kernel watch and both table entries go together.
void NodeWatcher::ReleaseIfUnusedLocked(const node_ref& ref) {
    Node* node = FindLocked(ref);
    if (node == nullptr || !node->targets.empty() || node->nameChildren > 0)
        return;
    DropParentLocked(*node);
    // DropParentLocked releases other nodes only; this one is still there.
    node = FindLocked(ref);
    if (node == nullptr)
        return;
    // Events still queued for this descriptor, the final IN_IGNORED among them, find nothing in
    // fByWd afterwards and are dropped.
    inotify_rm_watch(fInotify, node->wd);
    fByWd.erase(node->wd);
    fNodes.erase(ref);
}

// For a node that has ended, so no inotify_rm_watch is needed, in contrast to
// ReleaseIfUnusedLocked.
void NodeWatcher::ForgetNodeLocked(const node_ref& ref) {
    Node* node = FindLocked(ref);
    if (node == nullptr)
        return;
    fByWd.erase(node->wd);
    // Children must forget this parent. Their holdsParent would otherwise count down nameChildren
    // of a later node that received the same number.
    for (auto& [otherRef, other] : fNodes) {
        if (other.holdsParent && other.parent == ref)
            other.holdsParent = false;
    }
    DropParentLocked(*node);
    fNodes.erase(ref);
}

void NodeWatcher::NodeGoneLocked(const node_ref& ref) {
    Node* node = FindLocked(ref);
    if (node == nullptr)
        return;
    // Name watchers that the parent folder did not tell yet learn it now.
    if (!node->removalSent) {
        std::set<BMessenger> targets = TargetsWithLocked(*node, B_WATCH_NAME);
        if (!targets.empty()) {
            auto message = make_message(B_ENTRY_REMOVED);
            message->AddInt32("device", ref.device);
            // Without a held parent the directory is unknown and reported as -1.
            message->AddInt64("directory", node->holdsParent ? node->parent.node : -1);
            message->AddInt64("node", ref.node);
            message->AddString("name", node->name.c_str());
            Post(targets, message);
        }
    }
    ForgetNodeLocked(ref);
}

// Checks that the table entry and the node on disk are still the same one. After false the entry
// has been erased, and its name watchers have been sent the removal unless they had it already.
bool NodeWatcher::LiveLocked(const Node& node) {
    std::string path;
    if (ResolvePathLocked(node.ref, &path) != B_OK)
        return true; // nowhere to be seen: nothing tells it from a new node
    // Without IN_MASK_CREATE the kernel answers the descriptor it already
    // has for that node (the mask, the same, stays); another descriptor
    // means the path names a new node that took over the number, and the
    // end of the old one was lost in a queue overflow.
    const uint32 mask = (node.isDirectory ? kFolderMask : kNodeMask) | IN_DONT_FOLLOW;
    int wd = inotify_add_watch(fInotify, path.c_str(), mask);
    // With 5 stored, an answer of 5 is the same node, while 9 means a new one if no entry has 9.
    // An error proves nothing and counts as live.
    if (wd < 0 || wd == node.wd || fByWd.count(wd) != 0)
        return true;
    // Takes back the watch that the probe itself has just created.
    inotify_rm_watch(fInotify, wd);
    const node_ref ref = node.ref; // node goes with it
    NodeGoneLocked(ref);
    return false;
}

void NodeWatcher::RemoveTargetLocked(const BMessenger* target, const BHandler* handler) {
    auto matches = [&](const BMessenger& messenger, const BHandler* identity) {
        return (target != nullptr && messenger == *target) ||
               (handler != nullptr && identity == handler);
    };
    // Releasing a node can erase it and its parent from fNodes, which must not happen during the
    // loop over the map. The nodes are noted here and released afterwards.
    std::vector<node_ref> touched;
    for (auto& [ref, node] : fNodes) {
        bool changed = false;
        for (auto it = node.targets.begin(); it != node.targets.end();) {
            if (matches(it->first, it->second.handler)) {
                it = node.targets.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        if (changed)
            touched.push_back(ref);
    }
    for (const node_ref& ref : touched) {
        // An earlier release in this loop may have taken this node along, so it is looked up
        // again.
        Node* node = FindLocked(ref);
        if (node == nullptr)
            continue;
        if (TargetsWithLocked(*node, B_WATCH_NAME).empty())
            DropParentLocked(*node);
        ReleaseIfUnusedLocked(ref);
    }
    for (auto it = fMountTargets.begin(); it != fMountTargets.end();) {
        if (matches(it->first, it->second))
            it = fMountTargets.erase(it);
        else
            ++it;
    }
    if (target != nullptr)
        fCongested.erase(*target);
}

// Renames the node at oldPath and whatever lies below it. Moving "/a/b" to "/x" turns "/a/b/c"
// into "/x/c"; the slash in the prefix leaves "/a/bc" alone.
void NodeWatcher::MovePathsLocked(const std::string& oldPath, const std::string& newPath) {
    const std::string prefix = oldPath + "/";
    for (auto& [ref, node] : fNodes) {
        if (node.path == oldPath) {
            node.path = newPath;
        } else if (node.path.compare(0, prefix.size(), prefix) == 0) {
            node.path = newPath + node.path.substr(oldPath.size());
        } else {
            continue;
        }
        if (node.isDirectory)
            remember_folder_path(ref, node.path);
    }
}

// Returns a set, so a caller can merge several groups and a messenger found in two of them gets
// one message.
std::set<BMessenger> NodeWatcher::TargetsWithLocked(const Node& node, uint32 flag) const {
    std::set<BMessenger> targets;
    for (const auto& [target, watch] : node.targets) {
        if ((watch.flags & flag) != 0)
            targets.insert(target);
    }
    return targets;
}

// Only queues. Sending can block for up to kSendTimeout per target, which must not happen under
// fLock; Run sends after the round.
void NodeWatcher::Post(const std::set<BMessenger>& targets, std::shared_ptr<BMessage> message) {
    for (const BMessenger& target : targets)
        fOutgoing.push_back({target, message});
}

// #pragma mark - The reader

void NodeWatcher::Run() {
    // One round waits without the lock, then handles what has happened under it, sends without it,
    // and finally reports the round as done to Sync.
    for (;;) {
        struct pollfd fds[3] = {};
        int timeout = -1;
        {
            std::unique_lock<std::mutex> lock(fLock);
            fReaderReleased.wait(lock, [this] { return !fReaderHeld || fQuit; });
            if (fQuit)
                break;
            bigtime_t due = NextDueLocked();
            if (due != B_INFINITE_TIMEOUT) {
                bigtime_t wait = std::max<bigtime_t>(due - system_time(), 0);
                // Microseconds are rounded up to poll's milliseconds: 1 becomes 1 and 30000
                // becomes 30. Rounding down would give 0 shortly before the deadline and make the
                // loop spin. The wait is at most a minute.
                timeout = static_cast<int>(std::min<bigtime_t>((wait + 999) / 1000, 60000));
            }
            fds[0] = {fWake, POLLIN, 0};
            fds[1] = {fInotify, POLLIN, 0};
            // poll skips a negative descriptor, so the slot may stay in place while no mount table
            // is open.
            fds[2] = {fMountWatcher.Descriptor(), POLLPRI, 0};
        }
        if (poll(fds, 3, timeout) < 0 && errno != EINTR)
            break;

        std::vector<Outgoing> outgoing;
        uint64 ticket;
        {
            std::lock_guard<std::mutex> lock(fLock);
            if (fQuit)
                break;
            if (fReaderHeld)
                continue;
            uint64 count;
            // A read returns the whole counter and sets it to zero, and the next one fails at once
            // because the descriptor does not block.
            while (read(fWake, &count, sizeof(count)) == sizeof(count)) {
            }
            // Taken before the queue is read: a Sync that comes in later gets a higher ticket and
            // waits for the next round.
            ticket = fSyncRequested;
            const bigtime_t now = system_time();
            if (fOverflowRequested) {
                fOverflowRequested = false;
                OverflowLocked();
            }
            // Draining precedes the flush, so an IN_MOVED_TO that is already queued can still meet
            // its first half before that expires.
            DrainLocked(now);
            if ((fds[2].revents & (POLLPRI | POLLERR)) != 0)
                MountsChangedLocked();
            // A waiting Sync makes this flush everything pending, due or not.
            FlushDueLocked(now, ticket > fSyncDone);
            if (!fCongested.empty()) {
                std::set<BMessenger> congested;
                // The set is emptied before the attempt; SendOutgoing puts a target back if its
                // queue is still full.
                congested.swap(fCongested);
                for (const BMessenger& target : congested) {
                    if (auto message = OverflowMessageLocked(target))
                        fOutgoing.push_back({target, message});
                }
            }
            outgoing.swap(fOutgoing);
        }
        SendOutgoing(outgoing);
        {
            std::lock_guard<std::mutex> lock(fLock);
            // Done only after sending, so Sync does not return before the messages of its round
            // have gone out.
            fSyncDone = std::max(fSyncDone, ticket);
        }
        fSyncDoneCondition.notify_all();
    }
    fSyncDoneCondition.notify_all();
}

// Finds the earliest deadline among the pending moves, stat messages, attribute messages and the
// congestion retry; with none of them the reader sleeps until a descriptor wakes it.
bigtime_t NodeWatcher::NextDueLocked() const {
    bigtime_t due = B_INFINITE_TIMEOUT;
    for (const PendingMove& move : fPendingMoves)
        due = std::min(due, move.due);
    for (const auto& [ref, node] : fNodes) {
        if (node.statPending)
            due = std::min(due, node.statDue);
        if (node.attrPending)
            due = std::min(due, node.attrDue);
    }
    if (!fCongested.empty())
        due = std::min(due, system_time() + kCongestedRetry);
    return due;
}

// Handles what the kernel has queued and returns whether anything was read. At most 64 reads of 16
// KiB, 1 MiB, are made; what remains keeps the descriptor readable, so the next poll returns at
// once.
bool NodeWatcher::DrainLocked(bigtime_t now) {
    alignas(struct inotify_event) char buffer[16 * 1024];
    bool readAny = false;
    for (int round = 0; round < kReadsPerRound; round++) {
        ssize_t length = read(fInotify, buffer, sizeof(buffer));
        // The descriptor does not block, so an empty queue ends the loop here.
        if (length <= 0)
            return readAny;
        readAny = true;
        const char* cursor = buffer;
        const char* end = buffer + length;
        while (end - cursor >= static_cast<ptrdiff_t>(sizeof(struct inotify_event))) {
            struct inotify_event event;
            memcpy(&event, cursor, sizeof(event));
            const char* nameStart = cursor + sizeof(event);
            if (event.len > static_cast<size_t>(end - nameStart))
                return true;
            std::string name;
            // event.len includes NUL padding, so the name ends at the first NUL: "a.txt" may come
            // with a length of 16.
            if (event.len > 0)
                name.assign(nameStart, strnlen(nameStart, event.len));
            HandleEventLocked(event.wd, event.mask, event.cookie, name, now);
            cursor = nameStart + event.len;
        }
    }
    return true;
}

void NodeWatcher::HandleEventLocked(int wd, uint32 mask, uint32 cookie, const std::string& name,
                                    bigtime_t now) {
    // Must come before the lookup, as this event carries descriptor -1 and belongs to no node.
    if ((mask & IN_Q_OVERFLOW) != 0) {
        OverflowLocked();
        return;
    }
    Node* node = FindByWdLocked(wd);
    if (node == nullptr)
        return; // a watch we removed, its last events still queued
    // A copy, because the calls below may erase the node and its own ref with it.
    const node_ref ref = node->ref;

    // The kernel's last word on a watch. If we had removed it ourselves, the lookup above would
    // have failed already.
    if ((mask & IN_IGNORED) != 0) {
        NodeGoneLocked(ref);
        return;
    }
    if ((mask & IN_UNMOUNT) != 0) {
        // Not a removal: mount watchers hear of the unmount.
        node->removalSent = true;
        return;
    }
    if ((mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0)
        return; // IN_IGNORED follows, or the folder events told the move

    if (!name.empty()) {
        if (!node->isDirectory)
            return;
        if ((mask & IN_CREATE) != 0) {
            EntryAppearedLocked(*node, name);
        } else if ((mask & IN_DELETE) != 0) {
            auto found = node->entries.find(name);
            if (found == node->entries.end()) {
                node->unseen.erase(name);
                return; // we never reported it
            }
            node_t entry = found->second;
            node->entries.erase(found);
            EntryGoneLocked(ref, name, entry);
        } else if ((mask & IN_MOVED_FROM) != 0) {
            // The listing may not know the name; -1 then stands for an unknown node number, which
            // MovePairedLocked tries to find at the new place.
            node_t entry = -1;
            bool unseen = false;
            auto found = node->entries.find(name);
            if (found != node->entries.end()) {
                entry = found->second;
                node->entries.erase(found);
            } else {
                unseen = node->unseen.erase(name) != 0;
            }
            // The first half of a rename is parked with its cookie. Either IN_MOVED_TO with the
            // same cookie picks it up, or FlushDueLocked turns it into a removal after kMoveWait.
            fPendingMoves.push_back({cookie, ref, name, entry, now + kMoveWait, unseen});
        } else if ((mask & IN_MOVED_TO) != 0) {
            auto from =
                std::find_if(fPendingMoves.begin(), fPendingMoves.end(),
                             [&](const PendingMove& move) { return move.cookie == cookie; });
            // No first half means that the entry came from a folder that is not watched, or that
            // the wait ran out, so it is a new entry here.
            if (from == fPendingMoves.end()) {
                EntryAppearedLocked(*node, name);
            } else {
                PendingMove move = *from;
                fPendingMoves.erase(from);
                if (move.unseen)
                    EntryAppearedLocked(*node, name); // its first notice, under this name
                else
                    MovePairedLocked(move, *node, name);
            }
        }
        // A child's own IN_ATTRIB and IN_MODIFY reach its own watch if any.
        return;
    }

    if ((mask & IN_ATTRIB) != 0)
        AttribLocked(*node, now);
    if ((mask & IN_MODIFY) != 0)
        ModifiedLocked(*node, false, now);
    if ((mask & IN_CLOSE_WRITE) != 0)
        ModifiedLocked(*node, true, now);
}

// Records a new name and tells the folder's watchers. If the folder cannot be found by path, the
// entry is still announced, with node number -1.
void NodeWatcher::EntryAppearedLocked(Node& folder, const std::string& name) {
    node_t entry = -1;
    struct stat st;
    if (StatNodeLocked(folder, &st)) {
        if (lstat(join(folder.path, name).c_str(), &st) != 0) {
            // Gone again, or renamed: what the kernel queued after this says
            // which. A name already listed (by the walk) ends by its own event.
            if (folder.entries.count(name) == 0)
                folder.unseen.insert(name);
            return;
        }
        entry = static_cast<node_t>(st.st_ino);
    }
    folder.unseen.erase(name);
    const node_ref folderRef = folder.ref;
    auto existing = folder.entries.find(name);
    if (existing != folder.entries.end()) {
        node_t replaced = existing->second;
        folder.entries.erase(existing);
        // If "a" was listed as node 10 and is now 12, the removal of 10 is told before the
        // creation of 12. With the same number only the creation is told.
        if (replaced != entry)
            EntryGoneLocked(folderRef, name, replaced);
    }
    // EntryGoneLocked can release this folder when a child's name was its last use, so the
    // reference from above is not used any further.
    Node* watched = FindLocked(folderRef);
    if (watched == nullptr)
        return;
    watched->entries[name] = entry;
    std::set<BMessenger> targets = TargetsWithLocked(*watched, B_WATCH_DIRECTORY);
    if (targets.empty())
        return;
    auto message = make_message(B_ENTRY_CREATED);
    message->AddInt32("device", folderRef.device);
    message->AddInt64("directory", folderRef.node);
    message->AddInt64("node", entry);
    message->AddString("name", name.c_str());
    Post(targets, message);
}

// Tells the folder's watchers and the name watchers of the removed node in one message, then lets
// the child go of the folder.
void NodeWatcher::EntryGoneLocked(const node_ref& folderRef, const std::string& name,
                                  node_t entry) {
    std::set<BMessenger> targets;
    if (Node* folder = FindLocked(folderRef))
        targets = TargetsWithLocked(*folder, B_WATCH_DIRECTORY);
    const node_ref childRef(folderRef.device, entry);
    Node* child = entry >= 0 ? FindLocked(childRef) : nullptr;
    // The number alone is not enough: a hard link has the same one, and a node watched under
    // another name has not lost that name.
    const bool named =
        child != nullptr && child->holdsParent && child->parent == folderRef && child->name == name;
    if (named) {
        std::set<BMessenger> nameTargets = TargetsWithLocked(*child, B_WATCH_NAME);
        targets.insert(nameTargets.begin(), nameTargets.end());
        // Keeps NodeGoneLocked from telling the same removal again when the watch itself ends.
        child->removalSent = true;
    }
    if (!targets.empty()) {
        auto message = make_message(B_ENTRY_REMOVED);
        message->AddInt32("device", folderRef.device);
        message->AddInt64("directory", folderRef.node);
        message->AddInt64("node", entry);
        message->AddString("name", name.c_str());
        Post(targets, message);
    }
    // Comes last because it may release the folder; the child itself stays in the table.
    if (named)
        DropParentLocked(*child);
}

// Handles a rename with both halves seen: settles an overwritten target, updates listings, names
// and paths, and sends one B_ENTRY_MOVED to the watchers of both folders and of the name.
void NodeWatcher::MovePairedLocked(const PendingMove& from, Node& to, const std::string& name) {
    const node_ref toRef = to.ref;
    node_t entry = from.node;
    if (entry < 0) {
        struct stat st;
        if (StatNodeLocked(to, &st) && lstat(join(to.path, name).c_str(), &st) == 0)
            entry = static_cast<node_t>(st.st_ino);
    }
    auto existing = to.entries.find(name);
    if (existing != to.entries.end()) {
        node_t replaced = existing->second;
        to.entries.erase(existing);
        if (replaced != entry)
            EntryGoneLocked(toRef, name, replaced); // clobbered by the move
    }
    // Settling the overwritten entry may have released the destination, so it is looked up again.
    Node* destination = FindLocked(toRef);
    if (destination == nullptr)
        return;
    destination->entries[name] = entry;

    std::set<BMessenger> targets = TargetsWithLocked(*destination, B_WATCH_DIRECTORY);
    std::string oldPath;
    // The old folder may have left the table while the move was waiting. oldPath then stays empty
    // and no paths are rewritten.
    if (Node* source = FindLocked(from.from)) {
        std::set<BMessenger> sourceTargets = TargetsWithLocked(*source, B_WATCH_DIRECTORY);
        targets.insert(sourceTargets.begin(), sourceTargets.end());
        oldPath = join(source->path, from.name);
    }
    const std::string newPath = join(destination->path, name);

    Node* child = entry >= 0 ? FindLocked(node_ref(toRef.device, entry)) : nullptr;
    if (child != nullptr && child->holdsParent && child->parent == from.from &&
        child->name == from.name) {
        std::set<BMessenger> nameTargets = TargetsWithLocked(*child, B_WATCH_NAME);
        targets.insert(nameTargets.begin(), nameTargets.end());
        child->name = name;
        // Inside one folder only the name changes. Between two, the child's count moves along: the
        // new parent gains one before the old one loses it and is possibly released.
        if (from.from != toRef) {
            destination->nameChildren++;
            child->parent = toRef;
            if (Node* oldParent = FindLocked(from.from)) {
                oldParent->nameChildren--;
                // Paths first: releasing the old parent may drop its path.
                if (!oldPath.empty())
                    MovePathsLocked(oldPath, newPath);
                // Marks the paths as done, so that the call below does not rewrite them a second
                // time.
                oldPath.clear();
                ReleaseIfUnusedLocked(from.from);
            }
        }
    }
    if (!oldPath.empty())
        MovePathsLocked(oldPath, newPath);

    if (targets.empty())
        return;
    auto message = make_message(B_ENTRY_MOVED);
    message->AddInt32("device", toRef.device);
    message->AddInt64("from directory", from.from.node);
    message->AddInt64("to directory", toRef.node);
    message->AddInt64("node", entry);
    message->AddString("name", name.c_str());
    message->AddString("from name", from.name.c_str());
    Post(targets, message);
}

// IN_ATTRIB covers both stat and attribute changes, so the cached stat decides. A changed mode
// differs in the cache and gives B_STAT_CHANGED; an attribute write that moves only the change
// time gives B_ATTR_CHANGED after a short wait.
void NodeWatcher::AttribLocked(Node& node, bigtime_t now) {
    struct stat st;
    if (!StatNodeLocked(node, &st))
        return; // going away (its removal follows) or moved out of sight
    const bool changed = !node.cacheValid || stat_differs(node.cache, st);
    const bool ctimeMoved = !node.cacheValid || !same_time(node.cache.st_ctim, st.st_ctim);
    node.cache = st;
    node.cacheValid = true;
    if (changed) {
        std::set<BMessenger> targets = TargetsWithLocked(node, B_WATCH_STAT);
        if (!targets.empty()) {
            auto message = make_message(B_STAT_CHANGED);
            message->AddInt32("device", node.ref.device);
            message->AddInt64("node", node.ref.node);
            Post(targets, message);
            // Counts as the latest stat message, so writes that follow are spaced from here, and
            // one still owed is no longer needed.
            node.lastStatSent = now;
            node.statPending = false;
        }
        return;
    }
    // Only the change time moved (or nothing that stat shows): an attribute.
    if (!ctimeMoved && node.lastOwnAttr >= 0 && now - node.lastOwnAttr < kOwnAttrWindow)
        return; // the echo of our own write, already told
    if (TargetsWithLocked(node, B_WATCH_ATTR).empty())
        return;
    if (!node.attrPending) {
        node.attrPending = true;
        node.attrDue = now + kAttrWait;
    }
}

// Limits the stat messages of a file being written, and makes sure that the last state is told
// when it is closed.
void NodeWatcher::ModifiedLocked(Node& node, bool closed, bigtime_t now) {
    if (TargetsWithLocked(node, B_WATCH_STAT).empty())
        return;
    if (closed) {
        // The end of a burst: say what is still owed, or what changed since.
        struct stat st;
        if (node.statPending ||
            (StatNodeLocked(node, &st) && (!node.cacheValid || stat_differs(node.cache, st))))
            SendStatLocked(node, now);
        return;
    }
    if (node.statPending)
        return;
    // With a message sent at 0, a write at 100000 is put off until 250000 and further writes
    // before that add nothing. A write at 300000 with nothing pending is told at once.
    if (node.lastStatSent < 0 || now - node.lastStatSent >= kStatInterval) {
        SendStatLocked(node, now);
    } else {
        node.statPending = true;
        node.statDue = node.lastStatSent + kStatInterval;
    }
}

void NodeWatcher::SendStatLocked(Node& node, bigtime_t now) {
    struct stat st;
    if (StatNodeLocked(node, &st)) {
        // The cache now holds what this message reports, so a close right after it finds no
        // difference and stays silent.
        node.cache = st;
        node.cacheValid = true;
    }
    node.statPending = false;
    node.lastStatSent = now;
    std::set<BMessenger> targets = TargetsWithLocked(node, B_WATCH_STAT);
    if (targets.empty())
        return;
    auto message = make_message(B_STAT_CHANGED);
    message->AddInt32("device", node.ref.device);
    message->AddInt64("node", node.ref.node);
    Post(targets, message);
}

// Sends one message for each collected name and refreshes the cache, so the change time of this
// write is already known when later events are compared.
void NodeWatcher::SendAttrLocked(Node& node) {
    struct stat st;
    if (StatNodeLocked(node, &st)) {
        node.cache = st;
        node.cacheValid = true;
    }
    node.attrPending = false;
    std::vector<std::string> names;
    names.swap(node.attrNames);
    std::set<BMessenger> targets = TargetsWithLocked(node, B_WATCH_ATTR);
    if (targets.empty())
        return;
    // A change seen only by the kernel has no name. The empty string makes the loop run once, and
    // the message goes out without "attr".
    if (names.empty())
        names.emplace_back();
    for (const std::string& name : names) {
        auto message = make_message(B_ATTR_CHANGED);
        message->AddInt32("device", node.ref.device);
        message->AddInt64("node", node.ref.node);
        if (!name.empty())
            message->AddString("attr", name.c_str());
        Post(targets, message);
    }
}

// Settles what has waited long enough, or everything if all is set. Lost moves come first, so
// their removals are queued ahead of the stat and attribute messages.
void NodeWatcher::FlushDueLocked(bigtime_t now, bool all) {
    std::vector<PendingMove> gone;
    for (auto it = fPendingMoves.begin(); it != fPendingMoves.end();) {
        if (all || it->due <= now) {
            gone.push_back(*it);
            it = fPendingMoves.erase(it);
        } else {
            ++it;
        }
    }
    // Moved out of everything watched: a removal for the folder's watchers,
    // unless they never heard of it.
    for (const PendingMove& move : gone) {
        if (!move.unseen)
            EntryGoneLocked(move.from, move.name, move.node);
    }

    // The two calls in this loop only queue messages and update the node. Neither may add or erase
    // nodes while the map is being walked.
    for (auto& [ref, node] : fNodes) {
        if (node.statPending && (all || node.statDue <= now))
            SendStatLocked(node, now);
        if (node.attrPending && (all || node.attrDue <= now))
            SendAttrLocked(node);
    }
}

// Lists the nodes that the target watches in one message; "device" and "node" repeat, and values
// with the same index belong together. Returns null for a target that watches no node.
std::shared_ptr<BMessage> NodeWatcher::OverflowMessageLocked(const BMessenger& target) {
    std::shared_ptr<BMessage> message;
    for (const auto& [ref, node] : fNodes) {
        if (node.targets.count(target) == 0)
            continue;
        if (!message)
            message = make_message(B_WATCH_OVERFLOWED);
        message->AddInt32("device", ref.device);
        message->AddInt64("node", ref.node);
    }
    return message;
}

// After lost events the tables cannot be trusted, so they are rebuilt from disk and each target
// gets one message naming its nodes, in place of the single changes.
void NodeWatcher::OverflowLocked() {
    fPendingMoves.clear();
    // The ends of removed nodes may be among the lost events.
    std::vector<node_ref> refs;
    // The keys are copied because LiveLocked may erase entries, and with them parents that come
    // later in the list.
    for (const auto& [ref, node] : fNodes)
        refs.push_back(ref);
    for (const node_ref& ref : refs) {
        if (Node* node = FindLocked(ref))
            (void)LiveLocked(*node);
    }
    std::set<BMessenger> targets;
    for (auto& [ref, node] : fNodes) {
        if (node.isDirectory)
            WalkLocked(node);
        struct stat st;
        node.cacheValid = StatNodeLocked(node, &st);
        if (node.cacheValid)
            node.cache = st;
        // Pending single messages are dropped, as the overflow message already covers their nodes.
        node.statPending = false;
        node.attrPending = false;
        node.attrNames.clear();
        for (const auto& [target, watch] : node.targets)
            targets.insert(target);
    }
    for (const BMessenger& target : targets) {
        if (auto message = OverflowMessageLocked(target))
            fOutgoing.push_back({target, message});
    }
    // Mount notices may have been lost with the rest.
    if (fMountWatcher.IsStarted())
        MountsChangedLocked();
}

void NodeWatcher::MountsChangedLocked() {
    // Called even when nobody listens, because it also takes the event and makes the current table
    // the base of the next comparison.
    std::vector<MountChange> changes = fMountWatcher.Changes();
    if (changes.empty() || fMountTargets.empty())
        return;
    std::set<BMessenger> targets;
    for (const auto& [target, identity] : fMountTargets)
        targets.insert(target);
    for (const MountChange& change : changes) {
        // Without a device number the message could not name the volume.
        if (change.mount.device < 0)
            continue;
        std::shared_ptr<BMessage> message;
        if (change.mounted) {
            message = make_message(B_DEVICE_MOUNTED);
            message->AddInt32("new device", change.mount.device);
            // CoveredFolder writes only when it finds the folder, so -1 and -1 are sent otherwise.
            node_ref covered(-1, -1);
            MountWatcher::CoveredFolder(change.mount.mountPoint, &covered);
            message->AddInt32("device", covered.device);
            message->AddInt64("directory", covered.node);
        } else {
            message = make_message(B_DEVICE_UNMOUNTED);
            message->AddInt32("device", change.mount.device);
        }
        Post(targets, message);
    }
}

// Must be called without fLock, which it takes itself at the end to record the failures.
void NodeWatcher::SendOutgoing(std::vector<Outgoing>& outgoing) {
    std::set<BMessenger> gone, congested;
    for (Outgoing& item : outgoing) {
        // After one failure the rest of the batch for that target is skipped, so a full queue
        // costs one kSendTimeout and not one per message.
        if (gone.count(item.target) != 0 || congested.count(item.target) != 0)
            continue;
        status_t status = item.target.SendMessage(item.message.get(),
                                                  static_cast<BHandler*>(nullptr), kSendTimeout);
        if (status == B_OK)
            continue;
        // A full queue may empty again, so the target keeps its watches and gets an overflow
        // notice later. Other errors are taken as its end.
        if (status == B_TIMED_OUT || status == B_WOULD_BLOCK)
            congested.insert(item.target);
        else
            gone.insert(item.target);
    }
    outgoing.clear();
    if (gone.empty() && congested.empty())
        return;
    std::lock_guard<std::mutex> lock(fLock);
    // Removes the dead target from nodes and mount watching alike, which may also release kernel
    // watches that only it needed.
    for (const BMessenger& target : gone)
        RemoveTargetLocked(&target, nullptr);
    fCongested.insert(congested.begin(), congested.end());
}

} // namespace BPrivate

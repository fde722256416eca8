/*
 * Unpacks node monitor messages and calls one hook per kind of change. The opcode picks the case,
 * and each case builds refs from the device and directory numbers in the message. For a created
 * entry it also supplies a ref to the containing folder, reading the disk if the message has none.
 */
#include <KNodeMonitorParser.h>

#include <Directory.h>
#include <Entry.h>
#include <Message.h>
#include <NodeMonitor.h>

namespace {

// The folder's own ref, found on disk; an empty ref when it cannot be had.
entry_ref FolderRef(const node_ref& folder) {
    entry_ref ref;
    // A negative device cannot name a folder, so the disk is not touched.
    if (folder.device < 0)
        return ref;
    BDirectory directory(&folder);
    BEntry entry;
    if (directory.InitCheck() != B_OK || directory.GetEntry(&entry) != B_OK)
        return ref;
    if (entry.GetRef(&ref) != B_OK)
        return entry_ref();
    return ref;
}

} // namespace

void KNodeMonitorParser::ParseNodeMonitorMessage(BMessage* message) {
    int32 opcode = 0;
    // Without an opcode the kind of change is unknown, and no hook is called.
    if (message == nullptr || message->FindInt32("opcode", &opcode) != B_OK)
        return;
    const device_t device = message->GetInt32("device", 0);
    switch (opcode) {
    case B_ENTRY_CREATED: {
        entry_ref ref(device, message->GetInt64("directory", 0), nullptr);
        const char* name = nullptr;
        if (message->FindString("name", &name) == B_OK)
            ref.set_name(name);
        // A created entry without a node number gets -1, while the other cases use 0.
        const ino_t node = message->GetInt64("node", -1);
        entry_ref holder;
        // The disk is asked only when the message carries no holder, and the folder may be gone by
        // then, which gives an empty ref.
        if (message->FindRef("holder", &holder) != B_OK)
            holder = FolderRef(node_ref(ref.device, ref.directory));
        EntryCreated(ref, node, holder);
        break;
    }
    case B_ENTRY_REMOVED: {
        const ino_t node = message->GetInt64("node", 0);
        EntryRemoved(node, node_ref(device, message->GetInt64("directory", 0)));
        break;
    }
    case B_ENTRY_MOVED: {
        const ino_t node = message->GetInt64("node", 0);
        const node_t to = message->GetInt64("to directory", 0);
        const node_t from = message->GetInt64("from directory", 0);
        // The ref describes the new place. If node 42 named "a" moves from directory 7 to 9 on
        // device 3, the hook gets 42, the ref (3, 9, "a"), then (3, 9) and (3, 7).
        entry_ref ref(device, to, nullptr);
        const char* name = nullptr;
        if (message->FindString("name", &name) == B_OK)
            ref.set_name(name);
        EntryMoved(node, ref, node_ref(device, to), node_ref(device, from));
        break;
    }
    case B_ATTR_CHANGED: {
        node_ref node(device, message->GetInt64("node", 0));
        // Points to a local, so the hook must copy the node to keep it.
        AttrChanged(&node);
        break;
    }
    case B_WATCH_OVERFLOWED: {
        std::vector<node_ref> nodes;
        int32 nodeDevice;
        int64 node;
        // Devices and nodes are paired by index, and the loop ends at the first index lacking
        // either: three devices with two nodes give two pairs.
        for (int32 index = 0; message->FindInt32("device", index, &nodeDevice) == B_OK &&
                              message->FindInt64("node", index, &node) == B_OK;
             index++)
            nodes.emplace_back(nodeDevice, node);
        WatchOverflowed(std::move(nodes));
        break;
    }
    default:
        // B_STAT_CHANGED and the mount notices have no hook.
        break;
    }
}

void KNodeMonitorParser::EntryCreated(entry_ref, ino_t, entry_ref) {}
void KNodeMonitorParser::EntryRemoved(ino_t, node_ref) {}
void KNodeMonitorParser::EntryMoved(ino_t, entry_ref, node_ref, node_ref) {}
void KNodeMonitorParser::AttrChanged(node_ref*) {}
void KNodeMonitorParser::WatchOverflowed(std::vector<node_ref>) {}

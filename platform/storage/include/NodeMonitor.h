// Node monitoring: watch_node and stop_watching.
//
// A watch asks for B_NODE_MONITOR messages about one node (or, with a NULL
// node and B_WATCH_MOUNT, about mounts) sent to a target messenger. Watches
// are kept per (node, target): watching a node again for the same target adds
// flags, so every event reaches a target once whatever the number of calls,
// and B_STOP_WATCHING or stop_watching(target) ends exactly that target's
// watches. The kernel watch under a node lives while any target needs it. One
// reader thread turns inotify events and mountinfo changes into messages,
// which are sent asynchronously; a target that is gone is dropped silently.
//
// Message fields (what B_NODE_MONITOR, int32 "opcode"):
//   B_ENTRY_CREATED, B_ENTRY_REMOVED: int32 "device", int64 "directory",
//     int64 "node", string "name".
//   B_ENTRY_MOVED: int32 "device", int64 "from directory", int64 "to
//     directory", int64 "node", string "name" (new), string "from name".
//   B_STAT_CHANGED: int32 "device", int64 "node".
//   B_ATTR_CHANGED: int32 "device", int64 "node", string "attr" when known.
//   B_DEVICE_MOUNTED: int32 "new device", int32 "device" and int64
//     "directory" (the folder mounted on); B_DEVICE_UNMOUNTED: int32 "device".
//   B_WATCH_OVERFLOWED: one message per target, with int32 "device" and int64
//     "node" (parallel, one value per watched node of the target): events
//     were lost, so those nodes must be read again.
#pragma once

#include <EntryRef.h>
#include <Messenger.h>
#include <SupportDefs.h>

class BHandler;
class BLooper;

// Watch flags.
enum : uint32 {
    B_STOP_WATCHING = 0x0000,
    B_WATCH_NAME = 0x0001,
    B_WATCH_STAT = 0x0002,
    B_WATCH_ATTR = 0x0004,
    B_WATCH_DIRECTORY = 0x0008,
    B_WATCH_ALL = 0x000f,
    B_WATCH_MOUNT = 0x0010,
};

// The "opcode" of a B_NODE_MONITOR message.
enum : int32 {
    B_ENTRY_CREATED = 1,
    B_ENTRY_REMOVED = 2,
    B_ENTRY_MOVED = 3,
    B_STAT_CHANGED = 4,
    B_ATTR_CHANGED = 5,
    B_DEVICE_MOUNTED = 6,
    B_DEVICE_UNMOUNTED = 7,
    // The kernel's event queue overflowed: the target's watched nodes may have
    // changed unseen.
    B_WATCH_OVERFLOWED = 0x100,
};

// Starts, extends or (B_STOP_WATCHING) ends target's watch of node. With a
// NULL node only B_WATCH_MOUNT (or B_STOP_WATCHING) is accepted. B_BAD_VALUE
// for a bad node_ref, flags or an invalid target; B_ENTRY_NOT_FOUND when the
// node's path is not known or it no longer exists; B_NOT_SUPPORTED when
// inotify is not available.
status_t watch_node(const node_ref* node, uint32 flags, BMessenger target);
// The same for a messenger to handler (in looper, or in looper's preferred
// handler when handler is NULL). The handler is remembered by address too, so
// that stop_watching(handler) still ends its watches once it left its looper.
status_t watch_node(const node_ref* node, uint32 flags, const BHandler* handler,
                    const BLooper* looper = NULL);

// Ends every watch of target, mount watching included. B_BAD_VALUE for an
// invalid target; B_OK even when it watched nothing.
status_t stop_watching(BMessenger target);
status_t stop_watching(const BHandler* handler, const BLooper* looper = NULL);

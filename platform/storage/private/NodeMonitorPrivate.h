// Calls of the node monitor for the storage kit itself and for tests.
#pragma once

#include <EntryRef.h>
#include <SupportDefs.h>

namespace BPrivate {

// Our own attribute write or removal on node: targets watching the node with
// B_WATCH_ATTR get B_ATTR_CHANGED with "attr" = name (NULL: no name), and the
// IN_ATTRIB inotify reports for it shortly after is not sent a second time.
// Cheap when nobody watches node. Safe from any thread.
void notify_attribute_changed(const node_ref& node, const char* name);

// Records where a node that is not a folder lives, so that watch_node can
// find it from its node_ref (folders are found in the folder table of
// EntryRef.h). The storage kit calls it wherever it hands out the node_ref of
// a file or link (BStatable::GetNodeRef). Cheap; bounded; safe from any thread.
void remember_node_path(const node_ref& node, const char* path);

// Test hook: acts as if the kernel's queue overflowed (B_WATCH_OVERFLOWED to
// every target, tables rebuilt), from the reader thread.
void node_monitor_inject_overflow();

// Test hook: waits until the reader thread has handled every event the kernel
// queued before the call (B_TIMED_OUT after timeout). B_OK at once when no
// watch is running.
status_t node_monitor_sync(bigtime_t timeout);

// Test hook: the number of kernel (inotify) watches held.
int32 node_monitor_kernel_watch_count();

// Test hook: while held, the reader thread leaves the kernel's queue unread,
// as a reader busy with a slow target would; watch_node and stop_watching
// still work. node_monitor_sync times out while the reader is held.
void node_monitor_hold_reader(bool hold);

} // namespace BPrivate

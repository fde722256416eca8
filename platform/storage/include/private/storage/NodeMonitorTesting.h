// Test hooks of the node monitor, for the tests of this kit and of the views
// that follow folders: they act on the one reader thread of the process.
#pragma once

#include <SupportDefs.h>

namespace BPrivate {

// Acts as if the kernel's queue overflowed (B_WATCH_OVERFLOWED to every
// target, tables rebuilt), from the reader thread.
void node_monitor_inject_overflow();

// Waits until the reader thread has handled every event the kernel queued
// before the call (B_TIMED_OUT after timeout). B_OK at once when no watch is
// running.
status_t node_monitor_sync(bigtime_t timeout);

// The number of kernel (inotify) watches held.
int32 node_monitor_kernel_watch_count();

// While held, the reader thread leaves the kernel's queue unread, as a
// reader busy with a slow target would; watch_node and stop_watching still
// work. node_monitor_sync times out while the reader is held.
void node_monitor_hold_reader(bool hold);

} // namespace BPrivate

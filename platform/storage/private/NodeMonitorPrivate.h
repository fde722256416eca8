// Calls of the node monitor for the storage kit itself, and its test hooks
// (NodeMonitorTesting.h).
#pragma once

#include <EntryRef.h>
#include <SupportDefs.h>
#include <private/storage/NodeMonitorTesting.h>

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

} // namespace BPrivate

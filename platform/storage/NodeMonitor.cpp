/*
 * Forwards the public node monitoring calls, and a few internal ones, to the process-wide
 * NodeWatcher and NodePathTable. Handler and looper pairs are first turned into a messenger for
 * delivery plus a plain address for identity. The watcher stores both, so that a watch can be
 * found by either one when it is stopped.
 */
#include <NodeMonitor.h>

#include <Errors.h>
#include <Handler.h>
#include <Looper.h>

#include "NodeMonitorPrivate.h"
#include "NodePathTable.h"
#include "NodeWatcher.h"

status_t watch_node(const node_ref* node, uint32 flags, BMessenger target) {
    return BPrivate::NodeWatcher::Default().Watch(node, flags, target, NULL);
}

status_t watch_node(const node_ref* node, uint32 flags, const BHandler* handler,
                    const BLooper* looper) {
    status_t status = B_OK;
    BMessenger target(handler, looper, &status);
    if (status != B_OK || !target.IsValid())
        return B_BAD_VALUE;
    // With a handler and a looper given, the handler is the identity. The stop_watching overload
    // below picks it by the same rule, and the two must agree or watches would not be found by
    // address.
    const BHandler* identity = handler != NULL ? handler : looper;
    return BPrivate::NodeWatcher::Default().Watch(node, flags, target, identity);
}

status_t stop_watching(BMessenger target) {
    if (!target.IsValid())
        return B_BAD_VALUE;
    return BPrivate::NodeWatcher::Default().StopWatching(&target, NULL);
}

status_t stop_watching(const BHandler* handler, const BLooper* looper) {
    if (handler == NULL && looper == NULL)
        return B_BAD_VALUE;
    status_t status = B_OK;
    BMessenger target(handler, looper, &status);
    // A handler that already left its looper (a view being deleted) has no
    // messenger any more; its watches are still found by its address.
    const BHandler* identity = handler != NULL ? handler : looper;
    if (status != B_OK || !target.IsValid())
        return BPrivate::NodeWatcher::Default().StopWatching(NULL, identity);
    // Passing both also removes watches registered with the messenger alone, which have no
    // identity stored.
    return BPrivate::NodeWatcher::Default().StopWatching(&target, identity);
}

namespace BPrivate {

void notify_attribute_changed(const node_ref& node, const char* name) {
    NodeWatcher::Default().AttributeChanged(node, name);
}

void remember_node_path(const node_ref& node, const char* path) {
    if (path != NULL)
        NodePathTable::Default().Remember(node, path);
}

void node_monitor_inject_overflow() {
    NodeWatcher::Default().InjectOverflow();
}

status_t node_monitor_sync(bigtime_t timeout) {
    return NodeWatcher::Default().Sync(timeout);
}

int32 node_monitor_kernel_watch_count() {
    return NodeWatcher::Default().KernelWatchCount();
}

void node_monitor_hold_reader(bool hold) {
    NodeWatcher::Default().HoldReader(hold);
}

} // namespace BPrivate

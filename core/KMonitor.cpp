/*
 * A handler that subscribes itself to node changes and passes the notices to
 * ParseNodeMonitorMessage.
 */
#include <KMonitor.h>

#include <AppDefs.h>
#include <Message.h>
#include <NodeMonitor.h>

KMonitor::KMonitor() : BHandler(static_cast<const char*>(nullptr)) {}

KMonitor::~KMonitor() {
    // Ends all watches before the handler goes away, so no new notices are aimed at it.
    stop_watching(this);
}

status_t KMonitor::WatchNode(node_ref* node, uint32 flags) {
    if (node == nullptr)
        return B_BAD_VALUE;
    return watch_node(node, flags, this);
}

status_t KMonitor::StopWatching(node_ref* node) {
    if (node == nullptr)
        return B_BAD_VALUE;
    // Drops the watch on this node only; the overload without arguments drops them all.
    return watch_node(node, B_STOP_WATCHING, this);
}

status_t KMonitor::StopWatching() {
    return stop_watching(this);
}

void KMonitor::MessageReceived(BMessage* message) {
    if (message->what == B_NODE_MONITOR)
        ParseNodeMonitorMessage(message);
}

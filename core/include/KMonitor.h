// KMonitor: a handler that watches nodes for itself and parses what it gets.
//
// Put it in a looper before watching; the destructor ends its watches.
#pragma once

#include <Handler.h>
#include <KNodeMonitorParser.h>

class KMonitor : public BHandler, public KNodeMonitorParser {
public:
    KMonitor();
    ~KMonitor() override;

    status_t WatchNode(node_ref* node, uint32 flags);
    status_t StopWatching(node_ref* node);
    status_t StopWatching();

    // Decodes B_NODE_MONITOR messages; ignores every other message.
    void MessageReceived(BMessage* message) override;
};

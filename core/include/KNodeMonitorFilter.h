// KNodeMonitorFilter: hands B_NODE_MONITOR messages to a parser before dispatch.
//
// Bound to a parser, or (without one) to the target handler when that handler
// is itself a KNodeMonitorParser. A parsed message is skipped, so the handler's
// MessageReceived never sees node-monitor messages; without any parser the
// message goes on.
#pragma once

#include <MessageFilter.h>

class KNodeMonitorParser;

class KNodeMonitorFilter : public BMessageFilter {
public:
    KNodeMonitorFilter();
    // parser is borrowed: it must outlive the filter's use.
    explicit KNodeMonitorFilter(KNodeMonitorParser* parser);
    ~KNodeMonitorFilter() override;

    filter_result Filter(BMessage* message, BHandler** target) override;

private:
    KNodeMonitorParser* fParser; // borrowed, may be NULL
};

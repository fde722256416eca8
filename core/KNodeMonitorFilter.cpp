/*
 * Catches node monitor messages before dispatch and hands them to a parser: the one given at
 * construction or, without one, the target handler if it is a parser too.
 */
#include <KNodeMonitorFilter.h>

#include <AppDefs.h>
#include <KNodeMonitorParser.h>

KNodeMonitorFilter::KNodeMonitorFilter() : KNodeMonitorFilter(nullptr) {}

KNodeMonitorFilter::KNodeMonitorFilter(KNodeMonitorParser* parser)
    : BMessageFilter(B_PROGRAMMED_DELIVERY, B_LOCAL_SOURCE, B_NODE_MONITOR), fParser(parser) {}

KNodeMonitorFilter::~KNodeMonitorFilter() = default;

filter_result KNodeMonitorFilter::Filter(BMessage* message, BHandler** target) {
    KNodeMonitorParser* parser = fParser;
    if (parser == nullptr && target != nullptr && *target != nullptr)
        parser = dynamic_cast<KNodeMonitorParser*>(*target);
    if (parser == nullptr)
        return B_DISPATCH_MESSAGE;
    parser->ParseNodeMonitorMessage(message);
    // Skipped because the parser has handled it; dispatching would deliver it a second time.
    return B_SKIP_MESSAGE;
}

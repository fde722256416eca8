// BMessageFilter: a test a looper runs on a message before its handler.

#include <MessageFilter.h>

#include <Message.h>

// Holds the criteria and the test of one filter. The constructors set what Matches compares: one
// command or any, the delivery and the source. Run then calls the hook or Filter, but doesn't ask
// Matches, so a caller that wants the criteria applied must ask it first. The looper is a plain
// back pointer that starts null and changes only through SetLooper.
BMessageFilter::BMessageFilter(uint32 what, filter_hook func)
    : fWhat(what), fFiltersAny(false), fDelivery(B_ANY_DELIVERY), fSource(B_ANY_SOURCE),
      fLooper(nullptr), fHook(func) {}

BMessageFilter::BMessageFilter(message_delivery delivery, message_source source, filter_hook func)
    : fWhat(0), fFiltersAny(true), fDelivery(delivery), fSource(source), fLooper(nullptr),
      fHook(func) {}

BMessageFilter::BMessageFilter(message_delivery delivery, message_source source, uint32 what,
                               filter_hook func)
    : fWhat(what), fFiltersAny(false), fDelivery(delivery), fSource(source), fLooper(nullptr),
      fHook(func) {}

// The copy starts with no looper, since attaching the original says nothing about the copy.
BMessageFilter::BMessageFilter(const BMessageFilter& filter)
    : fWhat(filter.fWhat), fFiltersAny(filter.fFiltersAny), fDelivery(filter.fDelivery),
      fSource(filter.fSource), fLooper(nullptr), fHook(filter.fHook) {}

BMessageFilter::BMessageFilter(const BMessageFilter* filter) : BMessageFilter(*filter) {}

BMessageFilter::~BMessageFilter() = default;

// fLooper stays as it is: assignment changes the test, not where this filter is attached.
BMessageFilter& BMessageFilter::operator=(const BMessageFilter& from) {
    fWhat = from.fWhat;
    fFiltersAny = from.fFiltersAny;
    fDelivery = from.fDelivery;
    fSource = from.fSource;
    fHook = from.fHook;
    return *this;
}

filter_result BMessageFilter::Filter(BMessage*, BHandler**) {
    return B_DISPATCH_MESSAGE;
}

message_delivery BMessageFilter::MessageDelivery() const {
    return fDelivery;
}

message_source BMessageFilter::MessageSource() const {
    return fSource;
}

uint32 BMessageFilter::Command() const {
    return fWhat;
}

bool BMessageFilter::FiltersAnyCommand() const {
    return fFiltersAny;
}

BLooper* BMessageFilter::Looper() const {
    return fLooper;
}

bool BMessageFilter::Matches(const BMessage* message) const {
    if (!fFiltersAny && message->what != fWhat)
        return false;
    // A dropped message passes B_ANY_DELIVERY and B_DROPPED_DELIVERY but fails
    // B_PROGRAMMED_DELIVERY; one that wasn't dropped fails only B_DROPPED_DELIVERY.
    const bool dropped = message->WasDropped();
    if ((fDelivery == B_DROPPED_DELIVERY && !dropped) ||
        (fDelivery == B_PROGRAMMED_DELIVERY && dropped))
        return false;
    // Every message comes from this process.
    if (fSource == B_REMOTE_SOURCE)
        return false;
    return true;
}

filter_result BMessageFilter::Run(BMessage* message, BHandler** target) {
    // A hook takes the place of Filter, so the two don't both run.
    return fHook != nullptr ? fHook(message, target, this) : Filter(message, target);
}

void BMessageFilter::SetLooper(BLooper* looper) {
    fLooper = looper;
}

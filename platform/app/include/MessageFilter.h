// BMessageFilter: a test a looper runs on a message before its handler sees it.
//
// A filter matches by command (or any command), by delivery (dropped or
// programmed) and by source (local or remote; every message is local in this
// one-process platform). A matching filter's hook or Filter() decides whether
// the message goes on, and may hand it to another handler of the same looper.
#pragma once

#include <Handler.h>

class BLooper;
class BMessage;

namespace BPrivate {
class MessageFilterList;
} // namespace BPrivate

enum filter_result {
    B_SKIP_MESSAGE,
    B_DISPATCH_MESSAGE,
};

typedef filter_result (*filter_hook)(BMessage* message, BHandler** target, BMessageFilter* filter);

enum message_delivery {
    B_ANY_DELIVERY,
    B_DROPPED_DELIVERY,
    B_PROGRAMMED_DELIVERY,
};

enum message_source {
    B_ANY_SOURCE,
    B_REMOTE_SOURCE,
    B_LOCAL_SOURCE,
};

class BMessageFilter {
public:
    explicit BMessageFilter(uint32 what, filter_hook func = NULL);
    BMessageFilter(message_delivery delivery, message_source source, filter_hook func = NULL);
    BMessageFilter(message_delivery delivery, message_source source, uint32 what,
                   filter_hook func = NULL);
    BMessageFilter(const BMessageFilter& filter);
    BMessageFilter(const BMessageFilter* filter);
    virtual ~BMessageFilter();

    BMessageFilter& operator=(const BMessageFilter& from);

    // Called for matching messages when there is no hook; the default
    // dispatches. *target may be changed to another handler of the looper.
    virtual filter_result Filter(BMessage* message, BHandler** target);

    message_delivery MessageDelivery() const;
    message_source MessageSource() const;
    uint32 Command() const;
    bool FiltersAnyCommand() const;
    // The looper whose handler (or common list) holds the filter, or NULL.
    BLooper* Looper() const;

private:
    friend class BLooper;
    friend class BPrivate::MessageFilterList;

    // True when the message passes the delivery, source and command tests.
    bool Matches(const BMessage* message) const;
    filter_result Run(BMessage* message, BHandler** target);
    void SetLooper(BLooper* looper);

    uint32 fWhat;
    bool fFiltersAny;
    message_delivery fDelivery;
    message_source fSource;
    BLooper* fLooper; // borrowed: the looper the filter works in
    filter_hook fHook;
};

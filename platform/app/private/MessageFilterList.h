// The filter lists of handlers and loopers.
//
// A list is a BList of BMessageFilter* that its holder (a handler, or a
// looper for its common filters) owns with every filter in it; each filter
// knows the looper it works in, so a list moves with its holder's looper.
#pragma once

#include <List.h>

#include <memory>

class BLooper;
class BMessageFilter;

namespace BPrivate {

class MessageFilterList {
public:
    // Adds filter (now owned by the list, which is made on first use).
    static void Add(std::unique_ptr<BList>& list, BMessageFilter* filter, BLooper* looper);
    // Takes filter out (its owner is the caller again); false when absent.
    static bool Remove(BList* list, BMessageFilter* filter);
    // Deletes the filters held and takes over filters (may be NULL).
    static void Replace(std::unique_ptr<BList>& list, BList* filters, BLooper* looper);
    static void SetLooper(BList* list, BLooper* looper);
    // Deletes every filter of list (may be NULL) and leaves it empty.
    static void DeleteAll(BList* list);
};

} // namespace BPrivate

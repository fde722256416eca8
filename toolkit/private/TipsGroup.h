// TipsGroup: what a view armed by one add_tips() call, its children's filters
// and the tips manager share: the id, the text and the view's address.
//
// The view's pointer is only followed on the view's own window thread, while
// the view's own filter says it is alive; the manager reaches the view only
// through `owner`, a messenger that fails once the view has left its window.
#pragma once

#include <Messenger.h>
#include <String.h>

#include <mutex>

class BView;

namespace KTipsPrivate {

struct TipsGroup {
    explicit TipsGroup(int32 groupId) : id(groupId) {}

    const int32 id;
    mutable std::mutex lock; // leaf lock over the fields below
    BString text;
    BView* view = nullptr; // owned by its window or parent; see above
    bool viewAlive = true; // cleared by the view's own filter as it goes
    BMessenger owner;      // the view, as last seen in a window
};

} // namespace KTipsPrivate

// The filter lists of handlers and loopers.

#include "MessageFilterList.h"

#include <MessageFilter.h>

namespace BPrivate {

// Keeps a list of filters and the looper pointer in each filter in step. The list is made on the
// first Add, so a null list means no filters, and a null filter is ignored before that. Remove
// hands a filter back alive, while Replace and DeleteAll delete the filters they drop.
void MessageFilterList::Add(std::unique_ptr<BList>& list, BMessageFilter* filter, BLooper* looper) {
    if (filter == nullptr)
        return;
    if (list == nullptr)
        list = std::make_unique<BList>();
    filter->SetLooper(looper);
    list->AddItem(filter);
}

bool MessageFilterList::Remove(BList* list, BMessageFilter* filter) {
    if (list == nullptr || !list->RemoveItem(filter))
        return false;
    filter->SetLooper(nullptr);
    return true;
}

// Takes ownership of filters. The old filters go first because BList holds bare pointers and
// wouldn't delete them itself. Null filters leaves no list.
void MessageFilterList::Replace(std::unique_ptr<BList>& list, BList* filters, BLooper* looper) {
    DeleteAll(list.get());
    list.reset(filters);
    SetLooper(list.get(), looper);
}

void MessageFilterList::SetLooper(BList* list, BLooper* looper) {
    if (list == nullptr)
        return;
    for (int32 i = 0; i < list->CountItems(); ++i)
        static_cast<BMessageFilter*>(list->ItemAt(i))->SetLooper(looper);
}

void MessageFilterList::DeleteAll(BList* list) {
    if (list == nullptr)
        return;
    for (int32 i = 0; i < list->CountItems(); ++i)
        delete static_cast<BMessageFilter*>(list->ItemAt(i));
    list->MakeEmpty();
}

} // namespace BPrivate

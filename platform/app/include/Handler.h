// BHandler: a receiver of messages inside a looper.
//
// A handler belongs to at most one looper, which delivers its messages on the
// looper's thread with the looper locked; a handler that does not understand
// a message passes it to its next handler (by default its looper). Every
// handler has a token in the process's token table (see BMessenger), removed
// when it is deleted, so messengers to it fail cleanly afterwards. Handlers
// also keep a list of observers that SendNotices reaches.
#pragma once

#include <Archivable.h>

#include <memory>
#include <string>

class BLooper;
class BMessageFilter;
class BMessenger;
class BList;

namespace BPrivate {
class HandlerAccess;
class ObserverList;
} // namespace BPrivate

class BHandler : public BArchivable {
public:
    explicit BHandler(const char* name = NULL);
    explicit BHandler(BMessage* archive);
    // Deletes the handler's filters. The handler must have left its looper.
    virtual ~BHandler();

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep = true) const override;

    // Default: passes the message to the next handler; at the end of the
    // chain a sender that waits gets B_MESSAGE_NOT_UNDERSTOOD.
    virtual void MessageReceived(BMessage* message);

    // The looper the handler belongs to, or NULL.
    BLooper* Looper() const;
    void SetName(const char* name);
    const char* Name() const;
    virtual void SetNextHandler(BHandler* handler);
    BHandler* NextHandler() const;

    // Filters, owned by the handler.
    virtual void AddFilter(BMessageFilter* filter);
    virtual bool RemoveFilter(BMessageFilter* filter);
    // Replaces (and deletes) the filters; the handler takes the list and the
    // filters in it (a list of BMessageFilter*).
    virtual void SetFilterList(BList* filters);
    // The filters (owned by the handler), or NULL when there are none.
    BList* FilterList();

    // Locks the handler's looper, checking that the handler is still in it.
    bool LockLooper();
    status_t LockLooperWithTimeout(bigtime_t timeout);
    void UnlockLooper();

    // Scripting: the handler that takes a scripting message. The default
    // answers B_MESSAGE_NOT_UNDERSTOOD for specifiers it does not know.
    virtual BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier,
                                       int32 what, const char* property);
    virtual status_t GetSupportedSuites(BMessage* data);

    // Observers of this handler's notices: the watcher given is sent a
    // B_OBSERVER_NOTICE_CHANGE for each SendNotices of that what (or of any
    // what, for StartWatchingAll).
    status_t StartWatching(BMessenger watcher, uint32 what);
    status_t StartWatchingAll(BMessenger watcher);
    status_t StopWatching(BMessenger watcher, uint32 what);
    status_t StopWatchingAll(BMessenger watcher);
    status_t StartWatching(BHandler* watcher, uint32 what);
    status_t StartWatchingAll(BHandler* watcher);
    status_t StopWatching(BHandler* watcher, uint32 what);
    status_t StopWatchingAll(BHandler* watcher);

    // Sends a copy of notice (or an empty message) of what
    // B_OBSERVER_NOTICE_CHANGE with "be:observe_change_what" = what and
    // "be:observe_orig_what" = the notice's own what, to every watcher of what.
    virtual void SendNotices(uint32 what, const BMessage* notice = NULL);
    bool IsWatched() const;

    status_t Perform(perform_code d, void* arg) override;

private:
    friend class BLooper;
    friend class BPrivate::HandlerAccess;

    void SetLooper(BLooper* looper);
    void InitData(const char* name);

    int32 fToken;
    std::string fName;
    BLooper* fLooper;                // the looper that holds this handler, or NULL
    BHandler* fNextHandler;          // borrowed; normally the looper
    std::unique_ptr<BList> fFilters; // of BMessageFilter*, owned
    std::unique_ptr<BPrivate::ObserverList> fObservers;
};

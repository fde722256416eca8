// BLooper: a thread that receives messages in a bounded queue and hands them
// to its handlers.
//
// The looper's thread holds the looper's lock while it dispatches a message;
// other threads lock the looper to touch its state. The queue holds messages
// by value and the thread drains it a batch at a time, so a busy looper costs
// no system call per message; a sender only waits when the queue is full (up
// to its timeout), and never when it posts from the looper's own thread. A new
// looper is locked by the thread that made it until Run().
#pragma once

#include <Handler.h>
#include <OS.h>

#include <atomic>
#include <memory>
#include <vector>

class BMessage;
class BMessageFilter;
class BList;

namespace BPrivate {
class LooperLock;
class LooperPort;
} // namespace BPrivate

constexpr int32 B_LOOPER_PORT_DEFAULT_CAPACITY = 200;

class BLooper : public BHandler {
public:
    explicit BLooper(const char* name = NULL, int32 priority = B_NORMAL_PRIORITY,
                     int32 portCapacity = B_LOOPER_PORT_DEFAULT_CAPACITY);
    explicit BLooper(BMessage* archive);
    // Deletes queued messages (waiting senders get B_NO_REPLY) and the common
    // filters; handlers are removed, not deleted. Use Quit() on a running looper.
    ~BLooper() override;

    static BArchivable* Instantiate(BMessage* archive);
    status_t Archive(BMessage* archive, bool deep = true) const override;

    // Posting: the message is copied (PostMessage(uint32) makes one). Replies
    // go to replyTo, or to be_app when it is NULL. A post to a looper that has
    // quit answers B_BAD_PORT_ID; the looper is looked up, not read, so the
    // pointer may be stale (one reused by a newer looper reaches that one).
    status_t PostMessage(uint32 command);
    status_t PostMessage(BMessage* message);
    status_t PostMessage(uint32 command, BHandler* handler, BHandler* replyTo = NULL);
    status_t PostMessage(BMessage* message, BHandler* handler, BHandler* replyTo = NULL);

    // Runs filters and hands the message to handler: B_QUIT_REQUESTED to the
    // looper itself ends in QuitRequested() and, when it agrees, Quit().
    virtual void DispatchMessage(BMessage* message, BHandler* handler);
    void MessageReceived(BMessage* message) override;

    // The message being dispatched (owned by the looper), or NULL.
    BMessage* CurrentMessage() const;
    // Takes the message being dispatched (as a new object the caller owns);
    // CurrentMessage() is NULL afterwards.
    BMessage* DetachCurrentMessage();
    bool IsMessageWaiting() const;

    // Handlers. A handler in another looper cannot be added.
    void AddHandler(BHandler* handler);
    bool RemoveHandler(BHandler* handler);
    int32 CountHandlers() const;
    BHandler* HandlerAt(int32 index) const;
    int32 IndexOf(BHandler* handler) const;

    BHandler* PreferredHandler() const;
    void SetPreferredHandler(BHandler* handler);

    // Spawns the looper's thread and unlocks the looper; answers the thread.
    virtual thread_id Run();
    // From the looper's thread: ends the loop after the current message and
    // deletes the looper. From another thread (which must hold the lock):
    // asks the loop to end, waits for the thread and deletes the looper.
    virtual void Quit();
    virtual bool QuitRequested();

    bool Lock();
    void Unlock();
    bool IsLocked() const;
    status_t LockWithTimeout(bigtime_t timeout);
    thread_id Thread() const;
    team_id Team() const;
    static BLooper* LooperForThread(thread_id thread);

    thread_id LockingThread() const;
    int32 CountLocks() const;
    int32 CountLockRequests() const;
    sem_id Sem() const;

    // Filters run before the handler's own, for every message; owned by the looper.
    virtual void AddCommonFilter(BMessageFilter* filter);
    virtual bool RemoveCommonFilter(BMessageFilter* filter);
    virtual void SetCommonFilterList(BList* filters);
    BList* CommonFilterList() const;

    BHandler* ResolveSpecifier(BMessage* message, int32 index, BMessage* specifier, int32 what,
                               const char* property) override;
    status_t GetSupportedSuites(BMessage* data) override;

    status_t Perform(perform_code d, void* arg) override;

protected:
    // The loop body, for BApplication (which runs it on the calling thread).
    void Loop();
    // Makes the loop end after the current message without deleting the looper.
    void EndLoop();
    // Makes the calling thread the looper's thread, for a loop run in place.
    void SetLoopThread(thread_id thread);

private:
    friend class BApplication;
    friend class BHandler;
    friend class BMessenger;
    // Runs a view's filters on the pointer moves it hands the view itself.
    friend class BWindow;

    void InitData(const char* name, int32 priority, int32 portCapacity);
    static int32 ThreadEntry(void* looper);
    // Filters and dispatches a message the caller owns.
    void DispatchOne(BMessage* message);
    bool RunFilters(BList* filters, BMessage* message, BHandler** target);
    // Tells a sender that waits whether the looper quits, then quits if so.
    void AnswerQuitRequest(BMessage* message, bool quit);
    void FinishQuit();

    std::shared_ptr<BPrivate::LooperLock> fLock;
    std::shared_ptr<BPrivate::LooperPort> fPort;
    std::vector<BHandler*> fHandlers;      // borrowed; the looper itself is the first
    BHandler* fPreferred;                  // borrowed, one of fHandlers or NULL
    std::unique_ptr<BList> fCommonFilters; // of BMessageFilter*, owned
    BMessage* fCurrentMessage;             // being dispatched (owned by the loop), or NULL
    thread_id fThread;
    int32 fPriority;
    bool fRunCalled;
    // Set when the loop must end: by Quit() or EndLoop().
    std::atomic<bool> fTerminating;
    bool fDeleteOnExit;
};

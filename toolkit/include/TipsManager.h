// KTipsManager: the one service that shows tool tips for views armed with
// add_tips(), in a small floating window under a resting pointer.
//
// The manager is a looper of its own, driven by a half-second pulse. Window
// threads never lock it: the tips filters post their requests to it without
// waiting, and the manager locks a window only through a messenger and with a
// timeout, so the two can never wait on each other, and a view that has left
// its window (or a window that is gone) is skipped instead of touched.
#pragma once

#include <Looper.h>
#include <Messenger.h>
#include <Point.h>
#include <String.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class BMessageRunner;
class BView;
class KTips;

namespace KTipsPrivate {
struct TipsGroup;
} // namespace KTipsPrivate

class KTipsManager : public BLooper {
public:
    // Starts the manager's loop and its pulse.
    KTipsManager();
    ~KTipsManager() override;

    // Arms view and its direct children of this moment with one tip (one id);
    // children added later carry none. Answers the tip put on view (owned by
    // view, like every filter), or NULL for a NULL view.
    KTips* AddTips(const char* text, BView* view);

    bool IsEnabled() const;
    // false hides any tip at once and shows none until enabled again.
    void Enable(bool enable);

    // Requests, safe from any thread: they are posted to the manager's loop
    // and never wait. ShowTips asks for the tip of `tips` (the pointer is not
    // kept); HideTips(false) hides at the next pulse, HideTips(true) at once.
    virtual void ShowTips(KTips* tips, BPoint where);
    virtual void HideTips(bool now);

    // Queries for the manager's state of the moment; from another thread they
    // are answered by the loop, after every request posted before them.
    int32 ShownId();
    // The tip window that is up (invalid when none).
    BMessenger TipsWindow();
    // Pulses still to wait before a requested tip may show; <= 0: at once.
    int32 PendingDelay();
    // Pulses handled so far.
    int32 PulseCount();

    void MessageReceived(BMessage* message) override;
    void Quit() override;

    // The program's manager, made by tips_manager(); NULL before and after.
    static KTipsManager* fMainTipsManager;

protected:
    // One step of the show/hide state machine; runs on the manager's thread.
    virtual void Pulse();

private:
    friend class KTips;
    using GroupPtr = std::shared_ptr<KTipsPrivate::TipsGroup>;

    enum State : int32 { kIdle = 0, kShowRequested = 1, kHideRequested = 2 };

    // Asks the loop (or reads, on its thread) one int32 of the query reply.
    int32 Query(const char* name);
    void AddState(BMessage* reply) const;
    GroupPtr FindGroup(int32 id);
    void ForgetGroups();
    void DoShow(const GroupPtr& group);
    void DoHide(bool now);
    // Puts the tip of fCurrent up when its window is in front and no button
    // is held; false (the request waits) when the view's window could not be
    // locked or is not in front.
    bool TryShow();

    std::unique_ptr<BMessageRunner> fPulse;
    std::atomic<bool> fEnabled;
    std::atomic<int32> fCount; // ids given so far
    int32 fShownId;            // id of the tip that is up, 0 when none
    int32 fLastId;             // id of the tip last shown, cleared a pulse later
    bool fShown;
    GroupPtr fCurrent; // the tip under the pointer, or null
    int32 fState;
    int32 fDelay; // pulses still to wait before a requested tip shows
    int32 fPulses;
    BMessenger fWindow;

    // Leaf lock: nothing else is locked while it is held.
    std::mutex fGroupsLock;
    std::map<int32, std::weak_ptr<KTipsPrivate::TipsGroup>> fGroups;
};

// The program's tips manager, made on first use; NULL once shut down.
KTipsManager* tips_manager();
// Arms a view and its direct children with a tip; after shutdown_tips_manager
// it arms nothing and answers NULL.
KTips* add_tips(const char* text, BView* view);
// Quits the manager's loop (its pulse and any tip window go with it).
void shutdown_tips_manager();

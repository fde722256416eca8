/*
 * Runs one looper that decides when a tool tip goes up or down. Filters post show, hide and gone
 * messages; the looper keeps the wanted group in fCurrent and the next step in fState, and a pulse
 * every half second counts fDelay down and carries the step out. Callers on other threads post
 * messages or query for a reply, while the manager's own thread calls the Do methods directly.
 * Groups are held weakly in fGroups under fGroupsLock, and sMainLock guards the creation and
 * shut-down of the shared manager.
 */
#include "TipsManager.h"

#include "Tips.h"
#include "TipsGroup.h"
#include "TipsMessages.h"
#include "TipsWindow.h"

#include <AppDefs.h>
#include <Message.h>
#include <MessageRunner.h>
#include <View.h>
#include <Window.h>

using KTipsPrivate::TipsGroup;

namespace {

int32 Int32Of(const BMessage* message, const char* name) {
    int32 value = 0;
    message->FindInt32(name, &value);
    return value;
}

constexpr bigtime_t kPulseInterval = 500000;
constexpr int32 kPortCapacity = 100;
constexpr int32 kFirstDelay = 5;
// How long a pulse waits for a busy window before skipping it.
constexpr bigtime_t kWindowLockTimeout = 250000;
constexpr bigtime_t kQueryTimeout = 5000000;

// Guards fMainTipsManager and the shut-down flag. The manager's thread never
// takes it while the manager is locked by someone waiting for that thread.
std::mutex sMainLock;
bool sShutDown = false;

} // namespace

KTipsManager* KTipsManager::fMainTipsManager = nullptr;

KTipsManager::KTipsManager()
    : BLooper("tips manager", B_NORMAL_PRIORITY, kPortCapacity), fEnabled(true), fCount(0),
      fShownId(0), fLastId(0), fShown(false), fState(kIdle), fDelay(kFirstDelay), fPulses(0) {
    fPulse = std::make_unique<BMessageRunner>(BMessenger(this), BMessage(B_PULSE), kPulseInterval);
    Run();
}

KTipsManager::~KTipsManager() {
    fPulse.reset();
    std::lock_guard<std::mutex> guard(sMainLock);
    if (fMainTipsManager == this)
        fMainTipsManager = nullptr;
}

// If the view is already in a window, the caller must hold that window's lock, as AddFilter
// requires.
KTips* KTipsManager::AddTips(const char* text, BView* view) {
    if (view == nullptr)
        return nullptr;
    // Numbers start at 1, which leaves 0 to mean no tip in fShownId and fLastId.
    auto group = std::make_shared<TipsGroup>(++fCount);
    group->text = text != nullptr ? text : "";
    group->view = view;
    {
        std::lock_guard<std::mutex> guard(fGroupsLock);
        // The filters hold the owning pointers, so a group expires with its last filter; such
        // entries are swept out whenever a tip is added.
        for (auto at = fGroups.begin(); at != fGroups.end();)
            at = at->second.expired() ? fGroups.erase(at) : std::next(at);
        fGroups[group->id] = group;
    }
    const BMessenger manager(this);
    auto* tips = new KTips(group, false, manager); // owned by view from here
    view->AddFilter(tips);
    // Children present now get a filter of their own, because the pointer moving onto them leaves
    // the parent. Deeper views and children added later get none.
    for (int32 i = 0; i < view->CountChildren(); i++)
        view->ChildAt(i)->AddFilter(new KTips(group, true, manager));
    return tips;
}

bool KTipsManager::IsEnabled() const {
    return fEnabled;
}

void KTipsManager::Enable(bool enable) {
    fEnabled = enable;
    if (!enable)
        HideTips(true);
}

// The point is carried along but does not place the tip: TryShow reads the pointer afresh when the
// tip goes up.
void KTipsManager::ShowTips(KTips* tips, BPoint where) {
    if (tips == nullptr)
        return;
    if (find_thread(NULL) == Thread()) {
        if (GroupPtr group = FindGroup(tips->Id()))
            DoShow(group);
        return;
    }
    BMessage show(KTipsPrivate::K_TIPS_SHOW);
    show.AddInt32("id", tips->Id());
    show.AddPoint("where", where);
    BMessenger(this).SendMessage(&show, (BHandler*)nullptr, 0);
}

void KTipsManager::HideTips(bool now) {
    if (find_thread(NULL) == Thread()) {
        DoHide(now);
        return;
    }
    BMessage hide(KTipsPrivate::K_TIPS_HIDE);
    hide.AddBool("now", now);
    BMessenger(this).SendMessage(&hide, (BHandler*)nullptr, 0);
}

int32 KTipsManager::ShownId() {
    return Query("shown id");
}

int32 KTipsManager::PendingDelay() {
    return Query("delay");
}

int32 KTipsManager::PulseCount() {
    return Query("pulses");
}

int32 KTipsManager::Query(const char* name) {
    BMessage reply;
    // The manager's thread must not send itself a query: it would wait for a reply that it alone
    // can give, until the timeout ran out.
    if (find_thread(NULL) == Thread()) {
        AddState(&reply);
    } else {
        BMessage query(KTipsPrivate::K_TIPS_QUERY);
        // A manager that does not answer in time gives 0, which for the shown id reads the same as
        // no tip.
        if (BMessenger(this).SendMessage(&query, &reply, kQueryTimeout, kQueryTimeout) != B_OK)
            return 0;
    }
    return Int32Of(&reply, name);
}

BMessenger KTipsManager::TipsWindow() {
    if (find_thread(NULL) == Thread())
        return fWindow;
    BMessage query(KTipsPrivate::K_TIPS_QUERY);
    BMessage reply;
    BMessenger window;
    if (BMessenger(this).SendMessage(&query, &reply, kQueryTimeout, kQueryTimeout) == B_OK)
        reply.FindMessenger("window", &window);
    return window;
}

void KTipsManager::MessageReceived(BMessage* message) {
    switch (message->what) {
    case B_PULSE:
        fPulses++;
        Pulse();
        break;
    case KTipsPrivate::K_TIPS_SHOW:
        if (GroupPtr group = FindGroup(Int32Of(message, "id")))
            DoShow(group);
        break;
    case KTipsPrivate::K_TIPS_HIDE: {
        bool now = false;
        message->FindBool("now", &now);
        DoHide(now);
    } break;
    case KTipsPrivate::K_TIPS_GONE: {
        // The tip of a view that is gone must not stay up or pending.
        const int32 id = Int32Of(message, "id");
        if (fShownId == id || (fCurrent != nullptr && fCurrent->id == id))
            DoHide(true);
        break;
    }
    case KTipsPrivate::K_TIPS_QUERY: {
        BMessage reply(B_REPLY);
        AddState(&reply);
        message->SendReply(&reply);
        break;
    }
    default:
        BLooper::MessageReceived(message);
    }
}

// The pulse stops first and the tip is told to close while the looper still exists. BLooper::Quit
// comes last because it deletes the object, so no member may be touched after it.
void KTipsManager::Quit() {
    fPulse.reset();
    DoHide(true);
    {
        std::lock_guard<std::mutex> guard(fGroupsLock);
        fGroups.clear();
    }
    BLooper::Quit();
}

void KTipsManager::Pulse() {
    // With fDelay at 5, the Pulse called by DoShow makes it 4, four timed pulses bring it to 0 and
    // the fifth tries to show, a little over two seconds after the request. If TryShow returns
    // false, the steps below still run and the next pulse tries again.
    if (fState == kShowRequested && fCurrent != nullptr && fDelay <= 0 && fCurrent->id != fLastId &&
        TryShow())
        return;
    if (fState == kHideRequested) {
        DoHide(true);
    } else if (fCurrent != nullptr) {
        // The tip just shown is held back for one pulse, so that hiding it and coming straight
        // back does not raise it at once.
        if (fCurrent->id == fLastId)
            fLastId = 0;
        else
            fDelay -= 1;
    } else if (fDelay <= 4) {
        // With no current group the delay climbs back by 2 a pulse, then hovers between 4 and 6,
        // for example 5, 4, 6, 5.
        fDelay += 2;
    } else {
        fDelay -= 1;
    }
}

void KTipsManager::AddState(BMessage* reply) const {
    reply->AddInt32("shown id", fShownId);
    reply->AddMessenger("window", fWindow);
    reply->AddInt32("delay", fDelay);
    reply->AddInt32("pulses", fPulses);
}

KTipsManager::GroupPtr KTipsManager::FindGroup(int32 id) {
    std::lock_guard<std::mutex> guard(fGroupsLock);
    auto at = fGroups.find(id);
    return at != fGroups.end() ? at->second.lock() : nullptr;
}

void KTipsManager::DoShow(const GroupPtr& group) {
    if (!fEnabled)
        return;
    if (fShownId != 0 && fShownId == group->id) {
        // From a view onto its child: the tip stays and a pending hide goes.
        fState = kIdle;
        return;
    }
    // Must precede the two assignments below, since hiding clears fCurrent and fState.
    if (fShown)
        DoHide(true);
    fCurrent = group;
    fState = kShowRequested;
    Pulse();
}

void KTipsManager::DoHide(bool now) {
    // A deferred hide waits for the next pulse, which leaves time for a show from the same group
    // to cancel it.
    if (!now) {
        fState = kHideRequested;
        return;
    }
    // Posted, never locked: the tip window has its own thread and must not
    // keep the manager waiting.
    if (fWindow.IsValid())
        fWindow.SendMessage(B_QUIT_REQUESTED);
    fWindow.Unset();
    fShown = false;
    fShownId = 0;
    fCurrent.reset();
    fState = kIdle;
}

bool KTipsManager::TryShow() {
    BMessenger owner;
    BString text;
    {
        // Copied out and released before the window is locked. Filter takes this lock with its
        // window locked, so holding it while waiting for that window would set the two threads
        // against each other.
        std::lock_guard<std::mutex> guard(fCurrent->lock);
        if (!fCurrent->viewAlive)
            return false;
        owner = fCurrent->owner;
        text = fCurrent->text;
    }
    // Only through the messenger and with a timeout: the view may have left
    // its window, and its window may be busy.
    if (owner.LockTargetWithTimeout(kWindowLockTimeout) != B_OK)
        return false;
    BLooper* looper = nullptr;
    auto* view = dynamic_cast<BView*>(owner.Target(&looper));
    if (looper == nullptr)
        return false;
    bool taken = false;
    BWindow* window = view != nullptr ? view->Window() : nullptr;
    // A window that is not in front yields false, so the request stays and later pulses try again.
    // From here on the looper is locked and has to be unlocked before returning.
    if (window != nullptr && window->IsFront()) {
        taken = true;
        BPoint where;
        uint32 buttons = 0;
        view->GetMouse(&where, &buttons, false);
        // With a button down nothing is shown, yet the result is true: Pulse returns early, and
        // the request stands for the next pulse.
        if (buttons == 0) {
            view->ConvertToScreen(&where);
            // Runs its own thread; quit through fWindow.
            auto* tipsWindow = new KTipsWindow(window, where, text.String());
            fWindow = BMessenger(tipsWindow);
            fShown = true;
            fState = kIdle;
            fShownId = fLastId = fCurrent->id;
        }
    }
    // Held until the tip window is built, so that the owner window passed to it cannot go away
    // meanwhile.
    looper->Unlock();
    return taken;
}

KTipsManager* tips_manager() {
    std::lock_guard<std::mutex> guard(sMainLock);
    // After shut-down no new manager is made, and late callers get null.
    if (KTipsManager::fMainTipsManager == nullptr && !sShutDown)
        KTipsManager::fMainTipsManager = new KTipsManager();
    return KTipsManager::fMainTipsManager;
}

KTips* add_tips(const char* text, BView* view) {
    // Held across AddTips so that a shut-down meanwhile cannot free the manager.
    std::lock_guard<std::mutex> guard(sMainLock);
    if (KTipsManager::fMainTipsManager == nullptr && !sShutDown)
        KTipsManager::fMainTipsManager = new KTipsManager();
    if (KTipsManager::fMainTipsManager == nullptr)
        return nullptr;
    return KTipsManager::fMainTipsManager->AddTips(text, view);
}

void shutdown_tips_manager() {
    KTipsManager* manager = nullptr;
    {
        std::lock_guard<std::mutex> guard(sMainLock);
        sShutDown = true;
        manager = KTipsManager::fMainTipsManager;
        KTipsManager::fMainTipsManager = nullptr;
    }
    // Quit runs with sMainLock released, because it waits for the manager's thread, whose
    // destructor takes that lock.
    if (manager != nullptr && manager->Lock())
        manager->Quit();
}

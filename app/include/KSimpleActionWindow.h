// KSimpleActionWindow: a progress window that performs one action on each
// entry of a refs message, on its own thread "action_name", with a bar for
// the jobs and one for the current job. Subclasses say what the action is
// (KCopyToAction, KCopyFromAction). Nothing opens these yet. Create one with
// new and call RunAction once; it deletes itself when it quits.
#pragma once

#include <KFeedBackParser.h>
#include <Message.h>
#include <OS.h>
#include <Window.h>

#include <atomic>

class BStatusBar;
class KFeedBack;
class KPureEntry;

class KSimpleActionWindow : public BWindow, public KFeedBackParser {
public:
    explicit KSimpleActionWindow(const char* title);
    ~KSimpleActionWindow() override;

    void MessageReceived(BMessage* message) override;
    // Asks the thread to stop after the current entry and waits for it.
    bool QuitRequested() override;

    // The action on one entry, on the window's thread "action_name".
    virtual status_t PerformAction(KPureEntry* entry, KFeedBack* feedback) = 0;

    // Shows the window and starts the thread over the refs message.
    status_t RunAction();

    void ReceiveInfo(const char* text) override;
    void AddJobs(int32 count) override;
    void PrepareJob(const char* name, int64 size) override;
    void JobProgress(int64 bytes) override;

protected:
    BMessage fRefs; // the "refs" to act on

private:
    static int32 ThreadEntry(void* data);
    void Work();
    void StopThread();

    BStatusBar* fJobCount;    // owned by the view tree
    BStatusBar* fJobProgress; // owned by the view tree
    thread_id fThread = -1;
    std::atomic<bool> fQuit{false};
};

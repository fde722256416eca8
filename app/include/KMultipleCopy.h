// KMultipleCopy: the "File Copy..." window of a copy of dropped or pasted
// entries into a folder.
//
// It drives a KActionRecursiveCopy "copy" thread, shows its reports in two
// bars (jobs, current file), asks what to do when the copy reports an error,
// and lets the user pause, resume and stop it. The window thread never kills
// the copy: every stop is cooperative and the window waits for the thread
// before it closes. Create it with new and call Run once; it deletes itself
// when it quits.
#pragma once

#include <KEncapsuledEntry.h>
#include <KFeedBackParser.h>
#include <Message.h>
#include <Window.h>

#include <memory>

class BStatusBar;
class KActionRecursiveCopy;
class KPureEntry;

class KMultipleCopy : public BWindow, public KFeedBackParser {
public:
    KMultipleCopy();
    ~KMultipleCopy() override;

    // Shows the window and starts the copy of every "refs" entry of refs into
    // target; the status of the copy's start. A copy that cannot start shows
    // its error once and the window closes.
    status_t Run(BMessage& refs, KPureEntry* target);

    void MessageReceived(BMessage* message) override;
    // Stops the copy cooperatively and waits for its thread.
    bool QuitRequested() override;

    void ReceiveError(const char* text) override;
    void AddJobs(int32 count) override;
    void PrepareJob(const char* name, int64 size) override;
    void JobProgress(int64 bytes) override;
    void JobDone() override;

    // The copy thread, owned by the window (NULL before Run).
    KActionRecursiveCopy* Copy() const { return fCopy.get(); }

private:
    // Stops the copy and waits until its thread has ended.
    void StopCopy();

    BStatusBar* fJobCount;    // owned by the view tree
    BStatusBar* fJobProgress; // owned by the view tree
    BMessage fRefs;
    KEncapsuledEntry fTarget;
    int32 fTotal = 0;
    int32 fDone = 0;
    // The start failed and its error was already shown.
    bool fStartErrorShown = false;
    std::unique_ptr<KActionRecursiveCopy> fCopy;
};

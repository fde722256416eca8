#include "KMultipleCopy.h"

#include "ProgressWindowParts.h"

#include <Alert.h>
#include <Errors.h>
#include <KActionRecursiveCopy.h>
#include <KFeedBack.h>
#include <KThread.h>
#include <SimplePacker.h>
#include <StatusBar.h>

namespace {

// Posted by Run when the copy could not start.
constexpr uint32 kStartFailed = 'kSFl';

enum { kIgnore = 0, kContinue = 1, kAbort = 2 };

} // namespace

KMultipleCopy::KMultipleCopy()
    : BWindow(BRect(100, 100, 200, 150), "File Copy...", B_FLOATING_WINDOW, 0,
              B_CURRENT_WORKSPACE) {
    wSimplePacker* packer = progress_window::AddMainPacker(this);
    fJobCount = progress_window::AddBar(packer, "job_count", nullptr, false);
    fJobProgress = progress_window::AddBar(packer, "job_progress", "current file:", true);
    progress_window::AddPauseButton(packer, this);
    progress_window::AddStopButton(packer, this);
}

KMultipleCopy::~KMultipleCopy() {
    StopCopy();
}

status_t KMultipleCopy::Run(BMessage& refs, KPureEntry* target) {
    fDone = 0;
    fTarget.SetTo(target);
    fRefs = refs;
    // Made before the window runs: the window thread reads it from then on.
    KFeedBack feedback(this);
    fCopy = std::make_unique<KActionRecursiveCopy>(&feedback);
    Show();
    status_t status =
        fTarget.Entry() != nullptr ? fCopy->SetTo(&fRefs, fTarget.Entry()) : B_BAD_VALUE;
    if (status == B_OK)
        status = fCopy->Run();
    if (status != B_OK) {
        BMessage failed(kStartFailed);
        failed.AddInt32("status", status);
        PostMessage(&failed);
    }
    return status;
}

void KMultipleCopy::MessageReceived(BMessage* message) {
    if (ParseFeedBackMessage(message))
        return;
    switch (message->what) {
    case K_PAUSE_RESUME:
        progress_window::PauseOrResume(fCopy.get());
        break;
    case K_STOP:
        // A paused copy is woken and stops as well. The rest of the list is
        // not copied either, so the window has nothing left to show.
        StopCopy();
        PostMessage(B_QUIT_REQUESTED);
        break;
    case kStartFailed:
        if (!fStartErrorShown) {
            const status_t status = message->GetInt32("status", B_ERROR);
            fStartErrorShown = true;
            (new BAlert("Copy Error", progress_window::TextOrUnknown(strerror_status(status)), "OK",
                        NULL, NULL, B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT))
                ->Go();
        }
        PostMessage(B_QUIT_REQUESTED);
        break;
    case K_ACTION_END:
        PostMessage(B_QUIT_REQUESTED);
        break;
    default:
        BWindow::MessageReceived(message);
    }
}

bool KMultipleCopy::QuitRequested() {
    StopCopy();
    return true;
}

void KMultipleCopy::StopCopy() {
    progress_window::StopAndWait(fCopy.get());
}

void KMultipleCopy::ReceiveError(const char* text) {
    // Without a thread the error is the start's own: it is shown once, and
    // the window closes.
    if (!fCopy || fCopy->Thread() < 0) {
        if (!fStartErrorShown) {
            fStartErrorShown = true;
            (new BAlert("Copy Error", progress_window::TextOrUnknown(text), "OK", NULL, NULL,
                        B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT))
                ->Go();
        }
        return;
    }
    BAlert* alert =
        new BAlert("Copy Error", progress_window::TextOrUnknown(text), "Ignore", "Continue",
                   "Abort", B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
    switch (alert->Go()) {
    case kAbort:
        fTotal = -1;
        StopCopy();
        JobDone();
        break;
    case kIgnore:
    case kContinue:
    default:
        // The thread waits for the answer; the failed file counts as failed
        // and the copy goes on with the next one.
        fCopy->Resume();
        break;
    }
}

void KMultipleCopy::AddJobs(int32 count) {
    fTotal += count;
    fJobCount->SetMaxValue(static_cast<float>(fTotal));
}

void KMultipleCopy::PrepareJob(const char* name, int64 size) {
    fJobProgress->Reset(name);
    fJobProgress->SetMaxValue(static_cast<float>(size));
}

void KMultipleCopy::JobProgress(int64 bytes) {
    fJobProgress->Update(static_cast<float>(bytes));
}

void KMultipleCopy::JobDone() {
    fDone += 1;
    if (fDone >= fTotal)
        PostMessage(B_QUIT_REQUESTED);
    else
        fJobCount->Update(1);
}

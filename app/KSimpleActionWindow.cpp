/*
 * Runs one action over a list of entries on a worker thread and shows its progress. A subclass
 * fills fRefs and supplies PerformAction; RunAction then starts Work, which calls it for each
 * entry and reports to the window through KFeedBack. The closing K_ACTION_END makes the window
 * quit. Stopping sets fQuit and waits for the thread.
 */
#include "KSimpleActionWindow.h"

#include "ProgressWindowParts.h"

#include <KEncapsuledEntry.h>
#include <KFeedBack.h>
#include <SimplePacker.h>
#include <StatusBar.h>

KSimpleActionWindow::KSimpleActionWindow(const char* title)
    : BWindow(BRect(100, 100, 200, 150), title, B_FLOATING_WINDOW, 0, B_CURRENT_WORKSPACE) {
    wSimplePacker* packer = progress_window::AddMainPacker(this);
    fJobCount = progress_window::AddBar(packer, "job_count", nullptr, false);
    fJobProgress = progress_window::AddBar(packer, "job_progress", "current file:", true);
    progress_window::AddPauseButton(packer, this);
    progress_window::AddStopButton(packer, this);
}

KSimpleActionWindow::~KSimpleActionWindow() {
    StopThread();
}

status_t KSimpleActionWindow::RunAction() {
    Show();
    // A new thread starts suspended and runs only after resume_thread. A negative id is itself the
    // error code, which is why it is returned as the status.
    fThread = spawn_thread(&KSimpleActionWindow::ThreadEntry, "action_name", 10, this);
    if (fThread < 0) {
        const status_t status = fThread;
        PostMessage(B_QUIT_REQUESTED);
        return status;
    }
    return resume_thread(fThread);
}

int32 KSimpleActionWindow::ThreadEntry(void* data) {
    static_cast<KSimpleActionWindow*>(data)->Work();
    return B_OK;
}

// Runs on the worker thread. fQuit is read between entries, so a stop waits for the current one to
// finish. The result of PerformAction is not used, so one failed entry does not end the list.
void KSimpleActionWindow::Work() {
    KFeedBack feedback(this);
    type_code type;
    int32 count = 0;
    if (fRefs.GetInfo("refs", &type, &count) != B_OK)
        count = 0;
    feedback.AddJobs(count);
    entry_ref ref;
    for (int32 index = 0; !fQuit.load() && fRefs.FindRef("refs", index, &ref) == B_OK; ++index) {
        KEncapsuledEntry entry(&ref);
        if (entry.Entry() != nullptr)
            PerformAction(entry.Entry(), &feedback);
    }
    feedback.SendMessage(K_ACTION_END);
}

// Setting fThread to -1 lets the stop button, QuitRequested and the destructor each call this, and
// only the first one waits.
void KSimpleActionWindow::StopThread() {
    if (fThread < 0)
        return;
    fQuit.store(true);
    status_t result;
    wait_for_thread(fThread, &result);
    fThread = -1;
}

void KSimpleActionWindow::MessageReceived(BMessage* message) {
    if (ParseFeedBackMessage(message))
        return;
    switch (message->what) {
    case K_ACTION_END:
        PostMessage(B_QUIT_REQUESTED);
        break;
    case K_STOP:
        StopThread();
        PostMessage(B_QUIT_REQUESTED);
        break;
    default:
        BWindow::MessageReceived(message);
    }
}

bool KSimpleActionWindow::QuitRequested() {
    StopThread();
    return true;
}

void KSimpleActionWindow::ReceiveInfo(const char* text) {
    fJobCount->SetText(text);
}

void KSimpleActionWindow::AddJobs(int32 count) {
    fJobCount->SetMaxValue(fJobCount->MaxValue() + static_cast<float>(count));
}

void KSimpleActionWindow::PrepareJob(const char* name, int64 size) {
    fJobProgress->Reset(name);
    fJobProgress->SetMaxValue(static_cast<float>(size));
    // Counted when a job begins, so the bar includes the one in progress.
    fJobCount->Update(1);
}

void KSimpleActionWindow::JobProgress(int64 bytes) {
    fJobProgress->Update(static_cast<float>(bytes));
}

/*
 * Copies a single file on a separate thread and closes when that copy ends, fails or is stopped.
 * Run starts the thread, whose reports come back through MessageReceived to the progress methods.
 * Each way out waits for the thread before the window goes, since the thread reports to it.
 */
#include "KSingleShootCopy.h"

#include "ProgressWindowParts.h"

#include <Alert.h>
#include <KActionFileCopy.h>
#include <KFeedBack.h>
#include <SimplePacker.h>
#include <StatusBar.h>

KSingleShootCopy::KSingleShootCopy()
    : BWindow(BRect(100, 100, 200, 150), "File Copy...", B_FLOATING_WINDOW, 0,
              B_CURRENT_WORKSPACE) {
    wSimplePacker* packer = progress_window::AddMainPacker(this);
    fProgress = progress_window::AddBar(packer, "job_progress", "current file:", true);
    progress_window::AddPauseButton(packer, this);
    progress_window::AddStopButton(packer, this);
}

KSingleShootCopy::~KSingleShootCopy() {
    progress_window::StopAndWait(fCopy.get());
}

status_t KSingleShootCopy::Run(entry_ref* source, entry_ref* target) {
    KFeedBack feedback(this);
    // Made before Show, because the window thread uses fCopy as soon as a button is pressed.
    fCopy = std::make_unique<KActionFileCopy>(&feedback);
    Show();
    status_t status = fCopy->SetTo(source, target);
    if (status == B_OK)
        status = fCopy->Run();
    // The window is already running by now, so a failed start has to close it by message.
    if (status != B_OK)
        PostMessage(B_QUIT_REQUESTED);
    return status;
}

void KSingleShootCopy::MessageReceived(BMessage* message) {
    if (ParseFeedBackMessage(message))
        return;
    switch (message->what) {
    case K_PAUSE_RESUME:
        progress_window::PauseOrResume(fCopy.get());
        break;
    case K_STOP:
        progress_window::StopAndWait(fCopy.get());
        PostMessage(B_QUIT_REQUESTED);
        break;
    case K_ACTION_END:
        PostMessage(B_QUIT_REQUESTED);
        break;
    default:
        BWindow::MessageReceived(message);
    }
}

bool KSingleShootCopy::QuitRequested() {
    progress_window::StopAndWait(fCopy.get());
    return true;
}

void KSingleShootCopy::ReceiveError(const char* text) {
    BAlert* alert =
        new BAlert("Copy Error", progress_window::TextOrUnknown(text), "Retry", "Ignore", "Abort",
                   B_WIDTH_AS_USUAL, B_OFFSET_SPACING, B_WARNING_ALERT);
    // The buttons count from 0, so 2 is Abort and stops the thread. Retry and Ignore both wake it,
    // as it is waiting for the answer and could not end otherwise.
    const int32 answer = alert->Go();
    // The one file failed whatever the answer: the copy ends either way.
    if (fCopy && fCopy->Thread() >= 0) {
        if (answer == 2)
            progress_window::StopAndWait(fCopy.get());
        else
            fCopy->Resume();
    }
    JobDone();
}

void KSingleShootCopy::PrepareJob(const char* name, int64 size) {
    fProgress->Reset(name);
    fProgress->SetMaxValue(static_cast<float>(size));
}

void KSingleShootCopy::JobProgress(int64 bytes) {
    fProgress->Update(static_cast<float>(bytes));
}

// With just one file, the first finished job is also the last.
void KSingleShootCopy::JobDone() {
    PostMessage(B_QUIT_REQUESTED);
}

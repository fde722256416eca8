// The pieces every progress window is made of: its messages, its packer,
// its status bars and its pause/play and stop buttons, laid out the same way
// in each (bars at the top, buttons in a row below them).
#pragma once

#include <KThread.h>
#include <SupportDefs.h>

class BStatusBar;
class BWindow;
class KBitmapButton;
class wSimplePacker;

enum : uint32 {
    // The window's work is over: it closes.
    K_ACTION_END = 'kEND',
    // "pause/play": pause a running job, resume a paused one.
    K_PAUSE_RESUME = 'kPOS',
    // "stop": end the job.
    K_STOP = 'kSTP',
};

namespace progress_window {

// The packer "main" filling window (adopted by its view tree), growing the
// window to fit what is packed into it.
wSimplePacker* AddMainPacker(BWindow* window);
// A status bar packed at the top of packer (which adopts it); a progress bar
// (current file) has the progress colour.
BStatusBar* AddBar(wSimplePacker* packer, const char* name, const char* label, bool progress);
// The "pause/play" toggle and the "stop" button, packed from the left and
// aimed at window; the packer adopts them.
KBitmapButton* AddPauseButton(wSimplePacker* packer, BWindow* window);
KBitmapButton* AddStopButton(wSimplePacker* packer, BWindow* window);

// "pause/play" on a copy thread (KActionRecursiveCopy, KActionFileCopy): a
// running copy pauses at its next check, a paused one goes on.
template <class Copy> void PauseOrResume(Copy* copy) {
    if (copy == nullptr)
        return;
    const int32 state = copy->State();
    if (state == KThread::K_THREAD_RUNNING)
        copy->SuspendRequested();
    else if (state == KThread::K_THREAD_SUSPENDED)
        copy->Resume();
}

// What an alert says of a failure: its text, or "unknown error" when it has none.
const char* TextOrUnknown(const char* text);

// Stops a copy thread cooperatively (a paused or waiting one is woken) and
// waits for it; nothing when it never started.
template <class Copy> void StopAndWait(Copy* copy) {
    if (copy == nullptr || copy->Thread() < 0)
        return;
    if (copy->State() != KThread::K_THREAD_FINISHED)
        copy->QuitRequested();
    copy->WaitFor();
}

} // namespace progress_window

// AddOnWindow: the browser window of a run inside another program, opened by
// the add-on entry process_refs. No application of ours counts it, so its
// File menu has no "Quit", and Command-Q does not reach the host either: only
// the window closes, never the program it runs in.
//
// The windows of one run share a count and the semaphore "CorVaneAddOnLock".
// The caller of BeginRun holds one count of its own while it makes the
// windows, so a window closed in that time cannot end the run; each window's
// end lowers the count and tests it in one atomic step, so the last end, and
// only it, releases the semaphore. EndRun then waits for every window's
// thread, not just the last one's: a window's views still run (and reach the
// feeder pool) after its count is given back.
#pragma once

#include <OS.h>

#include "MyWindow.h"

class BEntry;

class AddOnWindow : public MyWindow {
public:
    // A browser window on `folder` (its folder when it is a file), counted in
    // the run and shown; it deletes itself when it quits. The icon size is
    // taken for the callers' sake only.
    AddOnWindow(const char* title, BEntry* folder, int32 iconSize = 16);
    // Gives the window's count back; the last one releases the semaphore.
    ~AddOnWindow() override;

    // Starts a run: makes the semaphore and takes the caller's own count.
    // The semaphore's error when it cannot be made (no run then).
    static status_t BeginRun();
    // Gives the caller's count back, waits until every window of the run has
    // ended and its thread is gone, then deletes the semaphore. Once per
    // successful BeginRun, from a thread that is none of the windows'.
    static void EndRun();
};

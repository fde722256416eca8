/*
 * Drives a window on its own thread from the test thread, by lock or by message, and polls for
 * changes that arrive later.
 */
#include "TipsFixture.h"

#include <Message.h>
#include <OS.h>

#include <gtest/gtest.h>

namespace tips_test {

ShownWindow::ShownWindow(BRect frame)
    : fWindow(new BWindow(frame, "tips test", B_TITLED_WINDOW, 0)) {}

ShownWindow::~ShownWindow() {
    if (fWindow->Thread() >= 0) {
        // A running looper must be locked by whoever calls Quit.
        fWindow->Lock();
        fWindow->Quit();
    } else {
        fWindow->Quit();
    }
}

void ShownWindow::Show() {
    fWindow->Show();
    Sync();
}

void ShownWindow::Sync() {
    BMessage ping('tsyn');
    BMessage reply;
    // Messages queued earlier are handled before the reply, so don't call this with the window
    // locked: the reply would time out after 20 seconds.
    ASSERT_EQ(BMessenger(fWindow).SendMessage(&ping, &reply, 20000000, 20000000), B_OK);
}

void ShownWindow::Locked(const std::function<void()>& work) {
    ASSERT_TRUE(fWindow->Lock());
    work();
    fWindow->Unlock();
}

bool WaitUntil(const std::function<bool()>& done, bigtime_t timeout) {
    const bigtime_t until = system_time() + timeout;
    while (!done()) {
        // done() runs before this check, so even a zero timeout tests it once.
        if (system_time() > until)
            return false;
        snooze(20000);
    }
    return true;
}

bool WithWindow(const BMessenger& messenger, const std::function<void(BWindow*)>& work) {
    if (messenger.LockTargetWithTimeout(5000000) != B_OK)
        return false;
    BLooper* looper = nullptr;
    messenger.Target(&looper);
    auto* window = dynamic_cast<BWindow*>(looper);
    if (window != nullptr)
        work(window);
    // Releases the messenger's lock even when the target is not a window.
    if (looper != nullptr)
        looper->Unlock();
    return window != nullptr;
}

} // namespace tips_test

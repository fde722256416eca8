// Helpers for the tool-tip tests: a shown headless window quit at the end of
// the test, waiting for a condition with a timeout, and reading a window that
// runs its own thread through its messenger.
#pragma once

#include <Messenger.h>
#include <Rect.h>
#include <Window.h>

#include <functional>

namespace tips_test {

// A titled window shown (and so in front) for a test, quit when it ends.
class ShownWindow {
public:
    explicit ShownWindow(BRect frame = BRect(100, 100, 299, 199));
    ~ShownWindow();

    BWindow* operator->() const { return fWindow; }
    BWindow* Get() const { return fWindow; }
    // Shows the window and waits until it has handled its first update.
    void Show();
    // A round trip through the window's queue.
    void Sync();
    void Locked(const std::function<void()>& work);

private:
    BWindow* fWindow; // owned until Quit
};

// Polls until done() holds or the timeout passes; answers done().
bool WaitUntil(const std::function<bool()>& done, bigtime_t timeout = 15000000);

// Runs work on the window a messenger names, with that window locked;
// false when it is gone.
bool WithWindow(const BMessenger& messenger, const std::function<void(BWindow*)>& work);

} // namespace tips_test

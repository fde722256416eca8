// Helpers for the pane tests: a shown headless window that records what
// reaches it and answers open requests like the browser window does, and
// waits for the background listings of a pane's lists.
#pragma once

#include <EntryRef.h>
#include <Message.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

class KOutlineEntryListView;

namespace pane_test {

// A titled window that keeps a copy of every message its own handler gets
// (those the views pass on up to it) and answers K_OPEN_REQUESTED for a
// folder with a K_OPEN reply, as the browser window does.
class RecordingWindow : public BWindow {
public:
    explicit RecordingWindow(BRect frame = BRect(50, 50, 649, 449));
    void MessageReceived(BMessage* message) override;
    // Copies of the messages received so far with that code (window locked).
    std::vector<BMessage> Received(uint32 what) const;
    void Forget() { fReceived.clear(); }

private:
    std::vector<BMessage> fReceived;
};

// Owns a RecordingWindow holding one view; the window quits at the end.
class PaneWindow {
public:
    // view is adopted by the window (NULL: an empty window).
    explicit PaneWindow(BView* view = nullptr);
    ~PaneWindow();
    PaneWindow(const PaneWindow&) = delete;
    PaneWindow& operator=(const PaneWindow&) = delete;

    RecordingWindow* Window() const { return fWindow; }
    void Locked(const std::function<void()>& work) const;
    // Everything posted so far handled and drawn.
    void Sync() const;
    // Waits until none of the lists runs a listing or holds pending rows.
    bool Settle(const std::function<std::vector<KOutlineEntryListView*>()>& lists,
                bigtime_t timeout = 10000000) const;

private:
    RecordingWindow* fWindow; // owned until Quit
};

// Names of the visible rows of a list, in order, a '.' in front per level
// (window locked by the caller).
std::vector<std::string> VisibleRows(KOutlineEntryListView* list);
// The same over the full list, collapsed rows included.
std::vector<std::string> AllRows(KOutlineEntryListView* list);
// Leaf names of the "refs" of a message, in order.
std::vector<std::string> RefNames(const BMessage& message);
// Whether the whole of `view` is in sight: shown, and inside the bounds of
// each of its ancestors and of the window (window locked by the caller).
::testing::AssertionResult WhollyShown(BView* view);

} // namespace pane_test

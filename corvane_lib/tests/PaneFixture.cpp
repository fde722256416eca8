/*
 * Puts a view in a shown window that records its messages, and reads lists, messages and layout
 * back for comparison. The window's thread fills the record while tests read it under the lock
 * taken by Locked. Sync sends a ping that RecordingWindow answers, and Settle repeats Sync and a
 * look at the lists until their listings are done. The free functions take no lock themselves.
 */
#include "PaneFixture.h"

#include <Entry.h>
#include <Messenger.h>
#include <OS.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "DirectoryEntryItem.h"
#include "OutlineEntryListView.h"
#include "PaneMessages.h"

namespace pane_test {

namespace headless = BPrivate::headless;

RecordingWindow::RecordingWindow(BRect frame) : BWindow(frame, "pane test", B_TITLED_WINDOW, 0) {}

void RecordingWindow::MessageReceived(BMessage* message) {
    // Copied before any handling, so answered messages are recorded too, the pings of Sync among
    // them.
    fReceived.push_back(*message);
    if (message->what == K_OPEN_REQUESTED) {
        entry_ref ref;
        // Looks at the first ref only. A file, or a message without refs, gets no K_OPEN reply.
        if (message->FindRef("refs", &ref) == B_OK) {
            BEntry entry(&ref);
            if (entry.IsDirectory()) {
                BMessage reply(K_OPEN);
                reply.AddRef("refs", &ref);
                message->SendReply(&reply);
            }
        }
        return;
    }
    if (message->what == 'tsyn') {
        message->SendReply('tsyn');
        return;
    }
    BWindow::MessageReceived(message);
}

std::vector<BMessage> RecordingWindow::Received(uint32 what) const {
    std::vector<BMessage> out;
    for (const BMessage& message : fReceived) {
        if (message.what == what)
            out.push_back(message);
    }
    return out;
}

// The view is added before Show, so it is attached by the time the constructor returns.
PaneWindow::PaneWindow(BView* view) : fWindow(new RecordingWindow()) {
    if (view != nullptr)
        fWindow->AddChild(view);
    fWindow->Show();
    Sync();
}

// Quit needs the lock and takes the window's views with it, so pointers to them end here.
PaneWindow::~PaneWindow() {
    fWindow->Lock();
    fWindow->Quit();
}

void PaneWindow::Locked(const std::function<void()>& work) const {
    ASSERT_TRUE(fWindow->Lock());
    work();
    fWindow->Unlock();
}

// Must run without the window lock, because the window's own thread has to answer the ping.
void PaneWindow::Sync() const {
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    BMessage ping('tsyn');
    BMessage reply;
    ASSERT_EQ(BMessenger(fWindow).SendMessage(&ping, &reply, 20000000, 20000000), B_OK);
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
}

// Takes a function instead of a fixed set of lists because a pane may replace its list while
// messages are handled. The function is called afresh in each round, under the lock.
bool PaneWindow::Settle(const std::function<std::vector<KOutlineEntryListView*>()>& lists,
                        bigtime_t timeout) const {
    const bigtime_t end = system_time() + timeout;
    bool idle = false;
    while (!idle && system_time() < end) {
        // Messages in flight (selection notices, replies) may start listings.
        Sync();
        // Assumed idle until one list reports a running listing or pending rows, so an empty set
        // counts as settled.
        idle = true;
        Locked([&] {
            for (KOutlineEntryListView* list : lists()) {
                if (list->CountRunningListings() != 0 || list->CountPendingRows() != 0)
                    idle = false;
            }
        });
        if (!idle)
            snooze(5000);
    }
    Sync();
    return idle;
}

namespace {

std::vector<std::string> rows_of(KOutlineEntryListView* list, bool full) {
    std::vector<std::string> rows;
    const int32 count = full ? list->FullListCountItems() : list->CountItems();
    for (int32 i = 0; i < count; ++i) {
        BListItem* item = full ? list->FullListItemAt(i) : list->ItemAt(i);
        auto* row = dynamic_cast<KDirectoryEntryItem*>(item);
        // Items of another class are skipped, so the result can be shorter than the list's count.
        if (row != nullptr)
            rows.push_back(std::string(row->OutlineLevel(), '.') + row->Name());
    }
    return rows;
}

} // namespace

std::vector<std::string> VisibleRows(KOutlineEntryListView* list) {
    return rows_of(list, false);
}

std::vector<std::string> AllRows(KOutlineEntryListView* list) {
    return rows_of(list, true);
}

std::vector<std::string> RefNames(const BMessage& message) {
    std::vector<std::string> names;
    entry_ref ref;
    // FindRef fails at the first index past the end, which stops the loop; a message without refs
    // gives an empty vector.
    for (int32 i = 0; message.FindRef("refs", i, &ref) == B_OK; ++i)
        names.emplace_back(ref.name != nullptr ? ref.name : "");
    return names;
}

::testing::AssertionResult WhollyShown(BView* view) {
    // A null view is a failed assertion and not a crash, so callers may pass a scroll bar that was
    // not found.
    if (view == nullptr || view->Window() == nullptr)
        return ::testing::AssertionFailure() << "no view in a window";
    if (view->IsHidden())
        return ::testing::AssertionFailure() << view->Name() << " is hidden";
    BRect rect = view->Frame();
    for (BView* parent = view->Parent(); parent != nullptr; parent = parent->Parent()) {
        // At each step rect is in the coordinates of parent, as Bounds is. A view at 10 to 50
        // inside an unscrolled parent whose left edge is at 100 becomes 110 to 150 for the next
        // ancestor.
        if (!parent->Bounds().Contains(rect))
            return ::testing::AssertionFailure() << view->Name() << " leaves " << parent->Name();
        rect = parent->ConvertToParent(rect);
    }
    // The loop ended at the topmost view, so rect is now in window coordinates.
    if (!view->Window()->Bounds().Contains(rect))
        return ::testing::AssertionFailure() << view->Name() << " leaves the window";
    return ::testing::AssertionSuccess();
}

} // namespace pane_test

/*
 * Builds real folders on disk and shows an outline list over them in a headless window, so that
 * tests can compare rows as plain strings. Once the window is shown, the list is touched under the
 * window lock, through Locked. Waiting happens with the lock released, because the window's thread
 * needs it to deliver listing results. Open and ExpandAndList start a listing and end in Settle,
 * which polls the list's counters and then lets Sync drain messages and drawing.
 */
#include "OutlineListFixture.h"

#include <Entry.h>
#include <Messenger.h>
#include <Node.h>
#include <OS.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DirectoryEntryItem.h"

namespace outline_test {

namespace headless = BPrivate::headless;

// With TMPDIR unset or empty, the name "x" gives /tmp/x. A tree left there is removed first, so
// two live objects must not share a name.
Scratch::Scratch(const std::string& name) {
    const char* base = std::getenv("TMPDIR");
    fPath = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + name;
    std::filesystem::remove_all(fPath);
    std::filesystem::create_directories(fPath);
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
Scratch::~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
}

// Entries are made in order and a file does not create its parents, so "sub/" has to come before
// "sub/inner".
void Scratch::Make(const std::vector<std::string>& entries) const {
    for (const std::string& entry : entries) {
        if (!entry.empty() && entry.back() == '/') {
            std::filesystem::create_directories(Sub(entry));
            continue;
        }
        // The file's content is its own relative path, which also sets its size: "a" holds one
        // byte.
        std::ofstream(Sub(entry)) << entry;
    }
}

entry_ref Scratch::Ref(const std::string& relative) const {
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path((relative.empty() ? fPath : Sub(relative)).c_str(), &ref), B_OK);
    return ref;
}

node_ref Scratch::Node(const std::string& relative) const {
    entry_ref ref = Ref(relative);
    BNode node(&ref);
    node_ref out;
    EXPECT_EQ(node.GetNodeRef(&out), B_OK);
    return out;
}

// The list is added before Show, so it is in place when the window's thread starts; Sync then
// waits for the first drawing.
ListWindow::ListWindow(uint32 listFlags, icon_size size)
    : fWindow(new BWindow(BRect(50, 50, 449, 449), "outline list test", B_TITLED_WINDOW, 0)) {
    fList = new KOutlineEntryListView(fWindow->Bounds(), "list", size, listFlags, B_FOLLOW_ALL,
                                      B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    fWindow->AddChild(fList);
    fWindow->Show();
    Sync();
}

// Quit needs the lock and deletes the window together with the list it holds.
ListWindow::~ListWindow() {
    fWindow->Lock();
    fWindow->Quit();
}

// An ASSERT that fails inside work returns from work alone, so Unlock still runs. If Lock fails,
// work is skipped and the caller goes on.
void ListWindow::Locked(const std::function<void()>& work) const {
    ASSERT_TRUE(fWindow->Lock());
    work();
    fWindow->Unlock();
}

// The reply's content is not read: its arrival shows that messages queued before the ping were
// handled. The caller must not hold the lock, or the window could not answer within the 20
// seconds.
void ListWindow::Sync() const {
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    BMessage ping('tsyn');
    BMessage reply;
    ASSERT_EQ(BMessenger(fWindow).SendMessage(&ping, &reply, 20000000, 20000000), B_OK);
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
}

bool ListWindow::ExpandAndList(KDirectoryEntryItem* row) const {
    Locked([&] {
        fList->Expand(row);
        row->ListDirectory(fList);
    });
    return Settle();
}

bool ListWindow::Settle(bigtime_t timeout) const {
    const bool settled = WaitUntil(
        [this] {
            // Starts false on each poll, so a lock that fails counts as still busy.
            bool idle = false;
            Locked([&] {
                idle = fList->CountRunningListings() == 0 && fList->CountPendingRows() == 0;
            });
            return idle;
        },
        timeout);
    Sync();
    return settled;
}

// Settles even when SetDirectory refuses, and hands its status back for the test to judge.
status_t ListWindow::Open(const std::string& path, bool force) const {
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
    status_t status = B_ERROR;
    Locked([&] { status = fList->SetDirectory(&ref, force); });
    EXPECT_TRUE(Settle());
    return status;
}

std::vector<std::string> ListWindow::Rows() const {
    std::vector<std::string> rows;
    Locked([&] {
        for (int32 i = 0; i < fList->FullListCountItems(); ++i) {
            auto* row = dynamic_cast<KDirectoryEntryItem*>(fList->FullListItemAt(i));
            if (row == nullptr)
                continue;
            // A row "inner" at level 1 reads ".inner".
            rows.push_back(std::string(row->OutlineLevel(), '.') + row->Name());
        }
    });
    return rows;
}

// Searches the visible rows, giving -1 for a collapsed or missing one, whereas RowNamed searches
// the full list. In both the first match wins.
int32 ListWindow::IndexOfName(const std::string& name) const {
    int32 index = -1;
    Locked([&] {
        for (int32 i = 0; i < fList->CountItems() && index < 0; ++i) {
            auto* row = dynamic_cast<KDirectoryEntryItem*>(fList->ItemAt(i));
            if (row != nullptr && name == row->Name())
                index = i;
        }
    });
    return index;
}

KDirectoryEntryItem* ListWindow::RowNamed(const std::string& name) const {
    KDirectoryEntryItem* found = nullptr;
    Locked([&] {
        for (int32 i = 0; i < fList->FullListCountItems() && found == nullptr; ++i) {
            auto* row = dynamic_cast<KDirectoryEntryItem*>(fList->FullListItemAt(i));
            if (row != nullptr && name == row->Name())
                found = row;
        }
    });
    return found;
}

// The condition is tested before the clock, so one that already holds succeeds even with a zero
// timeout.
bool WaitUntil(const std::function<bool()>& done, bigtime_t timeout) {
    const bigtime_t end = system_time() + timeout;
    while (!done()) {
        if (system_time() > end)
            return false;
        snooze(5000);
    }
    return true;
}

} // namespace outline_test

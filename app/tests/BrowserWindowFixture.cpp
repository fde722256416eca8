/*
 * Drives a real MyWindow from the test's thread while the window handles messages on its own.
 * Tests build files in a temporary folder, open a window on it, post messages, and then use Sync
 * or one of the polling waits before they look at the result. Whatever reads views goes through
 * Locked, which holds the window's lock for the length of one callback. Sync and the waits must be
 * called without that lock, since the window needs it to work through its queue.
 */
#include "BrowserWindowFixture.h"

#include <Entry.h>
#include <ListItem.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <View.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "BrowserCommands.h"
#include "CorvanePrefs.h"
#include "EntryItem.h"
#include "MyWindow.h"
#include "OutlineEntryListView.h"

namespace browser_test {

namespace {

// Sent only for its reply; what the reply says does not matter.
constexpr uint32 kSyncCommand = 'tSyn';

} // namespace

FixtureFolder::FixtureFolder() {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and the
    // finished name is read back from it.
    std::string pattern = ::testing::TempDir() + "browser-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    fPath = pattern;
}

FixtureFolder::~FixtureFolder() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(fPath, ignored);
}

std::string FixtureFolder::PathOf(const std::string& relative) const {
    return relative.empty() ? fPath : fPath + "/" + relative;
}

void FixtureFolder::Make(const std::string& relative, size_t size) {
    // "sub/" becomes the folder "sub", parents included. A file gets no such help: its folder must
    // exist first, because ofstream does not create one.
    if (!relative.empty() && relative.back() == '/') {
        std::filesystem::create_directories(PathOf(relative.substr(0, relative.size() - 1)));
        return;
    }
    std::ofstream out(PathOf(relative), std::ios::binary);
    out << std::string(size, 'x');
}

entry_ref FixtureFolder::Ref(const std::string& relative) const {
    BEntry entry(PathOf(relative).c_str());
    entry_ref ref;
    EXPECT_EQ(entry.GetRef(&ref), B_OK) << relative;
    return ref;
}

ShownBrowser::ShownBrowser(const char* folder) {
    BEntry entry;
    if (folder != nullptr)
        entry.SetTo(folder);
    fWindow = new MyWindow("browser", folder != nullptr ? &entry : nullptr);
    fWindow->Show();
    Sync();
}

ShownBrowser::~ShownBrowser() {
    // Quit needs the lock and destroys the window together with it, so no Unlock follows.
    if (fWindow->Lock())
        fWindow->Quit();
}

// Sends a message and waits for the reply, which can come only after everything queued earlier was
// handled. The wait for idle then covers the drawing that this work caused.
void ShownBrowser::Sync() {
    BMessenger messenger(fWindow);
    BMessage reply;
    BMessage sync(kSyncCommand);
    messenger.SendMessage(&sync, &reply, kTimeout, kTimeout);
    EXPECT_EQ(BPrivate::headless::WaitForIdle(kTimeout), B_OK);
}

// A failed ASSERT inside the callback leaves only the callback, so the window is still unlocked
// afterwards.
void ShownBrowser::Locked(const std::function<void()>& work) {
    ASSERT_TRUE(fWindow->Lock());
    work();
    fWindow->Unlock();
}

// Returns once the message is delivered, not once it is handled; call Sync before checking its
// effect.
void ShownBrowser::Post(BMessage* message) {
    ASSERT_EQ(BMessenger(fWindow).SendMessage(message, static_cast<BHandler*>(nullptr), kTimeout),
              B_OK);
}

KOutlineEntryListView* ShownBrowser::List() const {
    return dynamic_cast<KOutlineEntryListView*>(fWindow->FindView("dir_list"));
}

std::vector<std::string> ShownBrowser::Rows(bool visibleWithLevels) {
    std::vector<std::string> rows;
    Locked([&] {
        KOutlineEntryListView* list = List();
        if (list == nullptr)
            return;
        // Brings in entries the list still holds back, so the rows read are up to date.
        list->FlushPending();
        // With levels, only rows under expanded parents count: "inner.txt" in an open "sub" reads
        // as two spaces and the name. Otherwise the full list is walked and anything below level 0
        // is skipped.
        if (visibleWithLevels) {
            for (int32 i = 0; i < list->CountItems(); i++) {
                auto* row = dynamic_cast<KEntryItem*>(list->ItemAt(i));
                if (row != nullptr)
                    rows.push_back(std::string(2 * row->OutlineLevel(), ' ') + row->Name());
            }
            return;
        }
        for (int32 i = 0; i < list->FullListCountItems(); i++) {
            auto* row = dynamic_cast<KEntryItem*>(list->FullListItemAt(i));
            if (row != nullptr && row->OutlineLevel() == 0)
                rows.push_back(row->Name());
        }
    });
    return rows;
}

bool ShownBrowser::WaitRows(const std::vector<std::string>& expected, bool visibleWithLevels) {
    // 10000000 / 10000 gives up to 1000 tries, 10 ms apart; time spent reading the rows is not
    // counted. One last look follows the final pause.
    for (bigtime_t waited = 0; waited < kTimeout; waited += 10000) {
        if (Rows(visibleWithLevels) == expected)
            return true;
        snooze(10000);
    }
    return Rows(visibleWithLevels) == expected;
}

// The lock is released between tries, or the window could never reach the awaited state. The
// condition already runs under it and must not call Sync.
bool ShownBrowser::WaitFor(const std::function<bool()>& condition) {
    for (bigtime_t waited = 0; waited < kTimeout; waited += 10000) {
        bool holds = false;
        Locked([&] { holds = condition(); });
        if (holds)
            return true;
        snooze(10000);
    }
    return false;
}

// When no view has that name, the point comes back unconverted.
BPoint ShownBrowser::OnScreen(const char* viewName, BPoint where) {
    BPoint point = where;
    Locked([&] {
        BView* view = fWindow->FindView(viewName);
        if (view != nullptr)
            point = view->ConvertToScreen(where);
    });
    return point;
}

BRect ShownBrowser::RowOnScreen(const char* name) {
    BRect frame;
    Locked([&] {
        KOutlineEntryListView* list = List();
        for (int32 i = 0; list != nullptr && i < list->CountItems(); i++) {
            auto* row = dynamic_cast<KEntryItem*>(list->ItemAt(i));
            // With several rows of the same name, the last one wins.
            if (row != nullptr && strcmp(row->Name(), name) == 0)
                frame = list->ConvertToScreen(list->ItemFrame(i));
        }
    });
    return frame;
}

const std::vector<std::string> SampleFolderTest::kSorted = {"Alpha.txt", "beta.txt", "gamma.txt",
                                                            "sub"};

void SampleFolderTest::SetUp() {
    MyWindow::ResetCascade();
    main_prefs->SetWindowFrame(KCorvanePrefs::DefaultWindowFrame());
    main_prefs->SetViewMode(0);
    // Created out of name order and with sizes that sort differently (10, 20, 300 is Alpha, gamma,
    // beta), so a list in the wrong order cannot match by accident.
    fFolder.Make("beta.txt", 300);
    fFolder.Make("Alpha.txt", 10);
    fFolder.Make("gamma.txt", 20);
    fFolder.Make("sub/");
    fFolder.Make("sub/inner.txt", 1);
}

void PostOpen(ShownBrowser& window, const FixtureFolder& folder, const std::string& relative) {
    BMessage open(K_OPEN);
    entry_ref ref = folder.Ref(relative);
    open.AddRef("refs", &ref);
    window.Post(&open);
}

} // namespace browser_test

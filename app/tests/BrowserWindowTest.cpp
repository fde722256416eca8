// The browser window driven for real in a headless display: its frame
// cascade, its menus, the commands that create and trash entries, and the
// routing guards (pointer fields, add-on items).
#include "BrowserWindowFixture.h"

#include <Directory.h>
#include <Entry.h>
#include <FindDirectory.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Path.h>
#include <Screen.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "BrowserCommands.h"
#include "EntryListPane.h"
#include "KInfoStandInView.h"
#include "KPooler.h"
#include "Launcher.h"
#include "MyWindow.h"

using namespace browser_test;

namespace {

// One case for the cascade: a window's frame and the frame the next window should get.
struct CascadeRow {
    const char* name;
    BRect frame;
    BRect expected;
};

// BRect edges are inclusive, so this is a screen of 1024 by 768 pixels.
const BRect kScreen(0, 0, 1023, 767);

// The rows sit on both sides of the limit. A right edge of 998 + 25 = 1023 still fits, while 1000
// + 25 = 1025 does not. Crossing either edge sends both coordinates back to 25, as in the last
// row, where 750 + 25 = 775 passes 767.
const CascadeRow kCascadeRows[] = {
    {"moves 25 right and down", BRect(100, 100, 600, 400), BRect(125, 125, 625, 425)},
    {"fits exactly at the edge", BRect(498, 342, 998, 742), BRect(523, 367, 1023, 767)},
    {"wraps when the right edge would leave", BRect(500, 100, 1000, 400), BRect(25, 25, 525, 325)},
    {"wraps when the bottom edge would leave", BRect(100, 350, 600, 750), BRect(25, 25, 525, 425)},
};

class CascadeTest : public ::testing::TestWithParam<CascadeRow> {};

TEST_P(CascadeTest, NextFrameStaysOnTheScreen) {
    const CascadeRow& row = GetParam();
    const BRect next = MyWindow::NextCascadeFrame(row.frame, kScreen);
    EXPECT_EQ(next, row.expected) << row.name;
    // A wrap may only move the frame. Checking the size apart from the expected frame tells a
    // shrunken window from a misplaced one.
    EXPECT_EQ(next.Width(), row.frame.Width());
    EXPECT_EQ(next.Height(), row.frame.Height());
}

// gtest accepts only letters, digits and underscores in these names, so "fits exactly at the edge"
// becomes "fits_exactly_at_the_edge". The cast keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Rows, CascadeTest, ::testing::ValuesIn(kCascadeRows),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Looks through the menus hanging from the bar and returns the first item with that label, or
// NULL. Call it with the window locked, and use the item under that same lock.
BMenuItem* FindItem(MyWindow* window, const char* label) {
    BMenuBar* bar = window->MainMenuBar();
    for (int32 i = 0; i < bar->CountItems(); i++) {
        BMenu* menu = bar->ItemAt(i)->Submenu();
        if (menu == nullptr)
            continue;
        if (BMenuItem* item = menu->FindItem(label); item != nullptr)
            return item;
    }
    return nullptr;
}

// Names what to create but not where: the window takes the place from its current selection, so
// tests select something first.
BMessage NewFolderMessage() {
    BMessage message(K_ACTION);
    message.AddInt32("action", K_ACTION_NEW);
    message.AddString("target:mimetype", K_DIRECTORY_MIME_TYPE);
    return message;
}

class BrowserWindowTest : public ::testing::Test {
protected:
    void SetUp() override { MyWindow::ResetCascade(); }
    // Waits until the selection is handled, so a test can change the disk or post a command right
    // after it.
    void Select(ShownBrowser& window, const entry_ref& ref) {
        BMessage select(K_SELECT);
        select.AddRef("refs", &ref);
        window.Post(&select);
        window.Sync();
    }
    FixtureFolder fFolder;
};

TEST_F(BrowserWindowTest, WindowsCascadeFromTheDefaultFrame) {
    ShownBrowser first(nullptr);
    ShownBrowser second(nullptr);
    first.Locked([&] { EXPECT_EQ(first->Frame().LeftTop(), BPoint(100, 100)); });
    first.Locked([&] { EXPECT_EQ(first->Frame().RightBottom(), BPoint(600, 400)); });
    second.Locked([&] { EXPECT_EQ(second->Frame().LeftTop(), BPoint(125, 125)); });
    // The step moves the window without resizing it: 600 - 100 = 500, as for the first.
    second.Locked([&] { EXPECT_EQ(second->Frame().Width(), 500); });
}

TEST_F(BrowserWindowTest, LaterWindowsWrapWithinTheScreen) {
    const BRect screen = BScreen().Frame();
    std::vector<std::unique_ptr<ShownBrowser>> windows;
    // One step is 25 pixels down, so this many windows must reach the bottom. On a screen 768
    // pixels high it is 767 / 25 = 30, plus 2, so 32 windows and at least one wrap.
    const int count = static_cast<int>(screen.Height() / 25) + 2;
    for (int i = 0; i < count; i++)
        windows.push_back(std::make_unique<ShownBrowser>(nullptr));
    // The windows are checked after the last one has opened, while all of them are still open.
    for (auto& window : windows) {
        window->Locked([&] {
            const BRect frame = window->Get()->Frame();
            EXPECT_LE(frame.right, screen.right);
            EXPECT_LE(frame.bottom, screen.bottom);
        });
    }
}

// A menu label and whether its item can be picked.
struct ItemRow {
    const char* label;
    bool enabled;
};

// Items of parts not built yet stay visible but disabled.
const ItemRow kItemRows[] = {
    {"About CorVane", true},
    {"Mail Developer…", true},
    {"Open CorVane Home Page…", true},
    {"Recent Folders", true},
    {"New folder", true},
    {"New ftp link", false},
    {"Open new window", true},
    {"Open ftp session", false},
    {"Open …", true},
    {"Open in new window…", true},
    {"Get info", false},
    {"Move to trash", true},
    {"Add-Ons", true},
    {"Cut", true},
    {"Copy", true},
    {"Paste", true},
    {"Select All", true},
    {"Slideshow", false},
    {"Info options", false},
    {"Horizontal info", true},
    {"Save window settings", true},
};

TEST_F(BrowserWindowTest, MenusShowEveryCommand) {
    ShownBrowser window(nullptr);
    window.Locked([&] {
        for (const ItemRow& row : kItemRows) {
            BMenuItem* item = FindItem(window.Get(), row.label);
            // Leaves the callback at the first missing label, since the next line would follow a
            // null pointer.
            ASSERT_NE(item, nullptr) << row.label;
            EXPECT_EQ(item->IsEnabled(), row.enabled) << row.label;
        }
        // These two are looked up from the bar itself, because the helper above tests only what is
        // inside the bar's menus, not the bar's own items.
        EXPECT_NE(window->MainMenuBar()->FindItem("Parents"), nullptr);
        EXPECT_NE(window->MainMenuBar()->FindItem("Volumes"), nullptr);
    });
}

TEST_F(BrowserWindowTest, NewFolderThreeTimesFillsOneFolder) {
    fFolder.Make("file.txt", 3);
    ShownBrowser window(nullptr);
    // A selected file stands for its folder.
    Select(window, fFolder.Ref("file.txt"));
    // The three commands are queued without a pause. Each one selects the folder it made, so the
    // second and third start with a different selection from the first.
    for (int i = 0; i < 3; i++) {
        BMessage message = NewFolderMessage();
        window.Post(&message);
    }
    window.Sync();
    for (const char* name : {"New Folder", "New Folder 2", "New Folder 3"})
        EXPECT_TRUE(std::filesystem::is_directory(fFolder.PathOf(name))) << name;
    // A command that took the freshly selected folder as its place would nest the new one inside
    // it.
    EXPECT_FALSE(std::filesystem::exists(fFolder.PathOf("New Folder/New Folder")));
    window.Locked([&] { EXPECT_STREQ(window->SelectedEntry().name, "New Folder 3"); });
}

TEST_F(BrowserWindowTest, NewFolderInAFolderTakesTheNextFreeName) {
    fFolder.Make("New Folder/");
    fFolder.Make("New Folder 2/");
    ShownBrowser window(nullptr);
    Select(window, fFolder.Ref());
    BMessage message = NewFolderMessage();
    window.Post(&message);
    window.Sync();
    // "New Folder" and "New Folder 2" are taken, so 3 is the first free number.
    EXPECT_TRUE(std::filesystem::is_directory(fFolder.PathOf("New Folder 3")));
}

TEST_F(BrowserWindowTest, NewEntryWithoutPlaceOrKnownTypeMakesNothing) {
    ShownBrowser window(nullptr);
    BMessage message = NewFolderMessage();
    // Handled before the selection below, since the queue keeps its order: at this point the
    // window has no folder to create in.
    window.Post(&message);
    Select(window, fFolder.Ref());
    BMessage other(K_ACTION);
    other.AddInt32("action", K_ACTION_NEW);
    // Now there is a place, but the type is not the folder type the other tests ask for. The empty
    // folder at the end covers both cases.
    other.AddString("target:mimetype", "text/plain");
    window.Post(&other);
    window.Sync();
    EXPECT_TRUE(std::filesystem::is_empty(fFolder.Path()));
}

TEST_F(BrowserWindowTest, NewFolderThatCannotBeMadeIsReported) {
    fFolder.Make("gone/");
    ShownBrowser window(nullptr);
    Select(window, fFolder.Ref("gone"));
    // The folder goes away after it was selected, so the window still holds a reference to a place
    // that no longer exists.
    std::filesystem::remove(fFolder.PathOf("gone"));
    BMessage message = NewFolderMessage();
    window.Post(&message);
    window.Sync();
    window.Locked([&] { EXPECT_NE(std::string(window->LastFailure()), ""); });
    // The missing folder must not be created again on the way to the new one.
    EXPECT_TRUE(std::filesystem::is_empty(fFolder.Path()));
}

TEST_F(BrowserWindowTest, ForeignPointersAreNeverFollowed) {
    ShownBrowser window(nullptr);
    // A pointer that names no item of the window's menus is ignored: it is
    // neither marked nor dereferenced.
    BMenuItem stray("stray", nullptr);
    BMessage pane(K_SELECT_PANE);
    pane.AddInt32("index", 0);
    pane.AddPointer("source", &stray);
    window.Post(&pane);
    BMessage addOn(K_INVOKE_TRACKER_ADDON);
    entry_ref ref = fFolder.Ref();
    // The folder reference is valid, so the foreign pointer is the only thing wrong with this
    // message.
    addOn.AddRef("refs", &ref);
    addOn.AddPointer("source", &stray);
    window.Post(&addOn);
    window.Sync();
    EXPECT_FALSE(stray.IsMarked());
    // A bad pointer is dropped quietly: no add-on failure may show up on the status line.
    window.Locked(
        [&] { EXPECT_EQ(std::string(window->LastFailure()).find("add-on"), std::string::npos); });
}

TEST_F(BrowserWindowTest, CommandsOfLaterPartsAnswerAnError) {
    ShownBrowser window(nullptr);
    // The casts give the list a single element type, which the braces need in order to deduce it.
    for (uint32 what : {uint32(B_ABOUT_REQUESTED), uint32(B_PASTE)}) {
        window.Locked([&] {
            BMessage message(what);
            // Called directly instead of posted: the lock is held, as it is when the window's own
            // loop delivers a message, and the failure text can be read at once.
            window->MessageReceived(&message);
            EXPECT_NE(std::string(window->LastFailure()), "") << what;
        });
    }
}

// The application menu's two launches, through the menu items as a user
// picks them: what each starts, and a failed start on the status line.
TEST_F(BrowserWindowTest, MailAndHomePageStartTheDesktopPrograms) {
    // The hook can run on the window's thread while the test reads what it recorded, so both
    // variables are touched only under this lock.
    std::mutex lock;
    std::vector<std::vector<std::string>> spawned; // guarded by lock
    status_t answer = B_OK;                        // guarded by lock
    // No program is started. The hook records the argument list and returns the status chosen by
    // the loop below.
    BPrivate::Launcher::SetSpawnHookForTesting([&](const std::vector<std::string>& argv) {
        std::lock_guard<std::mutex> guard(lock);
        spawned.push_back(argv);
        return answer;
    });
    const struct {
        const char* label;
        std::vector<std::string> argv;
        const char* failure;
    } rows[] = {
        {"Mail Developer…",
         {"xdg-email", "--subject", "CorVane", std::string("mailto:") + K_DEVELOPER_ADDRESS},
         "Cannot start the mail program"},
        {"Open CorVane Home Page…", {"xdg-open", K_HOME_PAGE_URL}, "Cannot open the home page"},
    };
    ShownBrowser window(nullptr);
    // Starts that go well come first: they leave the status line empty.
    for (const status_t result : {status_t(B_OK), status_t(B_LAUNCH_FAILED_APP_NOT_FOUND)}) {
        {
            std::lock_guard<std::mutex> guard(lock);
            // Set before an item is invoked, so both launches of this round get the same answer.
            answer = result;
        }
        for (const auto& row : rows) {
            SCOPED_TRACE(row.label);
            window.Locked([&] {
                BMenuItem* item = FindItem(window.Get(), row.label);
                ASSERT_NE(item, nullptr);
                item->Invoke();
            });
            // Called outside Locked: invoking the item only sends its message, and the window
            // needs its lock to handle it.
            window.Sync();
            {
                std::lock_guard<std::mutex> guard(lock);
                // Compares the whole record, so a second start or a changed argument fails too. It
                // is cleared afterwards, so the next row starts from nothing.
                EXPECT_EQ(spawned, std::vector<std::vector<std::string>>{row.argv});
                spawned.clear();
            }
            window.Locked([&] {
                const std::string shown = window->LastFailure();
                if (result == B_OK)
                    EXPECT_EQ(shown, "");
                else
                    EXPECT_EQ(shown.find(row.failure), 0u) << shown;
            });
        }
    }
    // The hook refers to local variables of this test, so it must be gone before they are.
    BPrivate::Launcher::SetSpawnHookForTesting(nullptr);
}

// An add-on installed in the user's add-ons folder runs from the Add-Ons
// menu on the pane's folder and selection.
TEST_F(BrowserWindowTest, AddOnRunsFromTheAddOnsMenu) {
    BPath addOns;
    ASSERT_EQ(find_directory(B_USER_ADDONS_DIRECTORY, &addOns), B_OK);
    const std::string tracker = std::string(addOns.Path()) + "/Tracker";
    std::filesystem::create_directories(tracker);
    // The file name carries the shortcut: "Probe-P" appears in the menu as "Probe" with the key P,
    // as checked below.
    std::filesystem::copy_file(CORVANE_PROBE_ADDON, tracker + "/Probe-P",
                               std::filesystem::copy_options::overwrite_existing);
    const std::string record = fFolder.PathOf("record");
    // Tells the add-on where to write what it was called with. It must be set before the add-on
    // runs.
    setenv("CORVANE_PROBE_RECORD", record.c_str(), 1);
    fFolder.Make("one.txt");
    fFolder.Make("two.txt");

    // The pool is declared outside the window's block, so it outlives the window, and main_pooler
    // is cleared only after the window has quit.
    KPooler pool;
    main_pooler = &pool;
    {
        ShownBrowser window(fFolder.Path().c_str());
        // The rows must have arrived before they can be selected.
        ASSERT_TRUE(window.WaitRows({"one.txt", "two.txt"}));
        window.Locked([&] {
            BMessage selection;
            for (const char* name : {"one.txt", "two.txt"}) {
                entry_ref ref = fFolder.Ref(name);
                selection.AddRef("refs", &ref);
            }
            window->CurrentPane()->SetSelection(&selection);
            BMenuItem* item = FindItem(window.Get(), "Probe");
            ASSERT_NE(item, nullptr);
            uint32 modifiers = 0;
            EXPECT_EQ(item->Shortcut(&modifiers), 'P');
            EXPECT_EQ(modifiers, uint32(B_COMMAND_KEY | B_OPTION_KEY));
            item->Invoke();
        });
        // Without this the pool could be stopped before the window had handed it the add-on.
        window.Sync();
        // Stopping the pool waits for the add-on's end.
        EXPECT_EQ(pool.StopAll(nullptr, kTimeout), 0);
        window.Locked([&] { EXPECT_STREQ(window->LastFailure(), ""); });
    }
    main_pooler = nullptr;
    // Takes the add-on away again, so the menus of later tests do not list it.
    std::filesystem::remove_all(tracker);
    std::ifstream in(record);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    // The record starts with the pane's folder, followed by the selected entries in the order they
    // were added to the selection.
    EXPECT_EQ(lines[0], "folder " + fFolder.Path());
    EXPECT_EQ(lines[1], "ref " + fFolder.PathOf("one.txt"));
    EXPECT_EQ(lines[2], "ref " + fFolder.PathOf("two.txt"));
}

} // namespace

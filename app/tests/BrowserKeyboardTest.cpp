// The browser window from the keyboard: the list holds the focus from the
// start and after a click, the arrows move the selection, Enter opens, Tab
// moves the focus on, and the Edit commands reach the focused list however
// they are given. The View menu's radio mark names the pane shown, and the
// item that names no pane cannot be chosen.
#include "BrowserWindowFixture.h"

#include <Entry.h>
#include <InterfaceDefs.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <MessageFilter.h>
#include <View.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BrowserCommands.h"
#include "EntryItem.h"
#include "MyWindow.h"
#include "OutlineEntryListView.h"
#include "PaneContainer.h"

using namespace browser_test;
using namespace BPrivate::headless;

namespace {

// Platform key codes of the keys these tests press.
constexpr int32 kDownKey = 0x62;
constexpr int32 kUpKey = 0x57;
constexpr int32 kEnterKey = 0x47;
constexpr int32 kTabKey = 0x26;
constexpr int32 kThreeKey = 0x14;

class BrowserKeyboardTest : public SampleFolderTest {
protected:
    static void Press(int32 key, const char* bytes, uint32 modifiers = 0) {
        PressKey(key, bytes, modifiers);
        ReleaseKey(key, bytes, modifiers);
        ASSERT_EQ(WaitForIdle(kTimeout), B_OK);
    }

    // Names of the selected rows, in list order.
    static std::vector<std::string> Selected(ShownBrowser& window) {
        std::vector<std::string> names;
        window.Locked([&] {
            KOutlineEntryListView* list = window.List();
            for (int32 i = 0; list != nullptr && i < list->CountItems(); i++) {
                auto* row = dynamic_cast<KEntryItem*>(list->ItemAt(i));
                if (row != nullptr && row->IsSelected())
                    names.push_back(row->Name());
            }
        });
        return names;
    }

    static bool ListHasFocus(ShownBrowser& window) {
        bool focused = false;
        window.Locked(
            [&] { focused = window.List() != nullptr && window->CurrentFocus() == window.List(); });
        return focused;
    }

    // Invokes an item of the window's menus, as choosing it does.
    static void Choose(ShownBrowser& window, const char* label) {
        window.Locked([&] {
            BMenuItem* item = window->MainMenuBar()->FindItem(label);
            ASSERT_NE(item, nullptr) << label;
            ASSERT_TRUE(item->IsEnabled()) << label;
            item->Invoke();
        });
        window.Sync();
    }
};

TEST_F(BrowserKeyboardTest, TheListHoldsTheFocusFromTheStartAndAfterAClick) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    EXPECT_TRUE(ListHasFocus(window));

    // Whatever took the focus meanwhile, a click on a row gives it back.
    window.Locked([&] { window.List()->MakeFocus(false); });
    const BRect row = window.RowOnScreen("beta.txt");
    ASSERT_TRUE(row.IsValid());
    Click(BPoint(row.left + 60, (row.top + row.bottom) / 2));
    ASSERT_EQ(WaitForIdle(kTimeout), B_OK);
    window.Sync();
    EXPECT_TRUE(ListHasFocus(window));
    EXPECT_EQ(Selected(window), std::vector<std::string>{"beta.txt"});
}

TEST_F(BrowserKeyboardTest, ArrowsMoveTheSelectionAndEnterOpensAFolder) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    const char down[] = {B_DOWN_ARROW, 0};
    const char up[] = {B_UP_ARROW, 0};
    const char enter[] = {B_ENTER, 0};
    Press(kDownKey, down);
    window.Sync();
    EXPECT_EQ(Selected(window), std::vector<std::string>{"Alpha.txt"});
    Press(kDownKey, down);
    Press(kDownKey, down);
    window.Sync();
    EXPECT_EQ(Selected(window), std::vector<std::string>{"gamma.txt"});
    Press(kUpKey, up);
    window.Sync();
    EXPECT_EQ(Selected(window), std::vector<std::string>{"beta.txt"});
    // The window follows the selection.
    window.Locked([&] { EXPECT_EQ(window->SelectedEntry(), fFolder.Ref("beta.txt")); });

    Press(kDownKey, down);
    Press(kDownKey, down);
    window.Sync();
    ASSERT_EQ(Selected(window), std::vector<std::string>{"sub"});
    Press(kEnterKey, enter);
    EXPECT_TRUE(window.WaitRows({"inner.txt"}));
    window.Locked([&] { EXPECT_EQ(window->CurrentFolder(), fFolder.Ref("sub")); });
    // The new folder's list has the keyboard as well.
    Press(kDownKey, down);
    window.Sync();
    EXPECT_EQ(Selected(window), std::vector<std::string>{"inner.txt"});
}

TEST_F(BrowserKeyboardTest, TabMovesTheFocusFromTheTreeToTheContents) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    BMessage split(K_SELECT_PANE);
    split.AddInt32("index", 1);
    window.Post(&split);
    window.Sync();
    BView* tree = nullptr;
    window.Locked([&] {
        BView* dual = window->Panes()->CurrentPane()->MainView();
        ASSERT_NE(dual, nullptr);
        tree = dual->FindView("dir_list");
        ASSERT_NE(tree, nullptr);
        // The tree comes first in the pane, and takes the keyboard.
        EXPECT_EQ(window->CurrentFocus(), tree);
    });
    const char tab[] = {B_TAB, 0};
    Press(kTabKey, tab);
    window.Sync();
    window.Locked([&] {
        BView* focus = window->CurrentFocus();
        ASSERT_NE(focus, nullptr);
        EXPECT_NE(focus, tree);
        EXPECT_STREQ(focus->Name(), "dir_list");
        EXPECT_NE(dynamic_cast<KOutlineEntryListView*>(focus), nullptr);
    });
    Press(kTabKey, tab);
    window.Sync();
    window.Locked([&] { EXPECT_EQ(window->CurrentFocus(), tree); });
}

TEST_F(BrowserKeyboardTest, EditCommandsActOnTheFocusedList) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    Choose(window, "Select Next");
    EXPECT_EQ(Selected(window), std::vector<std::string>{"Alpha.txt"});
    Choose(window, "Select Next");
    EXPECT_EQ(Selected(window), std::vector<std::string>{"beta.txt"});
    Choose(window, "Select Previous");
    EXPECT_EQ(Selected(window), std::vector<std::string>{"Alpha.txt"});
    Choose(window, "Select All");
    EXPECT_EQ(Selected(window), kSorted);

    // Left without a focus view, the window gives the list the keyboard
    // back for the command.
    window.Locked([&] { window.List()->MakeFocus(false); });
    Choose(window, "Select Previous");
    EXPECT_EQ(Selected(window), std::vector<std::string>{"sub"});
    EXPECT_TRUE(ListHasFocus(window));

    // The shortcut does what the menu does.
    const char right[] = {B_RIGHT_ARROW, 0};
    Press(0x63, right, B_COMMAND_KEY);
    window.Sync();
    EXPECT_EQ(Selected(window), std::vector<std::string>{"Alpha.txt"});
}

// Counts the messages of one kind the window dispatches.
class DispatchCounter : public BMessageFilter {
public:
    explicit DispatchCounter(uint32 what)
        : BMessageFilter(B_ANY_DELIVERY, B_ANY_SOURCE, what), fCount(0) {}
    filter_result Filter(BMessage*, BHandler**) override {
        fCount++;
        return B_DISPATCH_MESSAGE;
    }
    int32 Count() const { return fCount.load(); }

private:
    std::atomic<int32> fCount;
};

// A command the focus view does not take ends there: it is not handed
// round between the window and the view again and again.
TEST_F(BrowserKeyboardTest, ACommandTheFocusViewLeavesEnds) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    ASSERT_TRUE(ListHasFocus(window));
    auto* counter = new DispatchCounter(B_CUT);
    window.Locked([&] { window->AddCommonFilter(counter); });
    BMessage cut(B_CUT);
    window.Post(&cut);
    window.Sync();
    window.Sync();
    EXPECT_EQ(counter->Count(), 1);
    EXPECT_TRUE(ListHasFocus(window));
}

TEST_F(BrowserKeyboardTest, MultiNamesNoPaneAndCanNeverBeChosen) {
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    BMenuItem* all = nullptr;
    BMenuItem* splitted = nullptr;
    BMenuItem* multi = nullptr;
    window.Locked([&] {
        all = window->MainMenuBar()->FindItem("All in one");
        splitted = window->MainMenuBar()->FindItem("Splitted");
        multi = window->MainMenuBar()->FindItem("Multi");
    });
    ASSERT_NE(all, nullptr);
    ASSERT_NE(splitted, nullptr);
    ASSERT_NE(multi, nullptr);
    window.Locked([&] {
        EXPECT_FALSE(multi->IsEnabled());
        EXPECT_TRUE(all->IsEnabled());
        EXPECT_TRUE(splitted->IsEnabled());
        EXPECT_TRUE(all->IsMarked());
    });

    // Its shortcut does nothing.
    Press(kThreeKey, "3", B_COMMAND_KEY);
    window.Sync();

    // Requests for a pane that does not exist change neither the pane nor
    // the mark, whatever item they name as their source.
    for (int32 index : {2, -1, 7}) {
        BMessage select(K_SELECT_PANE);
        select.AddInt32("index", index);
        select.AddPointer("source", multi);
        window.Post(&select);
    }
    // The mark names the pane shown even when the source names another.
    BMessage mismatched(K_SELECT_PANE);
    mismatched.AddInt32("index", 0);
    mismatched.AddPointer("source", splitted);
    window.Post(&mismatched);
    window.Sync();
    window.Locked([&] {
        EXPECT_EQ(window->Panes()->CurrentPaneIndex(), 0);
        EXPECT_TRUE(all->IsMarked());
        EXPECT_FALSE(splitted->IsMarked());
        EXPECT_FALSE(multi->IsMarked());
    });
}

// Files open through the desktop's opener (xdg-open, found on PATH): one
// that ends well says nothing, one that fails is named in the status line.
class OpenerTest : public BrowserKeyboardTest {
protected:
    void SetUp() override {
        BrowserKeyboardTest::SetUp();
        fBin.Make("bin/");
        const char* path = std::getenv("PATH");
        fOldPath = path != nullptr ? path : "";
        setenv("PATH", (fBin.PathOf("bin") + ":" + fOldPath).c_str(), 1);
    }
    void TearDown() override { setenv("PATH", fOldPath.c_str(), 1); }

    // An opener that records what it was given, then ends with `status`.
    void MakeOpener(int status) {
        const std::string opener = fBin.PathOf("bin/xdg-open");
        const std::string log = fBin.PathOf("opened");
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log << "'\nexit "
                              << status << "\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }

    bool Opened(const std::string& path) {
        for (bigtime_t waited = 0; waited < kTimeout; waited += 10000) {
            std::ifstream in(fBin.PathOf("opened"));
            std::string line;
            while (std::getline(in, line))
                if (line == path)
                    return true;
            snooze(10000);
        }
        return false;
    }

    FixtureFolder fBin;
    std::string fOldPath;
};

TEST_F(OpenerTest, EnterOpensAFileWithTheDesktopsOpener) {
    MakeOpener(0);
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    const char down[] = {B_DOWN_ARROW, 0};
    const char enter[] = {B_ENTER, 0};
    Press(kDownKey, down);
    Press(kEnterKey, enter);
    EXPECT_TRUE(Opened(fFolder.PathOf("Alpha.txt")));
    window.Sync();
    window.Locked([&] { EXPECT_STREQ(window->LastFailure(), ""); });
}

TEST_F(OpenerTest, AnOpenerThatFailsIsReportedWithTheFilesName) {
    MakeOpener(4);
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    PostOpen(window, fFolder, "gamma.txt");
    EXPECT_TRUE(Opened(fFolder.PathOf("gamma.txt")));
    EXPECT_TRUE(window.WaitFor([&] {
        const std::string failure = window->LastFailure();
        return failure.find("Cannot open \"gamma.txt\"") != std::string::npos &&
               failure.find("status 4") != std::string::npos;
    })) << window->LastFailure();

    // The next thing the user does clears it.
    const char down[] = {B_DOWN_ARROW, 0};
    Press(kDownKey, down);
    window.Sync();
    window.Locked([&] { EXPECT_STREQ(window->LastFailure(), ""); });
}

TEST_F(OpenerTest, AnOpenerThatCannotStartIsReportedAtOnce) {
    // No opener on PATH at all.
    setenv("PATH", fBin.PathOf("bin").c_str(), 1);
    ShownBrowser window(fFolder.Path().c_str());
    ASSERT_TRUE(window.WaitRows(kSorted));
    PostOpen(window, fFolder, "gamma.txt");
    window.Sync();
    window.Locked([&] {
        EXPECT_NE(std::string(window->LastFailure()).find("Cannot open \"gamma.txt\""),
                  std::string::npos)
            << window->LastFailure();
    });
}

} // namespace

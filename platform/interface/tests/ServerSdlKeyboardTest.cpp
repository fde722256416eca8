// The keyboard on a real X display without a window manager (run under
// xvfb-run), driven by real X input through xdotool: after a menu closes,
// chosen or dismissed, its window has the keyboard again and hands the keys
// to its focus view.
#include "SdlInputSupport.h"
#include "ServerFixture.h"
#include "ViewFixture.h"

#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <PopUpMenu.h>
#include <private/interface/HeadlessDisplay.h>

#include <MenuTracker.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace view_test;
using BPrivate::MenuTracker;

namespace {

using sdl_input::kWait;
using sdl_input::kWantsSdl;
using sdl_input::WaitUntil;
using sdl_input::Xdotool;

bool ClickAt(BPoint screen) {
    return Xdotool(
        {"mousemove", std::to_string(int(screen.x)), std::to_string(int(screen.y)), "click", "1"});
}

bool Press(const char* key) {
    return Xdotool({"key", key});
}

// A window with the bar File (Open, Save) over a view that holds the focus;
// a click on the view's right half opens a pop-up (One, Two).
struct KeyboardWindow {
    KeyboardWindow() : window(BRect(100, 100, 399, 299)) {
        bar = new BMenuBar(BRect(0, 0, 299, 19), "bar");
        file = new BMenu("File");
        file->AddItem(new BMenuItem("Open", new BMessage('open')));
        file->AddItem(new BMenuItem("Save", new BMessage('save')));
        bar->AddItem(file);
        window->AddChild(bar);
        list = new RecordingView(BRect(0, 20, 299, 199), "list", &log);
        list->mouseDown = [this](BView* view, BPoint where) {
            if (where.x < 150)
                return;
            popUp = new BPopUpMenu("choices", false, false);
            popUp->AddItem(new BMenuItem("One", new BMessage('one ')));
            popUp->AddItem(new BMenuItem("Two", new BMessage('two ')));
            popUp->SetTargetForItems(view);
            popUp->SetAsyncAutoDestruct(true);
            popUp->Go(view->ConvertToScreen(where), true, false, true);
        };
        list->handled = {'open', 'save', 'one ', 'two '};
        window->AddChild(list);
        file->SetTargetForItems(list);
        window.Show();
        window.Locked([&] { list->MakeFocus(true); });
        // Shown on the screen, not only in the server's records.
        EXPECT_EQ(BPrivate::headless::WaitForIdle(kWait), B_OK);
    }
    ~KeyboardWindow() {
        MenuTracker::StopAndWait();
        WaitUntil([] { return MenuTracker::CountOpenMenus() == 0; });
    }

    BPoint FileItem() {
        BPoint where;
        window.Locked([&] {
            where = bar->ConvertToScreen(bar->ItemAt(0)->Frame()).LeftTop() + BPoint(5, 5);
        });
        return where;
    }
    BPoint InList(BPoint local) {
        BPoint where;
        window.Locked([&] { where = list->ConvertToScreen(local); });
        return where;
    }
    // Screen point of an item of the open menu.
    BPoint ItemOf(BMenu* menu, int32 index) {
        BPoint center;
        if (!WaitUntil([&] { return menu->Window() != NULL; }))
            return center;
        BWindow* owner = menu->Window();
        if (!owner->Lock())
            return center;
        const BRect frame = menu->ConvertToScreen(menu->ItemAt(index)->Frame());
        owner->Unlock();
        return BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    }
    bool Got(const std::string& entry) {
        return WaitUntil([&] { return !log.Matching(entry).empty(); });
    }

    EventLog log;
    TestWindow window;
    BMenuBar* bar;
    BMenu* file;
    RecordingView* list;
    BPopUpMenu* popUp = nullptr; // deletes itself when it closes
};

struct CloseRow {
    const char* name;
    // Opens a menu with a click; false when that failed.
    std::function<bool(KeyboardWindow&)> open;
    // Closes it, chosen or dismissed; false when that failed.
    std::function<bool(KeyboardWindow&)> close;
    const char* chosen; // the log entry of the choice, or nullptr
};

void PrintTo(const CloseRow& row, std::ostream* out) {
    *out << row.name;
}

bool OpenFile(KeyboardWindow& w) {
    return ClickAt(w.FileItem());
}

bool OpenPopUp(KeyboardWindow& w) {
    return ClickAt(w.InList(BPoint(200, 50)));
}

class ServerSdlKeyboard : public ::testing::TestWithParam<CloseRow> {
protected:
    void SetUp() override {
        (void)kWantsSdl;
        if (const char* reason = server_test::sdl_unavailable())
            GTEST_SKIP() << reason;
        if (!Xdotool({"version"}))
            GTEST_SKIP() << "xdotool is not installed";
    }
};

TEST_P(ServerSdlKeyboard, TheWindowHasTheKeysAgainOnceItsMenuCloses) {
    const CloseRow& row = GetParam();
    KeyboardWindow w;
    ASSERT_TRUE(Press("Down"));
    ASSERT_TRUE(w.Got("list:KeyDown:\x1f")) << "the keys reach the window at first";
    w.log.Clear();

    ASSERT_TRUE(row.open(w));
    ASSERT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() >= 1; }));
    snooze(100000); // the menu has the keyboard now: nothing to wait for
    ASSERT_TRUE(row.close(w));
    ASSERT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() == 0; }));
    if (row.chosen != nullptr) {
        EXPECT_TRUE(w.Got(row.chosen));
    }

    ASSERT_TRUE(Press("Up"));
    EXPECT_TRUE(w.Got("list:KeyDown:\x1e")) << "the keys reach the focus view again";
    w.window.Locked([&] {
        EXPECT_TRUE(w.window->IsActive());
        EXPECT_EQ(w.window->CurrentFocus(), w.list);
    });
}

const std::vector<CloseRow> kCloseRows = {
    {"BarMenuDismissedWithEscape", OpenFile, [](KeyboardWindow&) { return Press("Escape"); },
     nullptr},
    {"BarMenuItemChosen", OpenFile, [](KeyboardWindow& w) { return ClickAt(w.ItemOf(w.file, 1)); },
     "list:Message"},
    {"BarMenuDismissedByAClickInTheWindow", OpenFile,
     [](KeyboardWindow& w) { return ClickAt(w.InList(BPoint(20, 150))); }, nullptr},
    {"PopUpItemChosen", OpenPopUp, [](KeyboardWindow& w) { return ClickAt(w.ItemOf(w.popUp, 0)); },
     "list:Message"},
    {"PopUpDismissedWithEscape", OpenPopUp, [](KeyboardWindow&) { return Press("Escape"); },
     nullptr},
};

INSTANTIATE_TEST_SUITE_P(Menus, ServerSdlKeyboard, ::testing::ValuesIn(kCloseRows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

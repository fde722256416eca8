// Menus: structure of items, a bar's menus opened, cascaded and chosen with
// the pointer and the keyboard, shortcuts through the window, dynamic items,
// and pop-ups opened synchronously from a window thread and asynchronously.
#include "ViewFixture.h"

#include <Bitmap.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuField.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <PopUpMenu.h>
#include <SeparatorItem.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include "MenuTracker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

using namespace view_test;
namespace headless = BPrivate::headless;
using BPrivate::MenuTracker;

namespace {

// Polls a condition that other threads bring about, about every 2 ms and by default for up to 20
// seconds, as system_time counts in microseconds. `done` runs many times on the caller's thread,
// so it should do nothing but look.
bool WaitUntil(const std::function<bool()>& done, bigtime_t timeout = 20000000) {
    const bigtime_t deadline = system_time() + timeout;
    while (system_time() < deadline) {
        if (done())
            return true;
        snooze(2000);
    }
    // One last look, so that a condition that came true during the final snooze still counts.
    return done();
}

// Logs the messages and menu hooks it gets.
class MenuWindowUnderTest : public BWindow {
public:
    MenuWindowUnderTest(BRect frame, EventLog* log)
        : BWindow(frame, "menus", B_TITLED_WINDOW, 0), fLog(log) {}
    void MessageReceived(BMessage* message) override {
        // 'tsyn' is passed on but not logged, so it does not turn up among the entries the tests
        // compare.
        if (message->what != 'tsyn') {
            // On a little-endian machine the four characters of the code lie in memory last one
            // first, 'open' as "nepo", so they are read backwards. The length is given because no
            // zero byte follows them.
            std::string code(reinterpret_cast<const char*>(&message->what), 4);
            fLog->Add("message:" + std::string(code.rbegin(), code.rend()));
        }
        BWindow::MessageReceived(message);
    }
    void MenusBeginning() override { fLog->Add("MenusBeginning"); }
    void MenusEnded() override { fLog->Add("MenusEnded"); }

private:
    EventLog* fLog; // borrowed
};

// A window with the bar File (Open, Save, -, Recent > (One, Two), Quit) and Edit (Copy).
struct BarWindow {
    // The bar is complete before the window is shown. Menus and items are not deleted by the tests
    // that use this struct: they belong to the menu above them, and the bar to the window.
    BarWindow() : window(new MenuWindowUnderTest(BRect(100, 100, 399, 299), &log)) {
        bar = new BMenuBar(BRect(0, 0, 299, 19), "bar");
        file = new BMenu("File");
        file->AddItem(new BMenuItem("Open", new BMessage('open'), 'O'));
        file->AddItem(new BMenuItem("Save", new BMessage('save'), 'S'));
        // The separator takes index 2, so Recent is item 3 and Quit item 4, which the tests count
        // on.
        file->AddSeparatorItem();
        recent = new BMenu("Recent");
        recent->AddItem(new BMenuItem("One", new BMessage('rec1')));
        recent->AddItem(new BMenuItem("Two", new BMessage('rec2')));
        file->AddItem(recent);
        file->AddItem(new BMenuItem("Quit", new BMessage('quit'), 'Q', B_SHIFT_KEY));
        bar->AddItem(file);
        edit = new BMenu("Edit");
        edit->AddItem(new BMenuItem("Copy", new BMessage('copy'), 'C'));
        bar->AddItem(edit);
        window->AddChild(bar);
        window.Show();
        // Drops what showing the window logged, so a test finds just what its own actions caused.
        log.Clear();
    }
    // The menu session has to be over before the members are destroyed, also when a failed ASSERT
    // leaves a test with menus open.
    ~BarWindow() {
        MenuTracker::StopAndWait();
        WaitUntil([] { return MenuTracker::CountOpenMenus() == 0; });
    }

    // Screen centre of an item of the bar or of an open menu.
    BPoint Center(BMenu* menu, int32 index) {
        // The menu gets its window when it opens, which may be a moment after the input that asked
        // for it, hence the wait. If it still has none, or the window cannot be locked, the
        // failure is recorded or the point is returned as it was constructed.
        BPoint center;
        EXPECT_TRUE(WaitUntil([&] { return menu->Window() != NULL; }));
        BWindow* owner = menu->Window();
        if (owner == NULL || !owner->Lock())
            return center;
        // Read under the lock of the menu's own window, which is a different window from the one
        // with the bar.
        BRect frame = menu->ConvertToScreen(menu->ItemAt(index)->Frame());
        owner->Unlock();
        return BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    }
    // The bar counts as an open menu while it is tracked: 2 means the bar and one menu, 3 a
    // submenu as well, 0 that the session is over. A pop-up on its own counts as 1.
    bool Open(int32 count) {
        return WaitUntil([&] { return MenuTracker::CountOpenMenus() == count; });
    }
    // Waits for the entry because the window logs on its own thread, some time after the input.
    bool Got(const std::string& entry) {
        return WaitUntil([&] { return !log.Matching(entry).empty(); });
    }

    // Declared before `window`, so it exists when the window is given its address and is still
    // there while the window shuts down.
    EventLog log;
    TestWindow window;
    BMenuBar* bar;
    BMenu* file;
    BMenu* recent;
    BMenu* edit;
};

// Whether the menu is open in the active window (read under its lock).
bool ActiveMenu(BMenu* menu) {
    // The session can close the menu at any moment, so the window is locked through a messenger,
    // which reports failure when the target is gone.
    BWindow* window = menu->Window();
    if (window == NULL || !BMessenger(window).LockTarget())
        return false;
    // The menu's window is read again under the lock, because the menu may have left it since the
    // first look.
    const bool active = menu->Window() == window && window->IsActive();
    window->Unlock();
    return active;
}

// A complete stroke, press and release. The key code is the same for each key sent; the bytes tell
// them apart.
void Key(const char* bytes, uint32 modifiers = 0) {
    headless::PressKey(0x10, bytes, modifiers);
    headless::ReleaseKey(0x10, bytes, modifiers);
}

TEST(Menus, ItemsAreFoundCountedAndRemoved) {
    BMenu menu("m");
    auto* a = new BMenuItem("A", new BMessage('a'));
    auto* b = new BMenuItem("B", new BMessage('b'), 'b', B_SHIFT_KEY);
    auto* sub = new BMenu("Sub");
    sub->AddItem(new BMenuItem("Deep", new BMessage('deep')));
    EXPECT_TRUE(menu.AddItem(a));
    // Index 0 puts B in front of A, so A moves to index 1.
    EXPECT_TRUE(menu.AddItem(b, 0));
    // The stray item is on the stack and stays the test's own, because a refused item does not
    // pass to the menu.
    BMenuItem stray("X", NULL);
    EXPECT_FALSE(menu.AddItem(&stray, 9)) << "out of range";
    EXPECT_FALSE(menu.AddItem(a)) << "already in a menu";
    EXPECT_TRUE(menu.AddSeparatorItem());
    EXPECT_TRUE(menu.AddItem(sub));
    // The order is now B, A, separator, Sub.
    ASSERT_EQ(menu.CountItems(), 4);
    EXPECT_EQ(menu.ItemAt(0), b);
    EXPECT_EQ(menu.IndexOf(a), 1);
    EXPECT_EQ(menu.IndexOf(sub), 3);
    EXPECT_EQ(menu.SubmenuAt(3), sub);
    EXPECT_EQ(menu.ItemAt(4), nullptr);
    // The search goes down into submenus: Deep is found from the outer menu, but the menu it names
    // as its own is `sub`.
    EXPECT_EQ(menu.FindItem("Deep")->Menu(), sub);
    EXPECT_EQ(menu.FindItem('deep'), menu.FindItem("Deep"));
    EXPECT_EQ(sub->Supermenu(), &menu);
    EXPECT_STREQ(sub->Superitem()->Label(), "Sub");
    uint32 modifiers = 0;
    EXPECT_EQ(b->Shortcut(&modifiers), 'b');
    EXPECT_EQ(modifiers, B_SHIFT_KEY | B_COMMAND_KEY) << "command is implied";
    EXPECT_EQ(b->ShortcutText(), "Ctrl+Shift+B");
    EXPECT_FALSE(menu.ItemAt(2)->IsEnabled()) << "separators are never chosen";

    // Removing an item hands it back: it no longer names a menu, and the caller has to delete it.
    EXPECT_TRUE(menu.RemoveItem(a));
    EXPECT_EQ(a->Menu(), nullptr);
    delete a;
    EXPECT_TRUE(menu.RemoveItem(sub));
    EXPECT_EQ(menu.CountItems(), 2);
    EXPECT_EQ(menu.FindItem("Deep"), nullptr);
    // True has the menu delete what it removes, here B and the separator.
    EXPECT_TRUE(menu.RemoveItems(0, 2, true));
    EXPECT_EQ(menu.CountItems(), 0);
}

TEST(Menus, SpecialKeysAreLabelledByTheirKey) {
    struct Row {
        char key;
        uint32 modifiers;
        const char* text;
    };
    // A shortcut without modifiers still reads "Ctrl+", since command is added to whatever is
    // given, and a letter is shown as a capital. The other keys have no printable character and
    // need a name or an arrow.
    const std::vector<Row> rows = {
        {'n', 0, "Ctrl+N"},
        {B_RIGHT_ARROW, 0, "Ctrl+\u2192"},
        {B_LEFT_ARROW, 0, "Ctrl+\u2190"},
        {B_UP_ARROW, B_SHIFT_KEY, "Ctrl+Shift+\u2191"},
        {B_DOWN_ARROW, 0, "Ctrl+\u2193"},
        {B_ENTER, 0, "Ctrl+Enter"},
        {B_TAB, 0, "Ctrl+Tab"},
        {B_DELETE, 0, "Ctrl+Del"},
        {B_BACKSPACE, 0, "Ctrl+Backspace"},
        {B_HOME, 0, "Ctrl+Home"},
        {B_END, 0, "Ctrl+End"},
        {B_PAGE_UP, 0, "Ctrl+PgUp"},
        {B_PAGE_DOWN, 0, "Ctrl+PgDn"},
        {B_ESCAPE, 0, "Ctrl+Esc"},
        {B_INSERT, 0, "Ctrl+Ins"},
        {B_SPACE, 0, "Ctrl+Space"},
    };
    for (const Row& row : rows) {
        BMenuItem item("item", NULL, row.key, row.modifiers);
        // The key is printed as a number on failure, as most of these are control characters.
        EXPECT_EQ(item.ShortcutText(), row.text) << int(row.key);
    }
}

TEST(Menus, RadioModeKeepsOneMarkAndLabelFollowsIt) {
    BMenu bar("bar", B_ITEMS_IN_ROW);
    // Made with the default arguments, which turn on radio mode and the label that follows the
    // mark; the two checks below hold it to that.
    auto* choices = new BPopUpMenu("Pick");
    choices->AddItem(new BMenuItem("Red", new BMessage('red')));
    choices->AddItem(new BMenuItem("Blue", new BMessage('blue')));
    bar.AddItem(choices);
    EXPECT_TRUE(choices->IsRadioMode());
    EXPECT_TRUE(choices->IsLabelFromMarked());
    // Two items are marked one after the other, so the second call has to clear the first mark and
    // change the superitem's label from the first choice to "Blue".
    choices->ItemAt(0)->SetMarked(true);
    choices->ItemAt(1)->SetMarked(true);
    EXPECT_FALSE(choices->ItemAt(0)->IsMarked());
    EXPECT_EQ(choices->FindMarked(), choices->ItemAt(1));
    EXPECT_EQ(choices->FindMarkedIndex(), 1);
    EXPECT_STREQ(choices->Superitem()->Label(), "Blue");

    choices->SetEnabled(false);
    EXPECT_FALSE(choices->ItemAt(0)->IsEnabled()) << "a disabled menu disables its items";
    // Invoking the item directly is refused as well, so the menu's state counts beyond the pointer
    // and the keyboard.
    EXPECT_EQ(choices->ItemAt(0)->Invoke(), B_NOT_ALLOWED);
}

TEST(Menus, SetTargetForItemsReachesEveryItem) {
    BarWindow w;
    w.window.Locked([&] {
        // The target is a view, which leads to a looper only because it is attached to a window;
        // Target then gives back the view and, through its argument, that window.
        EXPECT_EQ(w.file->SetTargetForItems(w.bar), B_OK);
        BLooper* looper = NULL;
        EXPECT_EQ(w.file->ItemAt(0)->Target(&looper), w.bar);
        EXPECT_EQ(looper, w.window.Get());
    });
}

TEST(Menus, ClickOpensCascadeAndChoosesWithThePointer) {
    BarWindow w;
    BPoint file;
    // A point just inside the File title, converted to screen coordinates while the window is
    // locked.
    w.window.Locked(
        [&] { file = w.bar->ConvertToScreen(w.bar->ItemAt(0)->Frame()).LeftTop() + BPoint(5, 5); });
    headless::MoveMouse(file);
    // The button stays down until the end of the test, so the menus are worked by dragging.
    headless::PressButtons(B_PRIMARY_MOUSE_BUTTON);
    ASSERT_TRUE(w.Open(2));
    EXPECT_TRUE(w.Got("MenusBeginning"));
    // Dragging down onto Recent cascades its submenu to the right.
    headless::MoveMouse(w.Center(w.file, 3));
    // Bar, File and Recent.
    ASSERT_TRUE(w.Open(3));
    BRect fileFrame, recentFrame;
    ASSERT_TRUE(WaitUntil([&] { return w.recent->Window() != NULL; }));
    fileFrame = w.file->Window()->Frame();
    recentFrame = w.recent->Window()->Frame();
    // The submenu starts no further left than File's right edge, give or take less than a pixel,
    // so the two may share that edge.
    EXPECT_GT(recentFrame.left, fileFrame.right - 1);
    // The window's content starts at 100 and the bar ends at 19 within it, which makes 119.
    EXPECT_GE(fileFrame.top, 119.0f) << "under the bar";
    // Recent shows as selected, Open does not.
    BBitmap pixels(BRect(0, 0, fileFrame.Width(), fileFrame.Height()), B_RGB32);
    // Takes a screen point and subtracts the window's corner to get the place in the bitmap. A
    // B_RGB32 pixel is four bytes in the order blue, green, red, so red is p[2]; local (4, 10)
    // lies ten rows plus 16 bytes in.
    auto pixelAt = [&](BPoint screen) {
        const BPoint local = screen - fileFrame.LeftTop();
        const uint8* p = static_cast<const uint8*>(pixels.Bits()) +
                         int32(local.y) * pixels.BytesPerRow() + 4 * int32(local.x);
        return make_color(p[2], p[1], p[0]);
    };
    // Both samples lie four pixels inside the left edge at half the item's height, where the
    // background is expected to show.
    const BPoint recentAt(fileFrame.left + 4, w.Center(w.file, 3).y);
    const BPoint openAt(fileFrame.left + 4, w.Center(w.file, 0).y);
    // The highlight is drawn some time after the submenu opens, so the window is read again until
    // the colour is there.
    EXPECT_TRUE(WaitUntil([&] {
        return headless::ReadWindowPixels(w.file->Window(), &pixels) == B_OK &&
               SameColor(pixelAt(recentAt), ui_color(B_MENU_SELECTION_BACKGROUND_COLOR));
    }));
    // Uses the pixels of the last read above, so both items are judged from the same picture.
    EXPECT_TRUE(SameColor(pixelAt(openAt), ui_color(B_MENU_BACKGROUND_COLOR)));
    // Saves a picture for looking at when the variable names a directory; the result of the test
    // does not depend on it.
    if (const char* dir = getenv("CORVANE_MENU_PNG"))
        headless::SaveWindowPNG(w.file->Window(), (std::string(dir) + "/file-menu.png").c_str());
    // Item 1 of Recent is Two, and letting go over it is the choice, so 'rec2' must arrive and the
    // session end.
    headless::MoveMouse(w.Center(w.recent, 1));
    headless::ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    EXPECT_TRUE(w.Got("message:rec2"));
    EXPECT_TRUE(w.Open(0));
    EXPECT_TRUE(w.Got("MenusEnded"));
    EXPECT_EQ(w.recent->Window(), nullptr);
}

// Fills itself each time it is attached, as a menu of saved settings does.
class FilledOnAttach : public BMenu {
public:
    FilledOnAttach() : BMenu("Settings") {}
    void AttachedToWindow() override {
        // The items of the last opening are deleted first, or a second one would show eight.
        RemoveItems(0, CountItems(), true);
        for (int32 i = 0; i < 4; i++)
            AddItem(new BMenuItem(("Setting number " + std::to_string(i)).c_str(),
                                  new BMessage('set ')));
        // Called last, so that BMenu's own work on attaching finds the new items.
        BMenu::AttachedToWindow();
    }
};

TEST(Menus, AMenuFilledAsItOpensIsSizedToItsItems) {
    TestWindow window(BRect(100, 100, 399, 299));
    auto* bar = new BMenuBar(BRect(0, 0, 299, 19), "bar");
    auto* file = new BMenu("File");
    auto* settings = new FilledOnAttach;
    file->AddItem(settings);
    bar->AddItem(file);
    window->AddChild(bar);
    window.Show();
    BPoint at;
    window.Locked(
        [&] { at = bar->ConvertToScreen(bar->ItemAt(0)->Frame()).LeftTop() + BPoint(5, 5); });
    // A full click, unlike a held button, leaves File open, and hovering alone then opens the
    // submenu.
    headless::Click(at);
    ASSERT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return file->Window() != NULL; }));
    BWindow* fileWindow = file->Window();
    ASSERT_TRUE(fileWindow->Lock());
    const BRect item = file->ConvertToScreen(file->ItemAt(0)->Frame());
    fileWindow->Unlock();
    // The first hover already shows every item, whole.
    headless::MoveMouse(BPoint(item.left + 10, item.top + 5));
    ASSERT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() == 3; }));
    ASSERT_TRUE(WaitUntil([&] { return settings->Window() != NULL; }));
    BWindow* owner = settings->Window();
    // The items, the sizes and the frame are read under a single lock, so they belong to the same
    // moment.
    ASSERT_TRUE(owner->Lock());
    // Exactly four: the menu was filled by the time it could be seen, and not filled twice.
    ASSERT_EQ(settings->CountItems(), 4);
    float width = 0, height = 0;
    settings->GetPreferredSize(&width, &height);
    const BRect frame = owner->Frame();
    const BRect bounds = settings->Bounds();
    const BRect last = settings->ItemAt(3)->Frame();
    owner->Unlock();
    // The window must have the size the filled menu asks for; one measured before the items were
    // added would be smaller.
    EXPECT_EQ(frame.Width(), width);
    EXPECT_EQ(frame.Height(), height);
    EXPECT_TRUE(bounds.Contains(last)) << "the last item lies inside the menu";
    // Guards against both sizes agreeing on too small a value: there must be room for a whole
    // label.
    EXPECT_GT(width, settings->StringWidth("Setting number 0"));
    // Ended here, while the window that owns the bar still exists.
    MenuTracker::StopAndWait();
    EXPECT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() == 0; }));
}

TEST(Menus, QuittingTheWindowClosesItsOpenMenus) {
    BPoint file;
    BMenu* sub = NULL;
    {
        // The inner block ends with the bar, File and Sub still open, so the window has to close
        // them as it goes.
        TestWindow window(BRect(100, 100, 299, 199));
        auto* bar = new BMenuBar(BRect(0, 0, 199, 19), "bar");
        auto* menu = new BMenu("File");
        sub = new BMenu("Sub");
        sub->AddItem(new BMenuItem("Deep", new BMessage('deep')));
        menu->AddItem(sub);
        bar->AddItem(menu);
        window->AddChild(bar);
        window.Show();
        window.Locked(
            [&] { file = bar->ConvertToScreen(bar->ItemAt(0)->Frame()).LeftTop() + BPoint(5, 5); });
        headless::Click(file);
        ASSERT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() == 2; }));
        ASSERT_TRUE(WaitUntil([&] { return menu->Window() != NULL; }));
        BWindow* owner = menu->Window();
        ASSERT_TRUE(owner->Lock());
        const BRect item = menu->ConvertToScreen(menu->ItemAt(0)->Frame());
        owner->Unlock();
        headless::MoveMouse(BPoint(item.left + 10, item.top + 5));
        ASSERT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() == 3; }));
    } // the window quits with the bar, its menus and their windows
    // There is no waiting here: the menus must be gone by the time the window's destructor has
    // returned.
    EXPECT_EQ(MenuTracker::CountOpenMenus(), 0);
    EXPECT_FALSE(MenuTracker::IsTracking());
}

TEST(Menus, AClickOutsideClosesWithoutChoosing) {
    BarWindow w;
    BPoint edit;
    w.window.Locked(
        [&] { edit = w.bar->ConvertToScreen(w.bar->ItemAt(1)->Frame()).LeftTop() + BPoint(5, 5); });
    headless::Click(edit); // a click leaves the menu open
    ASSERT_TRUE(w.Open(2));
    // 50 ms give a menu that would close by itself the time to do so before the count is read
    // again.
    snooze(50000);
    EXPECT_EQ(MenuTracker::CountOpenMenus(), 2);
    // Far from the window, which ends at 399 across and 299 down, and from the menu under its bar.
    headless::Click(BPoint(900, 700));
    EXPECT_TRUE(w.Open(0));
    EXPECT_TRUE(w.Got("MenusEnded"));
    // Looked at after MenusEnded has arrived, so an unwanted choice has had time to show up.
    EXPECT_TRUE(w.log.Matching("message:copy").empty());
}

// One run of key strokes on the open File menu and the message it should lead to.
struct KeyRow {
    const char* name;
    std::vector<std::string> keys;
    const char* expected; // message, or "" for none
};

class MenuKeys : public ::testing::TestWithParam<KeyRow> {};

TEST_P(MenuKeys, ArrowsEnterAndEscape) {
    const KeyRow& row = GetParam();
    BarWindow w;
    BPoint file;
    w.window.Locked(
        [&] { file = w.bar->ConvertToScreen(w.bar->ItemAt(0)->Frame()).LeftTop() + BPoint(5, 5); });
    headless::Click(file);
    ASSERT_TRUE(w.Open(2));
    // Keys go to the active window, so none is sent until the menu's window is the active one; an
    // earlier stroke could end up elsewhere.
    ASSERT_TRUE(WaitUntil([&] { return ActiveMenu(w.file); })) << "the menu takes the keys";
    for (const std::string& key : row.keys) {
        Key(key.c_str());
        // Leaves the session 20 ms after a stroke, so that a submenu it opens is there for the
        // next one.
        snooze(20000);
    }
    if (row.expected[0] != 0) {
        EXPECT_TRUE(w.Got(std::string("message:") + row.expected));
    }
    EXPECT_TRUE(w.Open(0));
    EXPECT_TRUE(w.Got("MenusEnded"));
    // With nothing expected there is no entry to wait for, so the log is checked once the session
    // has ended.
    if (row.expected[0] == 0) {
        EXPECT_TRUE(w.log.Matching("message:").empty());
    }
}

const std::string kDown = "\x1f", kUp = "\x1e", kRight = "\x1d", kLeft = "\x1c", kEnter = "\n",
                  kEscape = "\x1b";

// A click opens File with nothing selected, so the first Down reaches Open and the first Up
// reaches Quit. Four Downs go Open, Save, Recent, Quit, passing over the separator. Up, Up, Right
// enters Recent with One selected, and Down moves to Two; Left instead goes back to Recent, and Up
// passes the separator to Save. Right with no submenu to enter moves on to Edit, where Down
// reaches Copy.
INSTANTIATE_TEST_SUITE_P(
    Menus, MenuKeys,
    ::testing::Values(KeyRow{"FirstItem", {kDown, kEnter}, "open"},
                      KeyRow{"SkipsTheSeparator", {kDown, kDown, kDown, kDown, kEnter}, "quit"},
                      KeyRow{"IntoTheSubmenu", {kUp, kUp, kRight, kDown, kEnter}, "rec2"},
                      KeyRow{
                          "LeftLeavesTheSubmenu", {kUp, kUp, kRight, kLeft, kUp, kEnter}, "save"},
                      KeyRow{"RightMovesAlongTheBar", {kRight, kDown, kEnter}, "copy"},
                      KeyRow{"Escape", {kDown, kEscape}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Menus, ShortcutsReachTheWindowUnlessDisabled) {
    BarWindow w;
    // The item was made with 'S' and the key arrives as "s", so the case of the letter must not
    // matter.
    w.window.Post(KeyMessage("s", B_COMMAND_KEY));
    EXPECT_TRUE(w.Got("message:save"));
    // The hook is called for a shortcut too, although no menu opens, so a window can bring its
    // items up to date first.
    EXPECT_TRUE(w.Got("MenusBeginning"));
    w.window.Post(KeyMessage("Q", B_COMMAND_KEY | B_SHIFT_KEY));
    EXPECT_TRUE(w.Got("message:quit"));
    w.window.Locked([&] { w.file->FindItem("Open")->SetEnabled(false); });
    w.window.Post(KeyMessage("o", B_COMMAND_KEY));
    // Sent after the shortcut of the disabled item. The window takes its messages in order, so
    // once 'copy' has arrived the "o" has been dealt with and a missing 'open' means it was
    // refused.
    w.window.Post(KeyMessage("c", B_COMMAND_KEY));
    EXPECT_TRUE(w.Got("message:copy"));
    w.window.Sync();
    EXPECT_TRUE(w.log.Matching("message:open").empty());
}

// Adds `count` items one per B_PROCESSING call; logs every state.
class DynamicMenu : public BPopUpMenu {
public:
    // A negative count makes a menu that is never finished. The two false arguments turn off radio
    // mode and the label that follows the mark.
    DynamicMenu(int32 count, EventLog* log)
        : BPopUpMenu("dynamic", false, false), fCount(count), fLog(log) {}

protected:
    bool AddDynamicItem(add_state state) override {
        fLog->Add(state == B_INITIAL_ADD  ? "initial"
                  : state == B_PROCESSING ? "processing"
                                          : "abort");
        // The first call and the abort add nothing here; true after B_INITIAL_ADD lets the adding
        // begin.
        if (state != B_PROCESSING)
            return true;
        // Still answers that there is more to come, and snoozes so that the repeated calls do not
        // spin.
        if (fCount < 0) {
            snooze(5000);
            return true; // never done
        }
        // False ends the adding. It takes a call of its own: with a count of 3 the fourth call
        // finds three items and returns it.
        if (CountItems() >= fCount)
            return false;
        AddItem(new BMenuItem(std::to_string(CountItems()).c_str(), new BMessage('dyn ')));
        return true;
    }

private:
    int32 fCount;
    EventLog* fLog; // borrowed
};

TEST(Menus, DynamicItemsArriveWhileTheMenuIsOpen) {
    EventLog log;
    DynamicMenu menu(3, &log);
    // The last argument makes the call asynchronous, so it returns at once and has no item to
    // give.
    EXPECT_EQ(menu.Go(BPoint(200, 200), false, true, true), nullptr);
    // Three calls add an item and a fourth says there are no more.
    ASSERT_TRUE(WaitUntil([&] { return log.Matching("processing").size() == 4; }));
    ASSERT_TRUE(WaitUntil([&] { return menu.Window() != NULL; }));
    BRect frame = menu.Window()->Frame();
    EXPECT_GT(frame.Height(), 3 * 14.0f) << "the window grew with the items";
    MenuTracker::StopAll();
    // The menu and the log are on the stack, so the session must have let go of them before the
    // test returns.
    ASSERT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() == 0; }));
    // No "abort" at the end: the adding was complete before the menu was closed.
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"initial", "processing", "processing",
                                                       "processing", "processing"}));
    EXPECT_EQ(menu.CountItems(), 3);
}

TEST(Menus, ClosingBeforeTheEndAbortsTheDynamicItems) {
    EventLog log;
    DynamicMenu menu(-1, &log);
    menu.Go(BPoint(200, 200), false, true, true);
    // Two calls show that the adding is well under way when the session is stopped.
    ASSERT_TRUE(WaitUntil([&] { return log.Matching("processing").size() >= 2; }));
    MenuTracker::StopAll();
    ASSERT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() == 0; }));
    // Abort comes exactly once, and no further call for items may follow it.
    EXPECT_EQ(log.Matching("abort").size(), 1u);
    EXPECT_EQ(log.Entries().back(), "abort");
}

// A view that asks for a synchronous pop-up on 'popg' and paints itself
// in its colour, which the test changes while the pop-up waits.
class PopUpView : public BView {
public:
    PopUpView(BRect frame, BPopUpMenu* menu)
        : BView(frame, "popper", B_FOLLOW_ALL, B_WILL_DRAW), fMenu(menu) {}
    void Draw(BRect update) override {
        SetHighColor(color);
        FillRect(update);
    }
    void MessageReceived(BMessage* message) override {
        if (message->what != 'popg') {
            BView::MessageReceived(message);
            return;
        }
        // Invalidated before Go: drawn while the menu is open.
        color = make_color(200, 0, 0);
        // This only asks for drawing; Draw runs later on this same thread, which by then is
        // waiting inside Go. The new colour shows only if Go keeps handling the window's updates.
        Invalidate();
        // Does not return until the menu has closed, and gives null when nothing was chosen. Go
        // takes a screen position, hence the conversion.
        BMenuItem* item = fMenu->Go(ConvertToScreen(BPoint(10, 10)), false, true);
        chosen = item != NULL ? item->Label() : "none";
        // Set last: once the test's thread sees the atomic flag, `chosen` is complete and may be
        // read there.
        done = true;
    }
    rgb_color color = make_color(0, 0, 200);
    std::string chosen;
    std::atomic<bool> done{false};

private:
    BPopUpMenu* fMenu; // borrowed
};

TEST(Menus, SynchronousGoFromAWindowThreadKeepsItDrawing) {
    TestWindow window(BRect(100, 100, 299, 199));
    BPopUpMenu menu("choices");
    menu.AddItem(new BMenuItem("One", new BMessage('one ')));
    menu.AddItem(new BMenuItem("Two", new BMessage('two ')));
    auto* view = new PopUpView(BRect(0, 0, 199, 99), &menu);
    window->AddChild(view);
    window.Show();
    BMessage go('popg');
    // The message is only queued, so the test goes on here while the window's thread enters Go.
    ASSERT_EQ(BMessenger(view).SendMessage(&go), B_OK);
    ASSERT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() == 1; }));
    // The window thread is inside Go, yet its red shows.
    BBitmap pixels(BRect(0, 0, 199, 99), B_RGB32);
    // Reads the pixel at x 150, y 80. Blue is 200 there before the change and red is 200 after it,
    // so checking both tells the new colour from the old.
    EXPECT_TRUE(WaitUntil([&] {
        if (headless::ReadWindowPixels(window.Get(), &pixels) != B_OK)
            return false;
        const uint8* p =
            static_cast<const uint8*>(pixels.Bits()) + 150 * 4 + 80 * pixels.BytesPerRow();
        return p[2] == 200 && p[0] == 0;
    }));
    BPoint two;
    ASSERT_TRUE(WaitUntil([&] { return menu.Window() != NULL; }));
    BWindow* owner = menu.Window();
    ASSERT_TRUE(owner->Lock());
    const BRect frame = menu.ConvertToScreen(menu.ItemAt(1)->Frame());
    owner->Unlock();
    two = BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    headless::MoveMouse(two);
    headless::Click(two);
    // `chosen` belongs to the window's thread until the flag is set.
    ASSERT_TRUE(WaitUntil([&] { return view->done.load(); }));
    window.Sync();
    EXPECT_EQ(view->chosen, "Two");
    EXPECT_TRUE(menu.ItemAt(1)->IsMarked()) << "radio mode marks the choice";
}

TEST(Menus, AsynchronousGoDeliversTheChoice) {
    EventLog log;
    auto* logging = new LoggingWindow(BRect(100, 100, 299, 199), &log);
    TestWindow window(logging);
    window.Show();
    // On the heap because it deletes itself: with SetAsyncAutoDestruct on, the menu goes when its
    // session ends, and the test must neither delete nor touch it after that.
    auto* menu = new BPopUpMenu("async", false, false);
    menu->AddItem(new BMenuItem("Only", new BMessage('only')));
    // The pop-up hangs under no window of its own, so its items are told where to send the choice.
    menu->SetTargetForItems(BMessenger(logging));
    menu->SetAsyncAutoDestruct(true);
    EXPECT_EQ(menu->Go(BPoint(400, 400), true, true, true), nullptr);
    ASSERT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() == 1; }));
    // The menu opens with its corner at (400, 400), so a point 20 across and 7 down falls on its
    // single item.
    headless::Click(BPoint(420, 407));
    EXPECT_TRUE(WaitUntil([&] { return !log.Matching("window:Message").empty(); }));
    // The session must be over before `window`, the target of the items, is destroyed.
    EXPECT_TRUE(WaitUntil([] { return !MenuTracker::IsTracking(); }));
}

// A pop-up opened under a held button, as a view opens one on its press: a
// release after a wobble within the drag distance is the end of a click and
// leaves the menu open; a release after dragging onto an item chooses it.
struct PopUpRelease {
    const char* name;
    BPoint wobble; // from the press point, before the release
    bool staysOpen;
};

class MenuPopUpRelease : public ::testing::TestWithParam<PopUpRelease> {};

TEST_P(MenuPopUpRelease, OnlyADragChooses) {
    EventLog log;
    auto* logging = new MenuWindowUnderTest(BRect(100, 100, 299, 199), &log);
    TestWindow window(logging);
    window.Show();
    auto* menu = new BPopUpMenu("pressed", false, false);
    menu->AddItem(new BMenuItem("First", new BMessage('frst')));
    menu->AddItem(new BMenuItem("Second", new BMessage('scnd')));
    menu->SetTargetForItems(BMessenger(logging));
    menu->SetAsyncAutoDestruct(true);
    const BPoint press(400, 400);
    headless::MoveMouse(press);
    headless::PressButtons(B_PRIMARY_MOUSE_BUTTON);
    // A view opens it on the press it was given, which the server has seen.
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    // The third argument is false, unlike in the other pop-up tests: the menu relies on the button
    // that is already down, and how that button is released decides what happens.
    menu->Go(press, true, false, true);
    ASSERT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() == 1; }));
    // The pointer moves before the button goes up, so the release is judged by its distance from
    // the press.
    headless::MoveMouse(press + GetParam().wobble);
    headless::ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    if (GetParam().staysOpen) {
        // Still open, the menu takes a later click on its second item.
        BRect second;
        ASSERT_TRUE(WaitUntil([&] { return menu->Window() != NULL; }));
        // The item's frame is read under the lock of the menu's window, and the click is then
        // aimed at its middle.
        menu->Window()->Lock();
        second = menu->ConvertToScreen(menu->ItemAt(1)->Frame());
        menu->Window()->Unlock();
        const BPoint center((second.left + second.right) / 2, (second.top + second.bottom) / 2);
        headless::MoveMouse(center);
        headless::Click(center);
        EXPECT_TRUE(WaitUntil([&] { return !log.Matching("message:scnd").empty(); }));
        // Had the release chosen First, its message would have been logged before this later
        // choice.
        EXPECT_TRUE(log.Matching("message:frst").empty()) << "the release chose an item";
    } else {
        EXPECT_TRUE(WaitUntil([&] { return !log.Matching("message:frst").empty(); }));
    }
    EXPECT_TRUE(WaitUntil([] { return !MenuTracker::IsTracking(); }));
}

// The wobble (3, 4) is 5 pixels long and still counts as a click. (20, 8) leads to (420, 408),
// which is on the first item of a menu opened at (400, 400).
INSTANTIATE_TEST_SUITE_P(
    Menus, MenuPopUpRelease,
    ::testing::Values(PopUpRelease{"still", BPoint(0, 0), true},
                      PopUpRelease{"one_pixel", BPoint(1, 1), true},
                      PopUpRelease{"within_the_drag_distance", BPoint(3, 4), true},
                      PopUpRelease{"dragged_onto_an_item", BPoint(20, 8), false}),
    [](const ::testing::TestParamInfo<PopUpRelease>& info) { return info.param.name; });

TEST(Menus, MenuFieldShowsAndChangesTheMarkedItem) {
    EventLog log;
    TestWindow window(new MenuWindowUnderTest(BRect(100, 100, 399, 199), &log));
    auto* menu = new BPopUpMenu("colour");
    menu->AddItem(new BMenuItem("Red", new BMessage('red ')));
    menu->AddItem(new BMenuItem("Green", new BMessage('gren')));
    menu->AddItem(new BMenuItem("Blue", new BMessage('blue')));
    menu->ItemAt(1)->SetMarked(true);
    auto* field = new BMenuField(BRect(10, 10, 209, 33), "field", "Colour:", menu);
    window->AddChild(field);
    window.Show();
    BRect button;
    window.Locked([&] {
        // The button shows the marked item from the start, not the menu's name.
        EXPECT_STREQ(field->MenuItem()->Label(), "Green");
        EXPECT_GT(field->Divider(), field->StringWidth("Colour:"));
        field->SetDivider(80);
        button = field->MenuBar()->ConvertToScreen(field->MenuBar()->Bounds());
        // The button begins one pixel right of the divider: 80 gives 81.
        EXPECT_EQ(field->MenuBar()->Frame().left, 81.0f);
    });
    headless::Click(BPoint(button.left + 10, button.top + 5));
    // The field has a menu bar of its own, so the count is 2, as for a window's bar.
    ASSERT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() == 2; }));
    BPoint blue;
    ASSERT_TRUE(WaitUntil([&] { return menu->Window() != NULL; }));
    BWindow* owner = menu->Window();
    ASSERT_TRUE(owner->Lock());
    const BRect frame = menu->ConvertToScreen(menu->ItemAt(2)->Frame());
    owner->Unlock();
    EXPECT_GE(frame.top, button.bottom) << "the menu opens under the button";
    // Inside Blue, the third item, measured from its own frame, so the test does not depend on
    // where the menu is placed over the button.
    headless::Click(BPoint(frame.left + 20, frame.top + 5));
    ASSERT_TRUE(WaitUntil([&] { return !log.Matching("message:blue").empty(); }));
    ASSERT_TRUE(WaitUntil([] { return MenuTracker::CountOpenMenus() == 0; }));
    // Lets the window handle what the choice sent it before the label is read.
    window.Sync();
    window.Locked([&] {
        EXPECT_STREQ(field->MenuItem()->Label(), "Blue");
        EXPECT_EQ(menu->FindMarked(), menu->ItemAt(2));
    });
}

// A session marks the chosen item on its own thread; the field's button is
// drawn by the field's window, so only that window's thread may relabel it.
TEST(Menus, MarkingOnAnotherThreadRelabelsTheFieldInItsWindow) {
    TestWindow window;
    auto* menu = new BPopUpMenu("colour");
    menu->AddItem(new BMenuItem("Red", new BMessage('red ')));
    menu->AddItem(new BMenuItem("Green", new BMessage('gren')));
    menu->ItemAt(0)->SetMarked(true);
    auto* field = new BMenuField(BRect(10, 10, 209, 33), "field", "Colour:", menu);
    window->AddChild(field);
    window.Show();
    ASSERT_TRUE(window->Lock());
    // The window is held here, so it cannot have handled anything the other
    // thread sent by the time that thread is done.
    std::thread marker([&] { menu->ItemAt(1)->SetMarked(true); });
    // Joined while the window is locked, so marking must not wait for that lock; if it did, the
    // two threads would block each other here.
    marker.join();
    // The mark has been set, but the label still has to wait for the window's own thread.
    EXPECT_STREQ(field->MenuItem()->Label(), "Red");
    window->Unlock();
    // The lock was given up first, because Sync needs the window's thread to run and work through
    // its queue, relabelling included.
    window.Sync();
    window.Locked([&] {
        EXPECT_STREQ(field->MenuItem()->Label(), "Green");
        EXPECT_EQ(menu->FindMarked(), menu->ItemAt(1));
    });
}

} // namespace

// BTabView and BTab: which view is attached for the selection, selecting by
// click and by keys, removing tabs, tab widths, and the drawing and
// geometry hooks a subclass overrides.
#include "ViewFixture.h"

#include <Tab.h>
#include <TabView.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <mutex>

using namespace view_test;
namespace headless = BPrivate::headless;

namespace {

// A tab view with three named pages in a shown window.
struct ThreeTabs {
    // The caller may hand in its own tab view; with NULL a plain one is made to fill the window.
    // The pages go in before the tab view joins the window and the window is shown last, so a test
    // starts from a finished layout.
    explicit ThreeTabs(BTabView* view = NULL) : window(BRect(50, 50, 449, 249)) {
        tabs = view != NULL ? view : new BTabView(window->Bounds(), "tabs");
        for (const char* name : {"General", "Permissions", "Attributes"}) {
            BView* page = new BView(BRect(0, 0, 99, 99), name, B_FOLLOW_NONE, B_WILL_DRAW);
            pages.push_back(page);
            // No label is given here, so the tab takes the page's name, which is why TabAt(1) is
            // later expected to read "Permissions".
            tabs->AddTab(page);
        }
        window->AddChild(tabs);
        window.Show();
    }
    // Whether each page is in the window, in order.
    std::vector<bool> Attached() {
        // A page has a window only while it is attached, so one flag per page tells which one the
        // container currently holds. The window stays locked while the views are read.
        std::vector<bool> out;
        window.Locked([&] {
            for (BView* page : pages)
                out.push_back(page->Window() != NULL);
        });
        return out;
    }
    // TabFrame answers in the tab view's own coordinates, while the posted clicks take screen
    // positions, so the centre is converted while the window is locked.
    BPoint TabCenter(int32 index) {
        BPoint where;
        window.Locked([&] {
            BRect frame = tabs->TabFrame(index);
            where = tabs->ConvertToScreen(
                BPoint((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2));
        });
        return where;
    }
    int32 Selection() {
        // No test expects -2, so a value that was never read from the tab view cannot pass for a
        // valid selection.
        int32 selection = -2;
        window.Locked([&] { selection = tabs->Selection(); });
        return selection;
    }
    TestWindow window;
    BTabView* tabs;
    std::vector<BView*> pages; // owned by the tabs
};

} // namespace

TEST(TabView, FirstTabIsSelectedOnAttachAndOnlyItsViewIsAttached) {
    ThreeTabs fixture;
    EXPECT_EQ(fixture.Selection(), 0);
    EXPECT_EQ(fixture.Attached(), (std::vector<bool>{true, false, false}));
    fixture.window.Locked([&] {
        EXPECT_EQ(fixture.tabs->CountTabs(), 3);
        EXPECT_STREQ(fixture.tabs->TabAt(1)->Label(), "Permissions");
        EXPECT_EQ(fixture.tabs->ViewForTab(2), fixture.pages[2]);
        // With three tabs the last index is 2, so 3 is the first one past the end and gives null.
        EXPECT_EQ(fixture.tabs->TabAt(3), nullptr);
        EXPECT_EQ(fixture.pages[0]->Parent(), fixture.tabs->ContainerView());
    });
}

struct SelectRow {
    const char* name;
    // The index may be invalid on purpose. The expected one must be 0, 1 or 2, because the test
    // also uses it to index the list of pages.
    int32 select;
    int32 expected;
};

class TabViewSelect : public ::testing::TestWithParam<SelectRow> {};

TEST_P(TabViewSelect, SelectAttachesOnlyTheSelectedView) {
    const SelectRow& row = GetParam();
    ThreeTabs fixture;
    // A new fixture starts on tab 0, so the rows with 7 and -1 that expect 0 show that an invalid
    // index leaves the selection alone.
    fixture.window.Locked([&] { fixture.tabs->Select(row.select); });
    EXPECT_EQ(fixture.Selection(), row.expected) << row.name;
    std::vector<bool> expected(3, false);
    // For the row "last" this gives {false, false, true}: the selected page attached and the two
    // others detached.
    expected[static_cast<size_t>(row.expected)] = true;
    EXPECT_EQ(fixture.Attached(), expected) << row.name;
}

INSTANTIATE_TEST_SUITE_P(Select, TabViewSelect,
                         ::testing::Values(SelectRow{"last", 2, 2}, SelectRow{"same", 0, 0},
                                           SelectRow{"out_of_range", 7, 0},
                                           SelectRow{"negative", -1, 0}),
                         [](const ::testing::TestParamInfo<SelectRow>& info) {
                             // The row's name becomes the suffix of the test's name, so it must be
                             // unique in the list and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(TabView, ClickOnATabSelectsItUnlessDisabled) {
    ThreeTabs fixture;
    headless::Click(fixture.TabCenter(1));
    // The click is handled on the window's side, so the selection may be read only after the input
    // has been worked off.
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    EXPECT_EQ(fixture.Selection(), 1);
    EXPECT_EQ(fixture.Attached(), (std::vector<bool>{false, true, false}));

    // Tab 1 is selected by now. A selection that is still 1 after the click on tab 2 therefore
    // means that the disabled tab ignored it.
    fixture.window.Locked([&] { fixture.tabs->TabAt(2)->SetEnabled(false); });
    headless::Click(fixture.TabCenter(2));
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    EXPECT_EQ(fixture.Selection(), 1);
}

TEST(TabView, ArrowsMoveTheFocusTabAndSpaceSelectsIt) {
    ThreeTabs fixture;
    // Keys go to the focus view, so without this the arrows would never reach the tab view.
    fixture.window.Locked([&] { fixture.tabs->MakeFocus(true); });
    // The focus tab starts at the selected tab 0, and each press moves it by one: 0 to 1, then 1
    // to 2. The space then selects tab 2.
    headless::PressKey(0x63, "\x1d", 0); // right arrow
    headless::ReleaseKey(0x63, "\x1d", 0);
    headless::PressKey(0x63, "\x1d", 0);
    headless::ReleaseKey(0x63, "\x1d", 0);
    headless::TypeText(" ");
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    EXPECT_EQ(fixture.Selection(), 2);
    fixture.window.Locked([&] { EXPECT_EQ(fixture.tabs->FocusTab(), 2); });
    // One step left from focus tab 2 gives 1, which the next space selects.
    headless::PressKey(0x61, "\x1c", 0); // left arrow
    headless::ReleaseKey(0x61, "\x1c", 0);
    headless::TypeText(" ");
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    EXPECT_EQ(fixture.Selection(), 1);
}

TEST(TabView, RemovingTheSelectedTabSelectsItsNeighbourAndHandsTheTabBack) {
    ThreeTabs fixture;
    fixture.window.Locked([&] {
        // With the last tab selected there is no neighbour on the right, so after the removal the
        // selection has to fall back to index 1.
        fixture.tabs->Select(2);
        // RemoveTab gives the tab to the caller, who must delete it. The checks on the tab and its
        // page come before that delete.
        BTab* removed = fixture.tabs->RemoveTab(2);
        ASSERT_NE(removed, nullptr);
        EXPECT_EQ(removed->View(), fixture.pages[2]);
        EXPECT_EQ(fixture.pages[2]->Window(), nullptr);
        EXPECT_FALSE(removed->IsSelected());
        delete removed;
        EXPECT_EQ(fixture.tabs->CountTabs(), 2);
        EXPECT_EQ(fixture.tabs->Selection(), 1);
        // The neighbour must be more than marked as selected: its page has to be attached as well.
        EXPECT_NE(fixture.pages[1]->Window(), nullptr);
        // Removing one before the selection keeps the same tab selected.
        delete fixture.tabs->RemoveTab(0);
        // "Permissions" moves from index 1 to 0 when the tab before it goes, and the selection
        // index drops with it.
        EXPECT_EQ(fixture.tabs->Selection(), 0);
        EXPECT_STREQ(fixture.tabs->TabAt(0)->Label(), "Permissions");
        EXPECT_EQ(fixture.tabs->RemoveTab(5), nullptr);
    });
}

struct WidthRow {
    const char* name;
    button_width width;
    // True when the rule must give all three tabs one width, false when at least two must differ.
    bool allEqual;
    // The fewest pixels a tab may take up under this rule; 0 leaves the label's width as the only
    // lower bound.
    float minimum;
};

class TabViewWidths : public ::testing::TestWithParam<WidthRow> {};

TEST_P(TabViewWidths, TabFramesFollowTheWidthRule) {
    const WidthRow& row = GetParam();
    // This tab view never joins a window, so its geometry is read here without a lock.
    BTabView tabs(BRect(0, 0, 399, 199), "tabs", row.width);
    // The labels differ clearly in length, so the widths can only come out equal if the rule evens
    // them out.
    for (const char* name : {"A", "A rather long label", "Mid"})
        tabs.AddTab(new BView(BRect(0, 0, 9, 9), name, B_FOLLOW_NONE, 0));
    float widths[3];
    for (int32 i = 0; i < 3; i++) {
        const BRect frame = tabs.TabFrame(i);
        // Rectangles include both edges, so the width in pixels is one more than Width(): a frame
        // from 0 to 99 has a Width() of 99 and covers 100 pixels.
        widths[i] = frame.Width() + 1;
        EXPECT_GE(widths[i], row.minimum) << row.name;
        EXPECT_GE(widths[i], tabs.StringWidth(tabs.TabAt(i)->Label())) << row.name;
        if (i > 0) {
            // Tabs touch without overlap or gap: if one ends at 99, the next starts at 100.
            EXPECT_EQ(frame.left, tabs.TabFrame(i - 1).right + 1) << row.name;
        }
    }
    // Comparing with the flag tests both directions, so a rule that must keep the widths apart
    // fails when they all match.
    EXPECT_EQ(widths[0] == widths[1] && widths[1] == widths[2], row.allEqual) << row.name;
    EXPECT_FALSE(tabs.TabFrame(3).IsValid());
}

INSTANTIATE_TEST_SUITE_P(Widths, TabViewWidths,
                         ::testing::Values(WidthRow{"as_usual", B_WIDTH_AS_USUAL, false, 100},
                                           WidthRow{"from_label", B_WIDTH_FROM_LABEL, false, 0},
                                           WidthRow{"from_widest", B_WIDTH_FROM_WIDEST, true, 0}),
                         [](const ::testing::TestParamInfo<WidthRow>& info) {
                             return std::string(info.param.name);
                         });

namespace {

// Logs the positions its tabs are drawn in.
class LoggingTab : public BTab {
public:
    // The log is only borrowed, so it must outlive each tab that writes to it.
    LoggingTab(BView* view, EventLog* log) : BTab(view), fLog(log) {}
    // Writes an entry such as "One:front:full" and then lets the base class draw, so the tab looks
    // the same as an unlogged one. A position other than front or first is logged as "any".
    void DrawTab(BView* owner, BRect frame, tab_position position, bool full) override {
        fLog->Add(std::string(Label()) + ":" +
                  (position == B_TAB_FRONT   ? "front"
                   : position == B_TAB_FIRST ? "first"
                                             : "any") +
                  (full ? ":full" : ":part"));
        BTab::DrawTab(owner, frame, position, full);
    }

private:
    EventLog* fLog; // borrowed
};

// Shifts tab i right by 10 + 10 * i and widens it by 10, and counts DrawBox.
class ShiftedTabView : public BTabView {
public:
    ShiftedTabView(BRect frame, EventLog* log) : BTabView(frame, "shifted"), fLog(log) {}
    // Tab 0 moves by 10 on the left and 20 on the right, tab 1 by 20 and 30, tab 2 by 30 and 40.
    // The right edge of one tab moves as far as the left edge of the next, so neighbours still
    // touch.
    BRect TabFrame(int32 index) const override {
        BRect frame = BTabView::TabFrame(index);
        frame.left += 10 + 10 * index;
        frame.right += 10 + 10 * index + 10;
        return frame;
    }
    void DrawBox(BRect selected) override {
        // The left edge is cut to a whole number so that the entry is a plain string such as
        // "box:10".
        fLog->Add("box:" + std::to_string(static_cast<int>(selected.left)));
        BTabView::DrawBox(selected);
    }
    // A missing tab is replaced by a logging one before the base class sees the call; a tab that
    // the caller supplies is passed on unchanged.
    void AddTab(BView* target, BTab* tab) override {
        BTabView::AddTab(target, tab != NULL ? tab : new LoggingTab(target, fLog));
    }

private:
    EventLog* fLog; // borrowed
};

} // namespace

TEST(TabViewHooks, OverriddenGeometryAndDrawingAreUsed) {
    // Declared before the window, so it is destroyed after it, and the tabs can still log while
    // the window goes away.
    EventLog log;
    TestWindow window(BRect(50, 50, 449, 249));
    ShiftedTabView* tabs = new ShiftedTabView(window->Bounds(), &log);
    for (const char* name : {"One", "Two", "Three"})
        tabs->AddTab(new BView(BRect(0, 0, 9, 9), name, B_FOLLOW_NONE, 0), NULL);
    window->AddChild(tabs);
    window.Show();
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    // A copy taken once drawing has settled, so the searches below work on a fixed list.
    const std::vector<std::string> drawn = log.Entries();
    auto has = [&](const std::string& entry) {
        return std::find(drawn.begin(), drawn.end(), entry) != drawn.end();
    };
    // The first tab is selected, so it is drawn as the front tab rather than the first one. "Two"
    // is neither of these and is logged as "any".
    EXPECT_TRUE(has("One:front:full"));
    EXPECT_TRUE(has("Two:any:full"));
    // Tab 0 normally starts at 0 and the override adds 10, so the box must have been given the
    // shifted frame.
    EXPECT_TRUE(has("box:10"));

    // A click in the part only the shifted frame covers hits the last tab.
    BPoint where;
    // Tab 2's right edge is shifted by 40, so a point 3 pixels inside it lies 37 pixels beyond the
    // right edge the base class would give.
    window.Locked([&] {
        BRect frame = tabs->TabFrame(2);
        where = tabs->ConvertToScreen(BPoint(frame.right - 3, frame.top + 5));
    });
    // The entries from the first drawing are dropped, so what is found below comes from the redraw
    // after the click.
    log.Clear();
    headless::Click(where);
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    window.Locked([&] { EXPECT_EQ(tabs->Selection(), 2); });
    const std::vector<std::string> redrawn = log.Entries();
    // With "Three" in front, the tab just left of it is drawn only in part, while "One" is now the
    // plain first tab and drawn in full.
    EXPECT_NE(std::find(redrawn.begin(), redrawn.end(), "Two:any:part"), redrawn.end());
    EXPECT_NE(std::find(redrawn.begin(), redrawn.end(), "One:first:full"), redrawn.end());
}

TEST(TabViewHooks, FrontTabIsOpenToThePage) {
    ThreeTabs fixture;
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    BRect selected, other;
    fixture.window.Locked([&] {
        selected = fixture.tabs->TabFrame(0);
        other = fixture.tabs->TabFrame(1);
    });
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const rgb_color white = make_color(255, 255, 255);
    // The tab view starts at the window's origin, so tab frames can be used as window pixel
    // positions without converting. Both samples lie on the bottom row of a tab, halfway along it.
    const int32 middle = static_cast<int32>((selected.left + selected.right) / 2);
    const int32 otherMiddle = static_cast<int32>((other.left + other.right) / 2);
    // The box's light top line stops under the front tab but runs under the others.
    EXPECT_TRUE(
        SameColor(fixture.window.Pixel(middle, static_cast<int32>(selected.bottom)), panel));
    EXPECT_TRUE(
        SameColor(fixture.window.Pixel(otherMiddle, static_cast<int32>(other.bottom)), white));
}

// The dual pane in headless windows: its layout in both arrangements and the
// switches between them, growth asked by either pane, and shrinking.

#include "ControlWindowFixture.h"
#include "PackFixture.h"

#include <MenuBar.h>
#include <Message.h>
#include <Messenger.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include "AppMainView.h"
#include "AppWindow.h"
#include "DualPaneView.h"
#include "SplitView.h"

#include <memory>

using control_window::ShownWindow;
using pack_test::RectText;
using pack_test::SizedView;

namespace {

// A 400 x 300 window whose whole content is a dual pane of a first pane
// preferring 100 x 50 and a second preferring 150 x 80.
class DualPaneTest : public ::testing::Test {
protected:
    // Creates the window, then the panes and the dual pane that fills its bounds. The side picks
    // the starting arrangement: K_PACK_LEFT puts the panes side by side, K_PACK_TOP stacks them.
    // The closing Sync lets the first layout finish, so tests may read frames at once.
    void Build(uint32 side) {
        window = std::make_unique<ShownWindow>(BRect(100, 100, 499, 399));
        first = new SizedView("first", 100, 50);
        second = new SizedView("second", 150, 80);
        window->Locked([&] {
            dual = new KDualPaneView(window->Get()->Bounds(), "__", first, second, side,
                                     B_FOLLOW_ALL, 0, B_NO_BORDER);
            window->Get()->AddChild(dual);
        });
        window->Sync();
    }

    // Takes the lock itself and returns the frame in the parent's coordinates, which for the panes
    // and the bar means the dual pane's.
    BRect FrameOf(BView* view) {
        BRect frame;
        window->Locked([&] { frame = view->Frame(); });
        return frame;
    }

    BRect WindowBounds() {
        BRect bounds;
        window->Locked([&] { bounds = window->Get()->Bounds(); });
        return bounds;
    }

    void Send(uint32 what) {
        BMessage message(what);
        // The second argument names the dual pane as the handler, so the message goes through the
        // window's queue but is delivered to the pane, as a menu item targeted at it would do.
        window->Locked([&] { window->Get()->PostMessage(&message, dual); });
        window->Sync();
    }

    // The first pane gets its preferred width of 100, which as a frame runs from 0 to 100. The bar
    // takes the ten pixels from 101 to 110 and the second pane the rest, up to the window's edge
    // at 399. Both panes have the full height, whatever they prefer.
    void ExpectSideBySide() {
        EXPECT_EQ(dual->SplitView()->Posture(), B_VERTICAL);
        EXPECT_EQ(RectText(FrameOf(first)), RectText(BRect(0, 0, 100, 299)));
        EXPECT_EQ(RectText(FrameOf(dual->SplitView())), RectText(BRect(101, 0, 110, 299)));
        EXPECT_EQ(RectText(FrameOf(second)), RectText(BRect(111, 0, 399, 299)));
    }

    // The same sum along the other axis: a preferred height of 50 gives rows 0 to 50, the bar has
    // 51 to 60, and the second pane starts at 61. B_HORIZONTAL describes the bar, not the order of
    // the panes.
    void ExpectStacked() {
        EXPECT_EQ(dual->SplitView()->Posture(), B_HORIZONTAL);
        EXPECT_EQ(RectText(FrameOf(first)), RectText(BRect(0, 0, 399, 50)));
        EXPECT_EQ(RectText(FrameOf(dual->SplitView())), RectText(BRect(0, 51, 399, 60)));
        EXPECT_EQ(RectText(FrameOf(second)), RectText(BRect(0, 61, 399, 299)));
    }

    // Destroying this quits the window, and the views go with it; the raw pointers below must not
    // be used after that.
    std::unique_ptr<ShownWindow> window;
    KDualPaneView* dual = NULL; // owned by the window, like the panes
    SizedView* first = NULL;
    SizedView* second = NULL;
};

TEST_F(DualPaneTest, LaysOutAndSwitchesArrangements) {
    Build(K_PACK_LEFT);
    EXPECT_STREQ(dual->SplitView()->Name(), "_split_");
    ExpectSideBySide();

    // Toggled twice, so that the second switch also shows that the first pane's preferred size
    // survives the trip and the layout returns to exactly where it began.
    Send(K_DUAL_PANE_TOGGLE);
    ExpectStacked();
    Send(K_DUAL_PANE_TOGGLE);
    ExpectSideBySide();

    Send(K_DUAL_PANE_HORIZONTAL);
    ExpectStacked();
    // Sent again on purpose: the named arrangements set a state and do not flip it, so repeating
    // one changes nothing.
    Send(K_DUAL_PANE_HORIZONTAL);
    ExpectStacked();
    Send(K_DUAL_PANE_VERTICAL);
    ExpectSideBySide();

    // Called directly and not by message, so the test has to hold the window's lock itself.
    window->Locked([&] { dual->SetDirection(K_PACK_TOP); });
    ExpectStacked();
}

TEST_F(DualPaneTest, StackedFromTheStart) {
    Build(K_PACK_TOP);
    ExpectStacked();
}

TEST_F(DualPaneTest, SwitchBringsBackAHiddenFirstPane) {
    Build(K_PACK_LEFT);
    // Moving the bar to the origin leaves the first pane no room, and it is hidden rather than
    // given an empty frame.
    window->Locked([&] { dual->SplitView()->SplitTo(BPoint(0, 0), NULL); });
    bool hidden = false;
    window->Locked([&] { hidden = first->IsHidden(); });
    ASSERT_TRUE(hidden);
    Send(K_DUAL_PANE_TOGGLE);
    window->Locked([&] { hidden = first->IsHidden(); });
    EXPECT_FALSE(hidden);
    // The pane comes back at its preferred height of 50, not at the zero size it had when it was
    // hidden.
    ExpectStacked();
}

// One growth request and its expected effect. A request is met either by moving the bar, which
// takes room from the second pane, or by growing the window; the last two fields say how much of
// each.
struct GrowthCase {
    const char* name;
    uint32 side;
    bool fromFirst; // else from the second pane
    float dx;
    float dy;
    float barMove;     // along the split axis
    BPoint windowGrow; // width, height
};

// Only the first pane's growth along the split axis moves the bar. Growth across that axis, or any
// growth of the second pane, goes to the window. The last row has both: of 20 by 10 side by side,
// the bar moves 20 and the window gets 10 taller.
const GrowthCase kGrowth[] = {
    {"FirstPaneWiderSideBySideMovesTheBar", K_PACK_LEFT, true, 30, 0, 30, BPoint(0, 0)},
    {"FirstPaneTallerSideBySideGrowsTheWindow", K_PACK_LEFT, true, 0, 30, 0, BPoint(0, 30)},
    {"FirstPaneTallerStackedMovesTheBar", K_PACK_TOP, true, 0, 30, 30, BPoint(0, 0)},
    {"FirstPaneWiderStackedGrowsTheWindow", K_PACK_TOP, true, 30, 0, 0, BPoint(30, 0)},
    {"SecondPaneWiderSideBySideGrowsTheWindow", K_PACK_LEFT, false, 30, 0, 0, BPoint(30, 0)},
    {"SecondPaneTallerStackedGrowsTheWindow", K_PACK_TOP, false, 0, 30, 0, BPoint(0, 30)},
    {"BothWaysSideBySide", K_PACK_LEFT, true, 20, 10, 20, BPoint(0, 10)},
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DualPaneGrowthTest : public DualPaneTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(DualPaneGrowthTest, HonoursTheRequest) {
    const GrowthCase& row = GetParam();
    Build(row.side);
    const BRect barBefore = FrameOf(dual->SplitView());
    const BRect before = WindowBounds();
    // The last argument tells the dual pane which of its panes is asking, and so whether the bar
    // can meet the request.
    window->Locked([&] { dual->ExtendBy(row.dx, row.dy, false, row.fromFirst ? first : second); });
    window->Sync();
    const BRect barAfter = FrameOf(dual->SplitView());
    // The bar is measured along the split axis: its left edge side by side, its top edge when
    // stacked.
    const float moved =
        row.side == K_PACK_LEFT ? barAfter.left - barBefore.left : barAfter.top - barBefore.top;
    EXPECT_EQ(moved, row.barMove);
    const BRect after = WindowBounds();
    EXPECT_EQ(after.Width() - before.Width(), row.windowGrow.x);
    EXPECT_EQ(after.Height() - before.Height(), row.windowGrow.y);
}

INSTANTIATE_TEST_SUITE_P(Requests, DualPaneGrowthTest, ::testing::ValuesIn(kGrowth),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DualPaneTest, GrowthOfAHiddenFirstPaneGoesUp) {
    Build(K_PACK_LEFT);
    window->Locked([&] { dual->SplitView()->SplitTo(BPoint(0, 0), NULL); });
    const BRect before = WindowBounds();
    // There is no visible first pane for the bar to make room for, so the same request that would
    // normally move the bar widens the window by the full 25.
    window->Locked([&] { dual->ExtendBy(25, 0, false, first); });
    window->Sync();
    EXPECT_EQ(WindowBounds().Width(), before.Width() + 25);
}

TEST_F(DualPaneTest, GrowthThroughANestedPackView) {
    // The first pane is a pack view: a child wider than it asks for room,
    // which the dual pane takes from the second pane.
    window = std::make_unique<ShownWindow>(BRect(100, 100, 499, 399));
    auto* pane = new KPackView(BRect(0, 0, 99, 99), "pane", B_FOLLOW_ALL, 0, B_NO_BORDER);
    second = new SizedView("second", 150, 80);
    window->Locked([&] {
        dual = new KDualPaneView(window->Get()->Bounds(), "__", pane, second, K_PACK_LEFT,
                                 B_FOLLOW_ALL, 0, B_NO_BORDER);
        window->Get()->AddChild(dual);
    });
    window->Sync();
    const BRect before = WindowBounds();
    const float barBefore = FrameOf(dual->SplitView()).left;
    // Measured after layout, so that the child packed below is exactly 40 wider than the pane is
    // now and the bar has to move by exactly that.
    const float paneWidth = FrameOf(pane).Width();
    window->Locked([&] {
        pane->PackChild(new SizedView("wide", paneWidth + 40, 20), K_PACK_TOP,
                        K_PACK_TOP | K_PACK_LEFT, K_FILL_NONE);
    });
    window->Sync();
    EXPECT_EQ(FrameOf(dual->SplitView()).left, barBefore + 40);
    EXPECT_EQ(WindowBounds().Width(), before.Width());
}

TEST_F(DualPaneTest, ShrinkingGivesTheSecondPaneItsSizeThenStops) {
    Build(K_PACK_LEFT);
    // 400 wide to 300: the second pane would fall to 188, above its 150.
    window->Locked([&] { window->Get()->ResizeTo(299, 299); });
    window->Sync();
    // The window's right edge is now 299 and the second pane still starts at 111, which leaves 299
    // - 111 = 188. The bar has not had to move.
    EXPECT_EQ(FrameOf(second).Width(), 188);
    EXPECT_EQ(FrameOf(dual->SplitView()).left, 101);

    // To 200: the bar moves left so that the second pane keeps 150; the
    // first pane is then below its 100, so the window keeps this width.
    window->Locked([&] { window->Get()->ResizeTo(199, 299); });
    window->Sync();
    EXPECT_EQ(FrameOf(second).Width(), 150);
    // The second pane needs 150 up to the edge at 199, so it starts at 49 and the ten-pixel bar at
    // 39. The first pane is left with a width of 38.
    EXPECT_EQ(FrameOf(dual->SplitView()).left, 39);
    float minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
    window->Locked(
        [&] { window->Get()->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight); });
    EXPECT_EQ(minWidth, 199);
    window->Locked([&] { window->Get()->ResizeTo(120, 299); });
    window->Sync();
    // The request for 120 is below the minimum of 199 set by the previous step, so the window
    // stays as wide as it was.
    EXPECT_EQ(WindowBounds().Width(), 199);
}

TEST_F(DualPaneTest, ShrinkingPastTheFirstPaneHidesItOnce) {
    Build(K_PACK_TOP);
    // 300 high to 90: the second pane would keep 28 of the 80 it prefers; the
    // bar moving up by 52 leaves the first pane nothing, so it is hidden.
    window->Locked([&] { window->Get()->ResizeTo(399, 89); });
    window->Sync();
    bool hidden = false;
    window->Locked([&] { hidden = first->IsHidden(); });
    EXPECT_TRUE(hidden);
    // The bar stood at 51, and moving up by 52 would put it at -1. It stops at 0 instead, so the
    // second pane starts at 10 and gets a height of 79, one short of its 80.
    EXPECT_EQ(FrameOf(dual->SplitView()).top, 0);
    EXPECT_EQ(FrameOf(second).top, 10);
    float minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
    window->Locked(
        [&] { window->Get()->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight); });
    EXPECT_EQ(minHeight, 89);
    // A hidden pane is never brought back by shrinking, nor the bar pushed out.
    window->Locked([&] { window->Get()->ResizeTo(399, 60); });
    window->Sync();
    window->Locked([&] { hidden = first->IsHidden(); });
    EXPECT_TRUE(hidden);
    EXPECT_EQ(FrameOf(dual->SplitView()).top, 0);
}

} // namespace

namespace {

TEST(DualPaneInAppWindow, FillsTheWindowAndSwitchesThroughTheWindow) {
    // The browser's arrangement: the dual pane in the centre of a window's
    // main pack view, the first pane on top.
    auto* window = new KAppWindow(BRect(100, 100, 599, 499), "browser");
    auto* first = new SizedView("info", 100, 50);
    auto* second = new SizedView("pane", 150, 80);
    auto* dual = new KDualPaneView(BRect(0, 0, 200, 400), "__", first, second, K_PACK_TOP,
                                   B_FOLLOW_ALL, 0, B_NO_BORDER);
    window->PackChild(dual, K_PACK_CENTER, K_PACK_LEFT, K_FILL_BOTH);
    const BMessenger messenger(window);
    window->Show();

    // The reply arrives once the window thread has worked through what was queued before the ping.
    // An assertion that fails in here leaves just the lambda, not the test.
    auto sync = [&] {
        BMessage ping('tsyn');
        BMessage reply;
        ASSERT_EQ(messenger.SendMessage(&ping, &reply, 5000000, 5000000), B_OK);
    };
    sync();
    ASSERT_TRUE(window->Lock());
    const BRect content = window->MainPackView()->Bounds();
    const float barBottom = window->MainMenuBar()->Frame().bottom;
    // The dual pane was created 200 by 400, but filling both ways stretches it over all that the
    // menu bar leaves, starting on the row right below it.
    EXPECT_EQ(RectText(dual->Frame()),
              RectText(BRect(0, barBottom + 1, content.right, content.bottom)));
    EXPECT_EQ(RectText(first->Frame()), RectText(BRect(0, 0, content.right, 50)));
    window->Unlock();

    BMessage toggle(K_DUAL_PANE_TOGGLE);
    window->PostMessage(&toggle, dual);
    sync();
    ASSERT_TRUE(window->Lock());
    const float height = dual->Bounds().Height();
    // The same numbers as in the plain window: the first pane from 0 to 100, ten pixels of bar,
    // and the second pane from 111 to the right edge.
    EXPECT_EQ(RectText(first->Frame()), RectText(BRect(0, 0, 100, height)));
    EXPECT_EQ(RectText(second->Frame()), RectText(BRect(111, 0, content.right, height)));
    // The lock is still held, as Quit requires. It deletes the window together with the views, so
    // nothing may be unlocked or read afterwards.
    window->Quit();
}

} // namespace

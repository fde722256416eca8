// KTabView and KTab (and the older wTabView): tab geometry and hit-testing,
// plain pages wrapped in a packing view, pages fitted to the tab area, the
// preferred size, and the palette's lines.
#include "ControlWindowFixture.h"

#include "KTab.h"
#include "KTabView.h"
#include "PackView.h"
#include "Palette.h"
#include "wTab.h"
#include "wTabView.h"

#include <View.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace control_window;

namespace {

// A page with a fixed preferred size.
class SizedView : public BView {
public:
    // The frame starts at 50 by 50 pixels whatever the preferred size, so a size taken from the
    // frame can't pass for one taken from GetPreferredSize.
    SizedView(const char* name, float width, float height)
        : BView(BRect(0, 0, 49, 49), name, B_FOLLOW_NONE, B_WILL_DRAW), fWidth(width),
          fHeight(height) {}
    void GetPreferredSize(float* width, float* height) override {
        *width = fWidth;
        *height = fHeight;
    }

private:
    float fWidth;
    float fHeight;
};

// A tab view of three plain pages ("one", "two", "three") in a shown window.
struct ThreeTabs {
    ThreeTabs() {
        tabs = new KTabView(BRect(0, 0, 399, 299), "tabs");
        for (const char* name : {"one", "two", "three"}) {
            auto* page = new SizedView(name, 120, 80);
            pages.push_back(page);
            // Pages are added in the order they are pushed, so pages[i] belongs to tab i; the
            // tests rely on that.
            tabs->AddTab(page);
        }
        w.Add(tabs);
    }
    ShownWindow w;
    KTabView* tabs;
    std::vector<BView*> pages; // owned by the tab view
};

TEST(TabViews, EachTabMovesRightByTenPerTabAndIsTenWider) {
    ThreeTabs t;
    t.w.Locked([&] {
        EXPECT_EQ(t.tabs->TabWidth(), B_WIDTH_FROM_WIDEST);
        for (int32 i = 0; i < 3; i++) {
            const BRect ours = t.tabs->TabFrame(i);
            const BRect platform = t.tabs->BTabView::TabFrame(i);
            // Each tab is ten wider than the platform's, so every tab before it pushes it further
            // along: shifts of 10, 20 and 30 for tabs 0, 1 and 2.
            EXPECT_FLOAT_EQ(ours.left - platform.left, 10 + 10 * i) << "tab " << i;
            EXPECT_FLOAT_EQ(ours.Width() - platform.Width(), 10) << "tab " << i;
            EXPECT_EQ(ours.top, platform.top);
            EXPECT_EQ(ours.bottom, platform.bottom);
        }
        EXPECT_FLOAT_EQ(t.tabs->TabFrame(2).left - t.tabs->BTabView::TabFrame(2).left, 30);
        // Neighbours touch without overlapping.
        EXPECT_FLOAT_EQ(t.tabs->TabFrame(1).left, t.tabs->TabFrame(0).right + 1);
        // Index 3 is one past the last tab and must give an invalid rectangle, not a guess at a
        // fourth frame.
        EXPECT_FALSE(t.tabs->TabFrame(3).IsValid());
    });
}

TEST(TabViews, ClicksFollowTheShiftedTabs) {
    ThreeTabs t;
    BRect platformTwo, ourOne;
    t.w.Locked([&] {
        // Both frames are copied out under the window's lock, since the click is sent after it is
        // released.
        platformTwo = t.tabs->BTabView::TabFrame(2);
        ourOne = t.tabs->TabFrame(1);
    });
    // Where the platform would put the start of tab 2 lies in our tab 1.
    const BPoint where(platformTwo.left + 5, platformTwo.top + 5);
    // Tab 2 is shifted by 30, so tab 1 reaches 29 past the platform's start of tab 2, and a point
    // 5 past it is still tab 1. Without this the click below would say nothing about the shift.
    ASSERT_TRUE(ourOne.Contains(where));
    t.w.Click(t.w.OnScreen(t.tabs, where));
    t.w.Locked([&] { EXPECT_EQ(t.tabs->Selection(), 1); });
    BRect ourTwo;
    t.w.Locked([&] { ourTwo = t.tabs->TabFrame(2); });
    // The shift of 30 and the extra width of 10 put our right edge 40 past the platform's, so this
    // point is 28 beyond the platform's tab 2. It selects the tab only if hit-testing uses the
    // widened frame.
    t.w.Click(t.w.OnScreen(t.tabs, BPoint(ourTwo.right - 12, ourTwo.top + 5)));
    t.w.Locked([&] { EXPECT_EQ(t.tabs->Selection(), 2); });
}

TEST(TabViews, PlainPageIsWrappedInAPackViewNamedLikeIt) {
    ThreeTabs t;
    t.w.Locked([&] {
        for (int32 i = 0; i < 3; i++) {
            BView* page = t.tabs->ViewForTab(i);
            auto* pack = dynamic_cast<KPackView*>(page);
            ASSERT_NE(pack, nullptr);
            EXPECT_STREQ(pack->Name(), t.pages[i]->Name());
            // A page joins its pack view when its tab is first selected. Only tab 0 has been, so
            // the other two pages have no parent yet.
            EXPECT_EQ(t.pages[i]->Parent(), i == 0 ? page : nullptr);
            EXPECT_STREQ(t.tabs->TabAt(i)->Label(), t.pages[i]->Name());
            EXPECT_NE(dynamic_cast<KTab*>(t.tabs->TabAt(i)), nullptr);
            EXPECT_EQ(pack->ResizingMode(), static_cast<uint32>(B_FOLLOW_ALL));
            EXPECT_EQ(pack->Border(), B_NO_BORDER);
        }
        // The page of the shown tab is packed: stretched over its container.
        BView* shown = t.tabs->ViewForTab(0);
        EXPECT_EQ(t.pages[0]->Parent(), shown);
        EXPECT_EQ(t.pages[0]->Frame(), shown->Bounds());
        EXPECT_EQ(t.pages[0]->ResizingMode(), static_cast<uint32>(B_FOLLOW_ALL));
    });
}

TEST(TabViews, PackPagesAndGivenTabsAreTakenAsTheyAre) {
    ShownWindow w;
    auto* tabs = new KTabView(BRect(0, 0, 299, 199), "tabs");
    auto* pack = new KPackView(BRect(0, 0, 9, 9), "packed", B_FOLLOW_ALL, 0, B_NO_BORDER);
    tabs->AddTab(pack);
    // A plain BTab holding a plain view: passing a tab explicitly keeps the page from being
    // wrapped, which the last check below confirms.
    auto* own = new BTab(new BView(BRect(0, 0, 9, 9), "own", B_FOLLOW_NONE, 0));
    tabs->AddTab(own->View(), own);
    tabs->AddTab(NULL); // refused
    w.Add(tabs);
    w.Locked([&] {
        // The null page adds no tab, so three calls leave two. The checks after this index into
        // both, hence the assertion.
        ASSERT_EQ(tabs->CountTabs(), 2);
        EXPECT_EQ(tabs->ViewForTab(0), pack);
        EXPECT_EQ(tabs->TabAt(1), own);
        EXPECT_EQ(dynamic_cast<KPackView*>(tabs->ViewForTab(1)), nullptr);
    });
}

TEST(TabViews, PagesAreFittedInsideTheTabAreaOnEverySelection) {
    ThreeTabs t;
    // Needs the window locked and the tab at index selected, since only the selected page hangs in
    // the container. Container bounds of (0, 0, 99, 79), for example, call for a page at (5, 5,
    // 94, 74).
    auto expectFitted = [&](int32 index) {
        BView* container = t.tabs->ContainerView();
        BView* page = t.tabs->ViewForTab(index);
        EXPECT_EQ(page->Parent(), container);
        EXPECT_EQ(page->Frame(), container->Bounds().InsetByCopy(5, 5)) << "tab " << index;
    };
    t.w.Locked([&] {
        expectFitted(0);
        // The flag belongs to each tab: selecting tab 0 clears its own and leaves tab 1 waiting
        // for its first selection.
        EXPECT_FALSE(static_cast<KTab*>(t.tabs->TabAt(0))->FirstSelectionPending());
        EXPECT_TRUE(static_cast<KTab*>(t.tabs->TabAt(1))->FirstSelectionPending());
        t.tabs->Select(1);
        expectFitted(1);
        // Later selections fit the page to the area as it is then.
        t.tabs->ResizeBy(40, 30);
        t.tabs->Select(0);
        expectFitted(0);
    });
}

TEST(TabViews, PreferredSizeMakesRoomForTheSelectedPage) {
    ThreeTabs t;
    t.w.Locked([&] {
        const BRect last = t.tabs->TabFrame(2);
        float w = 0, h = 0;
        t.tabs->GetPreferredSize(&w, &h);
        // The wider of the tab row and the page wins: tabs ending at 90 give 130, tabs ending at
        // 200 give 200.
        EXPECT_FLOAT_EQ(w, std::max(last.right, 120.0f + 10));
        // The page's 80, the height of the tab row and 30 more; a row 20 high would give 130.
        EXPECT_FLOAT_EQ(h, 80 + (last.bottom - last.top) + 30);
    });
}

TEST(TabViews, PreferredSizeWithoutAPage) {
    KTabView tabs(BRect(0, 0, 199, 99), "tabs");
    // Starting below zero makes the check on w fail if the call leaves it untouched.
    float w = -1, h = -1;
    tabs.GetPreferredSize(&w, &h);
    EXPECT_GE(w, 0);
    EXPECT_FLOAT_EQ(h, 300);
    tabs.AddTab(new BView(BRect(0, 0, 9, 9), "solo", B_FOLLOW_NONE, 0));
    tabs.GetPreferredSize(&w, &h);
    // The view is in no window. Adding a tab makes the width follow that tab's right edge, while
    // the height stays at 300.
    EXPECT_FLOAT_EQ(w, tabs.TabFrame(0).right);
    EXPECT_FLOAT_EQ(h, 300);
}

TEST(TabViews, DrawsTheTabTopsAndTheOpenFrameInThePalette) {
    ThreeTabs t;
    BRect first, selected, bounds;
    t.w.Locked([&] {
        first = t.tabs->TabFrame(0);
        // Tab 0 is in front in a newly shown view, so one frame serves both the tab-top and the
        // open-frame checks.
        selected = first;
        bounds = t.tabs->Bounds();
    });
    // The line over the tab tops, from 10 past the first tab's left.
    EXPECT_TRUE(SameColor(t.w.PixelAt(BPoint(first.left + 12, 0)), light_border_color));
    // The frame's right and bottom edges are dark.
    EXPECT_TRUE(
        SameColor(t.w.PixelAt(BPoint(bounds.right, bounds.bottom - 10)), dark_border_color));
    // Each sample lies 10 pixels from the corner, so it tests one edge alone.
    EXPECT_TRUE(
        SameColor(t.w.PixelAt(BPoint(bounds.right - 10, bounds.bottom)), dark_border_color));
    // Optional: with the variable naming a directory, the window is saved there as tabs.png. No
    // check depends on it.
    if (const char* dir = getenv("CORVANE_TOOLKIT_PNG"))
        BPrivate::headless::SaveWindowPNG(t.w.Get(), (std::string(dir) + "/tabs.png").c_str());
    // Open under the front tab, closed beside it.
    EXPECT_TRUE(
        SameColor(t.w.PixelAt(BPoint(selected.right + 20, selected.bottom)), light_border_color));
}

TEST(OlderTabViews, PagesFitAboveTheTabRowHeight) {
    ShownWindow w;
    auto* tabs = new wTabView(BRect(0, 0, 299, 199), "tabs");
    auto* page = new BView(BRect(0, 0, 9, 9), "page", B_FOLLOW_NONE, 0);
    tabs->AddTab(page);
    w.Add(tabs);
    w.Locked([&] {
        // The fitting below is done by wTab, so the tab made for a page added without one must be
        // of that type.
        ASSERT_NE(dynamic_cast<wTab*>(tabs->TabAt(0)), nullptr);
        BRect area = tabs->ContainerView()->Bounds();
        // Unlike KTabView's pages, these lose the tab height from the bottom before the inset: a
        // container bottom of 175 and tabs 20 high put the page's bottom at 150.
        area.bottom -= tabs->TabHeight();
        EXPECT_EQ(page->Frame(), area.InsetByCopy(5, 5));
    });
}

} // namespace

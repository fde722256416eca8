// The simple packer: placement at the child's current size, take_rest, the
// queue before attachment and its hooks, growth of an extendable box (its
// B_FOLLOW_NONE ancestors and the window) against a box that grows alone,
// and the scroll view wrapper.
#include "PackFixture.h"

#include <PackInfo.h>
#include <SimplePacker.h>
#include <XScrollView.h>

#include <ScrollBar.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pack_test;

namespace {

// Turns the row's name field into the test name. GoogleTest wants these names unique within a
// suite and built from letters, digits and underscores, so a new row needs a fresh name in that
// form.
template <typename Row> std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// Default alignment of the rows. The side decides which half matters: a top child with it lands at
// left 0, a right child at top 0.
constexpr uint32 kGlue = K_PACK_TOP | K_PACK_LEFT;

// The rows fill this by position, so the field order is part of the table format: the PackChild()
// arguments first, then the size.
struct Child {
    uint32 side, align, expand;
    bool takeRest;
    BPoint pad;
    float width, height; // the child's current size
};

// frames and modes run parallel to children. The test indexes both by child number without a
// bounds check, so both need an entry per child.
struct PlaceRow {
    const char* name;
    border_style border;
    std::vector<Child> children;
    std::vector<BRect> frames;
    std::vector<uint32> modes;
};

class SimplePlacement : public ::testing::TestWithParam<PlaceRow> {};

// Packs the row's children into a box that fills the window and checks them after the last one is
// in, so a later child that disturbs an earlier one is noticed too.
TEST_P(SimplePlacement, ChildKeepsItsSizeAndGoesAgainstItsSide) {
    const PlaceRow& row = GetParam();
    PackWindow window; // bounds (0, 0, 199, 99)
    window.Locked([&] {
        auto* box = new wSimplePacker(window->Bounds(), "box", true, B_FOLLOW_ALL, 0, row.border);
        // The box is attached before anything is packed, so this test covers direct placement;
        // packing before attachment is left to SimplePackerQueue.
        window->AddChild(box);
        std::vector<BView*> views;
        for (const Child& child : row.children) {
            // Its preferred size is not asked: the current size counts.
            auto* view = new SizedView("child", 1, 1);
            // BRect edges are inclusive: a width of 50 covers 51 pixels, which is why a 50 by 20
            // child at the origin has the frame (0, 0, 50, 20).
            view->ResizeTo(child.width, child.height);
            views.push_back(view);
            box->PackChild(view, child.side, child.align, child.expand, child.takeRest, child.pad);
        }
        for (size_t i = 0; i < views.size(); ++i) {
            EXPECT_EQ(RectText(views[i]->Frame()), RectText(row.frames[i])) << "child " << i;
            EXPECT_EQ(ModeName(views[i]->ResizingMode()), ModeName(row.modes[i])) << "child " << i;
        }
        // The box is extendable, yet the children of these rows fit, so the window must keep its
        // size. Growth has its own test below.
        EXPECT_EQ(RectText(window->Bounds()), RectText(BRect(0, 0, 199, 99)));
    });
}

// The frames follow from the free area (0, 0, 199, 99). A bottom child 20 high spans 99 - 20 = 79
// to 99. The padded right child ends at 199 - 2 = 197, starts at 197 - 50 = 147 and fills from 3
// to 96. After a right child at 149 the rest ends at 148; under a strip ending at 20 the rest
// starts at 21. A take_rest child loses its own 10 by 10 size and follows all sides.
INSTANTIATE_TEST_SUITE_P(
    Sides, SimplePlacement,
    ::testing::Values(PlaceRow{"top",
                               B_NO_BORDER,
                               {{K_PACK_TOP, kGlue, K_FILL_NONE, false, {0, 0}, 50, 20}},
                               {{0, 0, 50, 20}},
                               {0x1212}},
                      PlaceRow{"top_glued_right",
                               B_NO_BORDER,
                               {{K_PACK_TOP, K_PACK_RIGHT, K_FILL_NONE, false, {0, 0}, 50, 20}},
                               {{149, 0, 199, 20}},
                               {0x1414}},
                      PlaceRow{"bottom_filling_the_width",
                               B_NO_BORDER,
                               {{K_PACK_BOTTOM, kGlue, K_FILL_HORIZONTAL, false, {0, 0}, 50, 20}},
                               {{0, 79, 199, 99}},
                               {0x3234}},
                      PlaceRow{"left_glued_bottom",
                               B_NO_BORDER,
                               {{K_PACK_LEFT, K_PACK_BOTTOM, K_FILL_NONE, false, {0, 0}, 50, 20}},
                               {{0, 79, 50, 99}},
                               {0x3232}},
                      PlaceRow{"right_filling_the_height_with_padding",
                               B_NO_BORDER,
                               {{K_PACK_RIGHT, kGlue, K_FILL_VERTICAL, false, {2, 3}, 50, 20}},
                               {{147, 3, 197, 96}},
                               {0x1434}},
                      PlaceRow{"border_insets_by_5",
                               B_FANCY_BORDER,
                               {{K_PACK_TOP, kGlue, K_FILL_NONE, false, {0, 0}, 50, 20}},
                               {{5, 5, 55, 25}},
                               {0x1212}},
                      PlaceRow{"take_rest_after_a_right_child_stops_one_pixel_short",
                               B_NO_BORDER,
                               {{K_PACK_RIGHT, kGlue, K_FILL_NONE, false, {0, 0}, 50, 20},
                                {K_PACK_TOP, kGlue, K_FILL_BOTH, true, {0, 0}, 10, 10}},
                               {{149, 0, 199, 20}, {0, 0, 148, 99}},
                               {0x1414, B_FOLLOW_ALL}},
                      PlaceRow{"take_rest_under_a_strip",
                               B_NO_BORDER,
                               {{K_PACK_TOP, kGlue, K_FILL_HORIZONTAL, false, {0, 0}, 50, 20},
                                {K_PACK_TOP, kGlue, K_FILL_BOTH, true, {0, 0}, 10, 10}},
                               {{0, 0, 199, 20}, {0, 21, 199, 99}},
                               {0x1214, B_FOLLOW_ALL}}),
    RowName<PlaceRow>);

// ---- growth ----

struct GrowRow {
    // Also the suffix of the generated test name, through RowName.
    const char* name;
    bool extendable;
    // Compared with a box 100 wide and 50 high; what exceeds that is the deficit.
    float childWidth, childHeight;
    bool takeRest;
    // Widths and heights as BRect counts them, right minus left, not numbers of pixels.
    float boxWidth, holderWidth, windowWidth, windowHeight; // afterwards
};

class SimpleGrowth : public ::testing::TestWithParam<GrowRow> {};

// Nests box in holder in window and packs one child that is too large. The three widths afterwards
// show how far up the deficit was passed on.
TEST_P(SimpleGrowth, ExtendableBoxGrowsItsFixedAncestorsAndTheWindow) {
    const GrowRow& row = GetParam();
    PackWindow window; // bounds (0, 0, 199, 99)
    window.Locked([&] {
        // With B_FOLLOW_NONE the holder does not resize along with the window, so its new width
        // cannot come from the window's growth and has to be given to it separately.
        auto* holder = new BView(BRect(0, 0, 149, 99), "holder", B_FOLLOW_NONE, 0);
        auto* box = new wSimplePacker(BRect(0, 0, 100, 50), "box", row.extendable, B_FOLLOW_NONE, 0,
                                      B_NO_BORDER);
        window->AddChild(holder);
        holder->AddChild(box);
        auto* child =
            new BView(BRect(0, 0, row.childWidth, row.childHeight), "child", B_FOLLOW_NONE, 0);
        // The sizes are read straight after this call, so the growth has to happen inside
        // PackChild().
        box->PackChild(child, K_PACK_TOP, kGlue, K_FILL_NONE, row.takeRest);
        EXPECT_EQ(box->Bounds().Width(), row.boxWidth);
        EXPECT_EQ(holder->Bounds().Width(), row.holderWidth);
        EXPECT_EQ(RectText(window->Bounds()),
                  RectText(BRect(0, 0, row.windowWidth, row.windowHeight)));
        // The window cannot be made smaller than what it grew to.
        window->ResizeTo(10, 10);
        // What the small ResizeTo() does to the window of a box that is not extendable is left
        // unchecked.
        if (row.extendable) {
            EXPECT_EQ(RectText(window->Bounds()),
                      RectText(BRect(0, 0, row.windowWidth, row.windowHeight)));
        }
    });
}

// The deficit is added at each level. A child 200 wide in a box 100 wide lacks 100: box 200,
// holder 149 + 100 = 249, window 199 + 100 = 299, and the height stays because 10 fits into 50.
// The same child without extendable changes the box alone. A child of 130 by 80 lacks 30 both
// ways, so the window ends at 229 by 129.
INSTANTIATE_TEST_SUITE_P(Deficits, SimpleGrowth,
                         ::testing::Values(GrowRow{"extendable_200_wide_child_in_100_wide_box",
                                                   true, 200, 10, false, 200, 249, 299, 99},
                                           GrowRow{"not_extendable_grows_only_the_box", false, 200,
                                                   10, false, 200, 149, 199, 99},
                                           GrowRow{"take_rest_grows_both_ways", true, 130, 80, true,
                                                   130, 179, 229, 129}),
                         RowName<GrowRow>);

// ---- queue and hooks ----

class LoggingPacker : public wSimplePacker {
public:
    // The log is borrowed and has to outlive the box, since the hooks write to it whenever the box
    // is attached.
    explicit LoggingPacker(std::vector<std::string>* log)
        : wSimplePacker(BRect(0, 0, 199, 99), "box", false, B_FOLLOW_ALL, 0, B_NO_BORDER),
          fLog(log) {}
    // Logging the child count shows whether the queue was already emptied when the hook ran.
    void PrepareView() override { fLog->push_back("prepare:" + std::to_string(CountChildren())); }
    // Does not call the base class, and the test still expects placed children: a subclass may
    // replace this hook without losing its queue.
    void AttachedToWindow(bool first) override {
        fLog->push_back(first ? "attached:first" : "attached:again");
    }

private:
    std::vector<std::string>* fLog; // the test's
};

// Packs three children before there is a window, attaches the box, then removes and attaches it
// again to see what happens once and what happens each time.
TEST(SimplePackerQueue, QueuedChildrenArePlacedInOrderBeforeTheHooks) {
    // Declared before the window and so destroyed after it, which keeps the box's log pointer
    // valid throughout.
    std::vector<std::string> log;
    auto* box = new LoggingPacker(&log);
    BView* views[3];
    for (int i = 0; i < 3; ++i) {
        views[i] = new BView(BRect(0, 0, 30, 10), "child", B_FOLLOW_NONE, 0);
        box->PackChild(views[i], K_PACK_TOP, kGlue, K_FILL_NONE);
    }
    // Packed children wait in the queue and are not yet child views.
    EXPECT_EQ(box->CountChildren(), 0);
    PackWindow window;
    window.Locked([&] {
        window->AddChild(box);
        EXPECT_EQ(log, (std::vector<std::string>{"prepare:3", "attached:first"}));
        // A height of 10 takes 11 pixel rows, so the tops are 0, 11 and 22. Another order of
        // placement would swap these frames.
        EXPECT_EQ(RectText(views[0]->Frame()), RectText(BRect(0, 0, 30, 10)));
        EXPECT_EQ(RectText(views[1]->Frame()), RectText(BRect(0, 11, 30, 21)));
        EXPECT_EQ(RectText(views[2]->Frame()), RectText(BRect(0, 22, 30, 32)));
        log.clear();
        // RemoveChild() hands the box back with its children still inside. The second attachment
        // must neither run PrepareView() again nor place the queue twice, hence one log entry and
        // still three children.
        ASSERT_TRUE(window->RemoveChild(box));
        window->AddChild(box);
        EXPECT_EQ(log, (std::vector<std::string>{"attached:again"}));
        EXPECT_EQ(box->CountChildren(), 3);
    });
}

// The child ends at row 10, so the free area starts at 11 over the full width, although the child
// is just 30 wide.
TEST(SimplePackerResize, FreeAreaFollowsTheBox) {
    PackWindow window;
    window.Locked([&] {
        auto* box = new wSimplePacker(window->Bounds(), "box", true, B_FOLLOW_ALL, 0, B_NO_BORDER);
        window->AddChild(box);
        box->PackChild(new BView(BRect(0, 0, 30, 10), "c", B_FOLLOW_NONE, 0), K_PACK_TOP, kGlue,
                       K_FILL_NONE);
        ASSERT_EQ(RectText(box->FreeArea()), RectText(BRect(0, 11, 199, 99)));
        // The box follows all sides and grows with the window: the right edge goes from 199 to 219
        // and the bottom from 99 to 109, while the used strip on top stays.
        window->ResizeBy(20, 10);
        EXPECT_EQ(RectText(box->FreeArea()), RectText(BRect(0, 11, 219, 109)));
        // The computed parcel has to agree with the free area the box reports after the resize.
        EXPECT_EQ(RectText(box->ComputeFreeParcel()), RectText(box->FreeArea()));
    });
}

// ---- scroll view ----

struct ScrollRow {
    const char* name;
    bool horizontal, vertical;
    border_style border;
};

class AddScrollView : public ::testing::TestWithParam<ScrollRow> {};

// The wrapper takes over the view's place in the layout: it gets the view's old resizing mode, and
// the view then follows all sides of the wrapper.
TEST_P(AddScrollView, WrapsTheViewAndTakesItsResizingMode) {
    const ScrollRow& row = GetParam();
    auto* list = new BView(BRect(0, 0, 99, 49), "list", B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, 0);
    XScrollView* scroll = add_scrollview(list, row.horizontal, row.vertical, row.border);
    ASSERT_NE(scroll, nullptr);
    EXPECT_STREQ(scroll->Name(), "scoll_list");
    EXPECT_EQ(ModeName(scroll->ResizingMode()), ModeName(B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP));
    EXPECT_EQ(ModeName(list->ResizingMode()), ModeName(B_FOLLOW_ALL));
    EXPECT_NE(scroll->Flags() & B_WILL_DRAW, 0u);
    EXPECT_EQ(scroll->Target(), list);
    EXPECT_EQ(list->Parent(), scroll);
    // Compared as booleans, so a bar that was not asked for fails just like a missing one.
    EXPECT_EQ(scroll->ScrollBar(B_HORIZONTAL) != NULL, row.horizontal);
    EXPECT_EQ(scroll->ScrollBar(B_VERTICAL) != NULL, row.vertical);
    EXPECT_EQ(scroll->Border(), row.border);
    // The wrapper was never given a parent, so the test deletes it; the list goes with it as its
    // child.
    delete scroll;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AddScrollView,
    ::testing::Values(ScrollRow{"both_bars_no_border", true, true, B_NO_BORDER},
                      ScrollRow{"vertical_plain", false, true, B_PLAIN_BORDER},
                      ScrollRow{"horizontal_fancy", true, false, B_FANCY_BORDER},
                      ScrollRow{"no_bars", false, false, B_NO_BORDER}),
    RowName<ScrollRow>);

// Covers a null view, which gives a null result, a view without a name, which leaves the bare
// prefix, and a view that already has a parent.
TEST(AddScrollViewEdges, NullUnnamedAndAlreadyParented) {
    EXPECT_EQ(add_scrollview(NULL, true, true, B_NO_BORDER), nullptr);

    auto* unnamed = new BView(BRect(0, 0, 9, 9), NULL, B_FOLLOW_NONE, 0);
    XScrollView* scroll = add_scrollview(unnamed, false, true, B_NO_BORDER);
    EXPECT_STREQ(scroll->Name(), "scoll_");
    delete scroll;

    // Lives on the stack, so its destructor deletes whatever children it has at the end of the
    // test.
    BView parent(BRect(0, 0, 99, 99), "parent", B_FOLLOW_ALL, 0);
    auto* child = new BView(BRect(0, 0, 9, 9), "child", B_FOLLOW_ALL, 0);
    parent.AddChild(child);
    scroll = add_scrollview(child, false, true, B_NO_BORDER);
    EXPECT_EQ(parent.CountChildren(), 0) << "taken out of its old parent";
    EXPECT_EQ(child->Parent(), scroll);
    parent.AddChild(scroll);
}

// The parent is coloured and in the window before the scroll view joins it, so the colour is there
// to be read at attachment. Three different channel values also reveal swapped channels.
TEST(XScrollViewColour, TakesItsParentsColourOnAttachment) {
    PackWindow window;
    window.Locked([&] {
        auto* parent = new BView(window->Bounds(), "parent", B_FOLLOW_ALL, 0);
        parent->SetViewColor(10, 20, 30);
        window->AddChild(parent);
        XScrollView* scroll = add_scrollview(
            new BView(BRect(0, 0, 49, 49), "list", B_FOLLOW_ALL, 0), false, true, B_PLAIN_BORDER);
        parent->AddChild(scroll);
        const rgb_color colour = scroll->ViewColor();
        EXPECT_EQ(colour.red, 10);
        EXPECT_EQ(colour.green, 20);
        EXPECT_EQ(colour.blue, 30);
    });
}

} // namespace

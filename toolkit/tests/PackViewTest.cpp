// The side-packing container: parcel cutting, placement and resizing modes,
// growth of the window and of its minimum size, preferred sizes, the queue
// before attachment and its hooks, RePack, Split and the table API.
#include "PackFixture.h"

#include <Pack.h>
#include <PackInfo.h>
#include <PackView.h>
#include <SeparatorView.h>
#include <SimplePacker.h>
#include <SplitView.h>

#include <Window.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace pack_test;

namespace {

// Names each case after its row. gtest accepts letters, digits and underscores here and wants the
// names unique within a suite, so row names must keep to that.
template <typename Row> std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// ---- compute_free_parcel ----

struct ParcelRow {
    const char* name;
    uint32 side;
    float width, height; // the child's bounds extent
    // Padding on one side. The cut counts it twice, once before and once after the child.
    BPoint pad;
    // Expected results of cutting the fixed free area used in the test. The parcel is the strip
    // taken for the child, and remaining is what later children would get.
    BRect parcel, remaining;
};

class ComputeFreeParcel : public ::testing::TestWithParam<ParcelRow> {};

TEST_P(ComputeFreeParcel, CutsTheRecordsExtentOffItsSide) {
    const ParcelRow& row = GetParam();
    BView view(BRect(0, 0, row.width, row.height), "child", B_FOLLOW_NONE, 0);
    // Alignment and fill are the same for all rows, so the expected rectangles depend on the side,
    // the child's extent and the padding alone.
    const pack_info info(&view, row.side, K_PACK_LEFT, K_FILL_NONE, false, row.pad.x, row.pad.y);
    // The origin is not 0 and differs between x and y, so a cut that forgot the offset or swapped
    // the axes would show up.
    const BRect free(10, 20, 109, 119);
    BRect parcel;
    const BRect remaining = compute_free_parcel(free, &info, &parcel);
    EXPECT_EQ(RectText(parcel), RectText(row.parcel));
    EXPECT_EQ(RectText(remaining), RectText(row.remaining));
    // The parcel pointer is optional. With NULL the remaining area must come out the same.
    EXPECT_EQ(RectText(compute_free_parcel(free, &info, NULL)), RectText(row.remaining));
}

// Edges are inclusive, so the rest starts one past the cut. For "top", 20 + 40 = 60 ends the
// parcel and the rest begins at 61. For "right", 109 - 30 = 79 starts the parcel and the rest ends
// at 78. With 3 of vertical padding the cut is 40 + 2 * 3 = 46, ending at 66. A child 150 wide is
// not clamped: the parcel ends at 160 and the rest has its left edge, 161, beyond its right edge,
// 109.
INSTANTIATE_TEST_SUITE_P(
    Sides, ComputeFreeParcel,
    ::testing::Values(
        ParcelRow{"top", K_PACK_TOP, 30, 40, {0, 0}, {10, 20, 109, 60}, {10, 61, 109, 119}},
        ParcelRow{"centre_cuts_like_top",
                  K_PACK_CENTER,
                  30,
                  40,
                  {0, 0},
                  {10, 20, 109, 60},
                  {10, 61, 109, 119}},
        ParcelRow{
            "unknown_side_cuts_like_top", 0, 30, 40, {0, 0}, {10, 20, 109, 60}, {10, 61, 109, 119}},
        ParcelRow{"bottom", K_PACK_BOTTOM, 30, 40, {0, 0}, {10, 79, 109, 119}, {10, 20, 109, 78}},
        ParcelRow{"left", K_PACK_LEFT, 30, 40, {0, 0}, {10, 20, 40, 119}, {41, 20, 109, 119}},
        ParcelRow{"right", K_PACK_RIGHT, 30, 40, {0, 0}, {79, 20, 109, 119}, {10, 20, 78, 119}},
        ParcelRow{"padding_counts_twice",
                  K_PACK_TOP,
                  30,
                  40,
                  {2, 3},
                  {10, 20, 109, 66},
                  {10, 67, 109, 119}},
        ParcelRow{"too_wide_inverts_the_rest",
                  K_PACK_LEFT,
                  150,
                  40,
                  {0, 0},
                  {10, 20, 160, 119},
                  {161, 20, 109, 119}}),
    RowName<ParcelRow>);

TEST(PackInfo, ExtentsWithoutAViewAreThePaddingAlone) {
    // With no view to measure, the extents are 2 * 4 = 8 and 2 * 6 = 12.
    const pack_info info(NULL, K_PACK_TOP, 0, 0, false, 4, 6);
    EXPECT_EQ(info.Width(), 8);
    EXPECT_EQ(info.Height(), 12);
}

// ---- placement ----

struct Child {
    uint32 side;
    // Where the child sits inside its strip when it does not fill it. It uses the same K_PACK_
    // flags as the side.
    uint32 align;
    uint32 expand;
    BPoint pad;
    float width, height; // preferred
};

struct PlaceRow {
    const char* name;
    border_style border;
    bool label;
    std::vector<Child> children;
    // One expected frame for each child, in packing order. The test indexes frames and modes by
    // the child's position, so both must be as long as children.
    std::vector<BRect> frames;
    std::vector<uint32> modes;
    // The area left over after the last child, in the container's coordinates.
    BRect free;
};

// The usual alignment of the rows. For a child at the top or bottom the left part decides its
// place, and for one at the left or right the top part does.
constexpr uint32 kGlue = K_PACK_TOP | K_PACK_LEFT;

class Placement : public ::testing::TestWithParam<PlaceRow> {};

TEST_P(Placement, ChildGoesAgainstItsSideWithTheModeOfItsPlace) {
    const PlaceRow& row = GetParam();
    PackWindow window; // bounds (0, 0, 199, 99)
    window.Locked([&] {
        auto* pack = new KPackView(window->Bounds(), "pack", B_FOLLOW_ALL, 0, row.border);
        if (row.label)
            pack->SetLabel("label");
        // The container is attached before any child is packed, so each PackChild below places its
        // view at once instead of queueing it.
        window->AddChild(pack);
        std::vector<SizedView*> views;
        for (const Child& child : row.children) {
            // Views start out 1 by 1 and following left and top, so the size and mode checked
            // below come from the container.
            views.push_back(new SizedView("child", child.width, child.height));
            pack->PackChild(views.back(), child.side, child.align, child.expand, child.pad);
        }
        // Checked after all children are packed, so this also shows that a later child does not
        // move an earlier one.
        for (size_t i = 0; i < views.size(); ++i) {
            EXPECT_EQ(RectText(views[i]->Frame()), RectText(row.frames[i])) << "child " << i;
            EXPECT_EQ(ModeName(views[i]->ResizingMode()), ModeName(row.modes[i])) << "child " << i;
        }
        EXPECT_EQ(RectText(pack->FreeArea()), RectText(row.free));
        // Nothing here outgrew the window.
        EXPECT_EQ(RectText(window->Bounds()), RectText(BRect(0, 0, 199, 99)));
    });
}

// The plain case, 50 by 20 at the top left. The border and label rows reuse it, so their frames
// differ from the "top" row just by the inset.
const Child kTop{K_PACK_TOP, kGlue, K_FILL_NONE, {0, 0}, 50, 20};

// Bounds are (0,0,199,99). At the bottom a 20 high child starts at 99 - 20 = 79 and the free area
// ends at 78. Padding {3,2} makes the strip 20 + 2 * 2 = 24 high, so the child spans 2 to 22 and
// the rest starts at 25. A border moves the first child to (5,5), and a label then lowers it to
// 15. A centre child takes all that is left, stretched or not, and leaves an area of height 0 on
// the last row: top 0 to 20 and bottom 89 to 99 give the centre 21 to 88.
INSTANTIATE_TEST_SUITE_P(
    Sides, Placement,
    ::testing::Values(
        PlaceRow{"top", B_NO_BORDER, false, {kTop}, {{0, 0, 50, 20}}, {0x1212}, {0, 21, 199, 99}},
        PlaceRow{"top_glued_right",
                 B_NO_BORDER,
                 false,
                 {{K_PACK_TOP, K_PACK_RIGHT, K_FILL_NONE, {0, 0}, 50, 20}},
                 {{149, 0, 199, 20}},
                 {0x1414},
                 {0, 21, 199, 99}},
        PlaceRow{"top_filling_the_width",
                 B_NO_BORDER,
                 false,
                 {{K_PACK_TOP, kGlue, K_FILL_HORIZONTAL, {0, 0}, 50, 20}},
                 {{0, 0, 199, 20}},
                 {0x1214},
                 {0, 21, 199, 99}},
        PlaceRow{"bottom",
                 B_NO_BORDER,
                 false,
                 {{K_PACK_BOTTOM, kGlue, K_FILL_NONE, {0, 0}, 50, 20}},
                 {{0, 79, 50, 99}},
                 {0x3232},
                 {0, 0, 199, 78}},
        PlaceRow{"left",
                 B_NO_BORDER,
                 false,
                 {{K_PACK_LEFT, kGlue, K_FILL_NONE, {0, 0}, 50, 20}},
                 {{0, 0, 50, 20}},
                 {0x1212},
                 {51, 0, 199, 99}},
        PlaceRow{"left_glued_bottom",
                 B_NO_BORDER,
                 false,
                 {{K_PACK_LEFT, K_PACK_BOTTOM, K_FILL_NONE, {0, 0}, 50, 20}},
                 {{0, 79, 50, 99}},
                 {0x3232},
                 {51, 0, 199, 99}},
        PlaceRow{"left_filling_the_height",
                 B_NO_BORDER,
                 false,
                 {{K_PACK_LEFT, kGlue, K_FILL_VERTICAL, {0, 0}, 50, 20}},
                 {{0, 0, 50, 99}},
                 {0x1232},
                 {51, 0, 199, 99}},
        PlaceRow{"right",
                 B_NO_BORDER,
                 false,
                 {{K_PACK_RIGHT, kGlue, K_FILL_NONE, {0, 0}, 50, 20}},
                 {{149, 0, 199, 20}},
                 {0x1414},
                 {0, 0, 148, 99}},
        PlaceRow{"centre_filling_both",
                 B_NO_BORDER,
                 false,
                 {{K_PACK_CENTER, kGlue, K_FILL_BOTH, {0, 0}, 50, 20}},
                 {{0, 0, 199, 99}},
                 {B_FOLLOW_ALL},
                 {0, 99, 199, 99}},
        PlaceRow{"centre_unstretched",
                 B_NO_BORDER,
                 false,
                 {{K_PACK_CENTER, kGlue, K_FILL_NONE, {0, 0}, 50, 20}},
                 {{0, 0, 50, 20}},
                 {B_FOLLOW_NONE},
                 {0, 99, 199, 99}},
        PlaceRow{"padding_insets_the_slot",
                 B_NO_BORDER,
                 false,
                 {{K_PACK_TOP, kGlue, K_FILL_HORIZONTAL, {3, 2}, 50, 20}},
                 {{3, 2, 196, 22}},
                 {0x1214},
                 {0, 25, 199, 99}},
        PlaceRow{"border_insets_by_5",
                 B_PLAIN_BORDER,
                 false,
                 {kTop},
                 {{5, 5, 55, 25}},
                 {0x1212},
                 {5, 26, 194, 94}},
        PlaceRow{"label_lowers_the_top_by_10",
                 B_PLAIN_BORDER,
                 true,
                 {kTop},
                 {{5, 15, 55, 35}},
                 {0x1212},
                 {5, 36, 194, 94}},
        PlaceRow{"left_then_top",
                 B_NO_BORDER,
                 false,
                 {{K_PACK_LEFT, kGlue, K_FILL_NONE, {0, 0}, 50, 20},
                  {K_PACK_TOP, kGlue, K_FILL_NONE, {0, 0}, 30, 10}},
                 {{0, 0, 50, 20}, {51, 0, 81, 10}},
                 {0x1212, 0x1212},
                 {51, 11, 199, 99}},
        PlaceRow{"right_then_left",
                 B_NO_BORDER,
                 false,
                 {{K_PACK_RIGHT, kGlue, K_FILL_NONE, {0, 0}, 40, 20},
                  {K_PACK_LEFT, kGlue, K_FILL_NONE, {0, 0}, 30, 20}},
                 {{159, 0, 199, 20}, {0, 0, 30, 20}},
                 {0x1414, 0x1212},
                 {31, 0, 158, 99}},
        PlaceRow{"top_bottom_then_centre",
                 B_NO_BORDER,
                 false,
                 {{K_PACK_TOP, kGlue, K_FILL_HORIZONTAL, {0, 0}, 50, 20},
                  {K_PACK_BOTTOM, kGlue, K_FILL_HORIZONTAL, {0, 0}, 50, 10},
                  {K_PACK_CENTER, kGlue, K_FILL_BOTH, {0, 0}, 50, 20}},
                 {{0, 0, 199, 20}, {0, 89, 199, 99}, {0, 21, 199, 88}},
                 {0x1214, 0x3234, B_FOLLOW_ALL},
                 {0, 88, 199, 88}}),
    RowName<PlaceRow>);

// ---- growth ----

struct GrowRow {
    const char* name;
    // The window's frame in screen coordinates. Its position matters, because growth is limited by
    // the distance to the screen's edge.
    BRect window;
    std::vector<Child> children;
    // Extents as BRect counts them, right minus left, so a window 200 pixels wide has 199 here.
    float width, height; // the window's bounds afterwards
    BRect last;          // the last child's frame afterwards
};

class Growth : public ::testing::TestWithParam<GrowRow> {};

TEST_P(Growth, ChildThatDoesNotFitGrowsTheWindowAndItsMinimum) {
    const GrowRow& row = GetParam();
    // How far a window may grow depends on the screen, so on another screen size the test stops
    // here instead of failing row by row with misleading numbers.
    ASSERT_EQ(RectText(ScreenFrame()), RectText(BRect(0, 0, 1023, 767)))
        << "the cases are written for a 1024x768 screen";
    PackWindow window(row.window);
    window.Locked([&] {
        // B_FOLLOW_ALL ties the container to the window, which is why its frame must equal the
        // window's bounds after the growth.
        auto* pack = new KPackView(window->Bounds(), "pack", B_FOLLOW_ALL, 0, B_NO_BORDER);
        window->AddChild(pack);
        SizedView* last = NULL;
        for (const Child& child : row.children) {
            last = new SizedView("child", child.width, child.height);
            pack->PackChild(last, child.side, child.align, child.expand, child.pad);
        }
        EXPECT_EQ(RectText(window->Bounds()), RectText(BRect(0, 0, row.width, row.height)));
        EXPECT_EQ(RectText(window->Frame()),
                  RectText(BRect(row.window.left, row.window.top, row.window.left + row.width,
                                 row.window.top + row.height)))
            << "the window grows where it is";
        EXPECT_EQ(RectText(pack->Frame()), RectText(window->Bounds()));
        EXPECT_EQ(RectText(last->Frame()), RectText(row.last));
        float minWidth, maxWidth, minHeight, maxHeight;
        window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
        // Both minimums end up at the window's new size, even in a direction that did not grow.
        // "top_wider_by_30" expects a minimum height of 99, the height it started with.
        EXPECT_EQ(minWidth, row.width);
        EXPECT_EQ(minHeight, row.height);
    });
}

// Gives bounds of (0,0,199,99), the size that the deficits in the rows are counted from.
const BRect kWindow(100, 100, 299, 199);

// A child 229 wide is 30 more than 199, so the window becomes 229. With padding 10 the need is 200
// + 2 * 10 = 220. After kTop, which ends at 20, a 90 high child runs from 21 to 111. After a
// centre child that covers rows 0 to 99, the next one lands on 100 to 120. Starting at x 700, the
// window stops at 1023 - 700 = 323 while the child keeps its 500. A window already past the
// screen's edge, from 900 to 1099, is not held back and grows by the full 30.
INSTANTIATE_TEST_SUITE_P(
    Deficits, Growth,
    ::testing::Values(GrowRow{"top_wider_by_30",
                              kWindow,
                              {{K_PACK_TOP, kGlue, K_FILL_NONE, {0, 0}, 229, 20}},
                              229,
                              99,
                              {0, 0, 229, 20}},
                      GrowRow{"stretched_top_ends_at_its_preferred_width",
                              kWindow,
                              {{K_PACK_TOP, kGlue, K_FILL_HORIZONTAL, {0, 0}, 229, 20}},
                              229,
                              99,
                              {0, 0, 229, 20}},
                      GrowRow{"padding_counts_in_the_deficit",
                              kWindow,
                              {{K_PACK_TOP, kGlue, K_FILL_NONE, {10, 0}, 200, 20}},
                              220,
                              99,
                              {10, 0, 210, 20}},
                      GrowRow{"left_taller_by_30",
                              kWindow,
                              {{K_PACK_LEFT, kGlue, K_FILL_NONE, {0, 0}, 50, 129}},
                              199,
                              129,
                              {0, 0, 50, 129}},
                      GrowRow{"centre_larger_both_ways",
                              kWindow,
                              {{K_PACK_CENTER, kGlue, K_FILL_BOTH, {0, 0}, 250, 150}},
                              250,
                              150,
                              {0, 0, 250, 150}},
                      GrowRow{"child_after_the_centre_finds_no_room",
                              kWindow,
                              {{K_PACK_CENTER, kGlue, K_FILL_BOTH, {0, 0}, 50, 20}, kTop},
                              199,
                              120,
                              {0, 100, 50, 120}},
                      GrowRow{"top_taller_than_what_is_left",
                              kWindow,
                              {kTop, {K_PACK_TOP, kGlue, K_FILL_NONE, {0, 0}, 50, 90}},
                              199,
                              111,
                              {0, 21, 50, 111}},
                      GrowRow{"never_past_the_screen",
                              BRect(700, 100, 899, 199),
                              {{K_PACK_TOP, kGlue, K_FILL_NONE, {0, 0}, 500, 20}},
                              323,
                              99,
                              {0, 0, 500, 20}},
                      GrowRow{"partly_off_screen_still_grows",
                              BRect(900, 100, 1099, 199),
                              {{K_PACK_TOP, kGlue, K_FILL_NONE, {0, 0}, 229, 20}},
                              229,
                              99,
                              {0, 0, 229, 20}}),
    RowName<GrowRow>);

TEST(PackViewGrowth, ContainerThatFollowsNothingAbsorbsAndPassesNoGrowth) {
    PackWindow window;
    window.Locked([&] {
        // Following nothing, this container has no edge tied to the window, so a child larger than
        // it must change neither its own frame nor the window's.
        auto* pack = new KPackView(BRect(0, 0, 99, 49), "pack", B_FOLLOW_NONE, 0, B_NO_BORDER);
        window->AddChild(pack);
        auto* wide = new SizedView("wide", 300, 200);
        pack->PackChild(wide, K_PACK_TOP, kGlue, K_FILL_NONE);
        EXPECT_EQ(RectText(window->Bounds()), RectText(BRect(0, 0, 199, 99)));
        EXPECT_EQ(RectText(pack->Frame()), RectText(BRect(0, 0, 99, 49)));
        float minWidth, maxWidth, minHeight, maxHeight;
        window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
        // Growth would have raised the minimum to the window's own extent, as the Growth cases
        // show. A minimum under 199 means the size limits were left alone.
        EXPECT_LT(minWidth, 199);
    });
}

TEST(PackViewGrowth, NestedContainerIsPlacedAtItsPreferredSize) {
    PackWindow window;
    window.Locked([&] {
        auto* outer = new KPackView(window->Bounds(), "outer", B_FOLLOW_ALL, 0, B_NO_BORDER);
        auto* inner = new KPackView(BRect(0, 0, 9, 9), "inner", B_FOLLOW_ALL, 0, B_NO_BORDER);
        // The inner container is still detached, so its two children wait in its queue until the
        // outer one adds it below.
        inner->PackChild(new SizedView("a", 300, 20), K_PACK_TOP, kGlue, K_FILL_NONE);
        inner->PackChild(new SizedView("b", 40, 30), K_PACK_LEFT, kGlue, K_FILL_NONE);
        window->AddChild(outer);
        outer->PackChild(inner, K_PACK_TOP, kGlue, K_FILL_HORIZONTAL);
        // The inner growth stopped at the inner container; the outer one
        // sized it from its preferred size (300 across the top plus the left
        // 40, 30 high plus the top 20) and grew the window for it.
        EXPECT_EQ(RectText(inner->Frame()), RectText(BRect(0, 0, 340, 50)));
        EXPECT_EQ(RectText(window->Bounds()), RectText(BRect(0, 0, 340, 99)));
    });
}

// ---- preferred size ----

struct PreferredRow {
    const char* name;
    std::vector<Child> children;
    // Expected result, which is just the children's preferred extents combined.
    float width, height;
};

class PreferredSize : public ::testing::TestWithParam<PreferredRow> {};

TEST_P(PreferredSize, SidesAddUpAndCrossExtentsTakeTheLargest) {
    const PreferredRow& row = GetParam();
    PackWindow window(BRect(100, 100, 499, 399));
    window.Locked([&] {
        // The border and the label are there to be ignored. Either of them insets the children in
        // the Placement rows, yet neither may add to the preferred size.
        auto* pack = new KPackView(window->Bounds(), "pack", B_FOLLOW_ALL, 0, B_FANCY_BORDER);
        pack->SetLabel("counted nowhere");
        window->AddChild(pack);
        for (const Child& child : row.children)
            pack->PackChild(new SizedView("c", child.width, child.height), child.side, child.align,
                            child.expand, child.pad);
        // Starting at -1 makes an output that was never written differ from the 0 by 0 expected of
        // an empty container.
        float width = -1;
        float height = -1;
        pack->GetPreferredSize(&width, &height);
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(height, row.height);
    });
}

// Left and right children add their widths, top and bottom ones their heights, and across that
// direction the largest counts. Two bottoms of 30x10 and 80x15 give 80 wide and 10 + 15 = 25 high.
// A left 100x20 with a top 50x30 gives 100 + 50 = 150 by 20 + 30 = 50. The centre beside a right
// child adds its width, 30 + 40 = 70, and the taller of 10 and 60 sets the height.
INSTANTIATE_TEST_SUITE_P(
    Sums, PreferredSize,
    ::testing::Values(PreferredRow{"empty", {}, 0, 0},
                      PreferredRow{"left_100x20_and_top_50x30",
                                   {{K_PACK_LEFT, kGlue, K_FILL_NONE, {0, 0}, 100, 20},
                                    {K_PACK_TOP, kGlue, K_FILL_NONE, {0, 0}, 50, 30}},
                                   150,
                                   50},
                      PreferredRow{"padding_is_not_counted",
                                   {{K_PACK_TOP, kGlue, K_FILL_HORIZONTAL, {7, 7}, 50, 30}},
                                   50,
                                   30},
                      PreferredRow{"centre_and_right",
                                   {{K_PACK_RIGHT, kGlue, K_FILL_NONE, {0, 0}, 30, 10},
                                    {K_PACK_CENTER, kGlue, K_FILL_BOTH, {0, 0}, 40, 60}},
                                   70,
                                   60},
                      PreferredRow{"two_bottoms_stack",
                                   {{K_PACK_BOTTOM, kGlue, K_FILL_NONE, {0, 0}, 30, 10},
                                    {K_PACK_BOTTOM, kGlue, K_FILL_NONE, {0, 0}, 80, 15}},
                                   80,
                                   25}),
    RowName<PreferredRow>);

// ---- queue and hooks ----

// Logs each child's attachment and the container's hooks, in order.
class LoggingChild : public SizedView {
public:
    LoggingChild(const char* name, std::vector<std::string>* log)
        : SizedView(name, 50, 20), fLog(log) {}
    // The platform calls this when the view joins a window, so the order of names in the log is
    // the order of attachment.
    void AttachedToWindow() override { fLog->push_back(Name()); }

private:
    std::vector<std::string>* fLog; // the test's
};

class LoggingPack : public KPackView {
public:
    // The same size as the default window's bounds, so the first children fit without growth.
    explicit LoggingPack(std::vector<std::string>* log)
        : KPackView(BRect(0, 0, 199, 99), "pack", B_FOLLOW_ALL, 0, B_NO_BORDER), fLog(log) {}
    // Runs once, after the queued children are placed and before the attachment hook with first
    // set. The container is already in the window by then, so a child packed here attaches before
    // this call returns.
    void ReadyToPrepare() override {
        fLog->push_back("ready");
        // Form pages build their controls here: they are placed at once.
        PackChild(new LoggingChild("built", fLog), K_PACK_TOP, kGlue, K_FILL_NONE);
    }
    // The container's own hook, told apart from the platform's by its argument, which is true for
    // the first attachment and false for later ones.
    void AttachedToWindow(bool first) override {
        fLog->push_back(first ? "attached:first" : "attached:again");
    }

private:
    std::vector<std::string>* fLog; // the test's
};

TEST(PackViewQueue, ChildrenPackedBeforeAttachmentArePlacedInOrderThenTheHooksRun) {
    // Declared before the window so that it outlives the window and the views that hold its
    // address.
    std::vector<std::string> log;
    auto* pack = new LoggingPack(&log);
    LoggingChild* views[3] = {new LoggingChild("a", &log), new LoggingChild("b", &log),
                              new LoggingChild("c", &log)};
    for (LoggingChild* view : views)
        pack->PackChild(view, K_PACK_TOP, kGlue, K_FILL_NONE);
    EXPECT_EQ(pack->CountChildren(), 0) << "detached: only queued";
    EXPECT_TRUE(log.empty());

    PackWindow window;
    window.Locked([&] {
        window->AddChild(pack);
        // Each queued child logs itself as it is added, so the three names come before "ready".
        // "built" follows because ReadyToPrepare packs it, and the attachment hook comes last.
        EXPECT_EQ(log,
                  (std::vector<std::string>{"a", "b", "c", "ready", "built", "attached:first"}));
        // Each child is 20 high with inclusive edges, so the tops step by 21: 0, 21, 42.
        EXPECT_EQ(RectText(views[0]->Frame()), RectText(BRect(0, 0, 50, 20)));
        EXPECT_EQ(RectText(views[1]->Frame()), RectText(BRect(0, 21, 50, 41)));
        EXPECT_EQ(RectText(views[2]->Frame()), RectText(BRect(0, 42, 50, 62)));
        EXPECT_EQ(pack->CountChildren(), 4);

        log.clear();
        ASSERT_TRUE(window->RemoveChild(pack));
        window->AddChild(pack);
        // The order is reversed from the first time. The children are already in the container,
        // and the platform tells a parent about the window before it tells the children.
        EXPECT_EQ(log, (std::vector<std::string>{"attached:again", "a", "b", "c", "built"}))
            << "no second ReadyToPrepare; the children are the platform's to attach";
        EXPECT_EQ(pack->CountChildren(), 4) << "a second attachment places nothing new";

        // Receives the container's record of the packed child, which a caller can inspect or
        // change later, as the RePack test does.
        pack_info* record = NULL;
        pack->PackChild(new LoggingChild("late", &log), K_PACK_LEFT, kGlue, K_FILL_NONE,
                        BPoint(1, 1), &record);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->side, K_PACK_LEFT);
        // The fourth top ends at 83, so the free area starts at 84. Padding of 1 puts the child at
        // (1,85), and its 20 of height ends at 105, below the old window edge at 99.
        EXPECT_EQ(RectText(record->view->Frame()), RectText(BRect(1, 85, 51, 105)))
            << "placed at once below the four tops, growing the window";
    });
}

// Says when it is deleted.
class WatchedView : public BView {
public:
    explicit WatchedView(bool* gone)
        : BView(BRect(0, 0, 9, 9), "watched", B_FOLLOW_NONE, 0), fGone(gone) {}
    // The flag must outlive the view, as the destructor writes through it.
    ~WatchedView() override { *fGone = true; }

private:
    bool* fGone; // the test's
};

TEST(PackViewQueue, QueuedViewsGoWithAContainerNeverAttached) {
    bool packGone = false;
    bool simpleGone = false;
    {
        // Both containers live on the stack and leave scope without ever joining a window, so it
        // falls to them to delete the views in their queues.
        KPackView pack(BRect(0, 0, 99, 99), "pack", B_FOLLOW_ALL, 0, B_NO_BORDER);
        auto* view = new WatchedView(&packGone);
        pack.PackChild(view, K_PACK_TOP, kGlue, K_FILL_NONE);
        // The queue now holds two records for one view. Deleting record by record would free the
        // view twice.
        pack.PackChild(view, K_PACK_LEFT, kGlue, K_FILL_NONE); // twice, deleted once
        wSimplePacker simple(BRect(0, 0, 99, 99), "simple", true, B_FOLLOW_ALL, 0, B_NO_BORDER);
        simple.PackChild(new WatchedView(&simpleGone), K_PACK_TOP, kGlue, K_FILL_NONE);
    }
    EXPECT_TRUE(packGone);
    EXPECT_TRUE(simpleGone);
}

TEST(PackViewQueue, NullOrSelfIsRefused) {
    KPackView pack(BRect(0, 0, 99, 99), "pack", B_FOLLOW_ALL, 0, B_NO_BORDER);
    // Any non-null value will do, and it is never followed. It lets the check below tell that
    // PackChild set the record to NULL on refusal.
    pack_info* record = reinterpret_cast<pack_info*>(&pack);
    pack.PackChild(NULL, K_PACK_TOP, kGlue, K_FILL_NONE, BPoint(0, 0), &record);
    EXPECT_EQ(record, nullptr);
    // A view cannot be its own child, so the container must not accept itself.
    pack.PackChild(&pack, K_PACK_TOP, kGlue, K_FILL_NONE);
    // Outside a window, CountChildren would be 0 even for a view that was queued. Placing the
    // queue now would bring such a view to light.
    pack.PackQueued();
    EXPECT_EQ(pack.CountChildren(), 0);
}

// ---- RePack ----

TEST(PackViewRePack, EditedRecordsArePlacedAgainAndStrayViewsGo) {
    PackWindow window;
    window.Locked([&] {
        auto* pack = new KPackView(window->Bounds(), "pack", B_FOLLOW_ALL, 0, B_NO_BORDER);
        window->AddChild(pack);
        auto* moved = new SizedView("moved", 50, 20);
        auto* hidden = new SizedView("hidden", 40, 10);
        pack_info* record = NULL;
        // Asks for the record so that it can be edited below. The container lays out from this
        // same record again in RePack.
        pack->PackChild(moved, K_PACK_LEFT, kGlue, K_FILL_VERTICAL, BPoint(0, 0), &record);
        pack->PackChild(hidden, K_PACK_TOP, kGlue, K_FILL_HORIZONTAL);
        // Added through the platform's AddChild, so no record exists for it. That is what makes it
        // a stray when the container packs again.
        pack->AddChild(new BView(BRect(0, 0, 5, 5), "stray", B_FOLLOW_NONE, 0));
        // Hidden on purpose, to show that RePack makes a packed view visible again.
        hidden->Hide();
        ASSERT_EQ(RectText(moved->Frame()), RectText(BRect(0, 0, 50, 99)));
        ASSERT_EQ(pack->CountChildren(), 3);

        // Editing a record moves nothing by itself. The new side and fill take effect in RePack.
        record->side = K_PACK_RIGHT;
        record->expand = K_FILL_NONE;
        pack->RePack();
        EXPECT_EQ(pack->CountChildren(), 2);
        EXPECT_EQ(pack->FindView("stray"), nullptr);
        // On the right the view starts at 199 - 50 = 149. Without vertical fill its height goes
        // back from 99 to the preferred 20.
        EXPECT_EQ(RectText(moved->Frame()), RectText(BRect(149, 0, 199, 20)))
            << "back at its preferred size, on its new side";
        EXPECT_EQ(ModeName(moved->ResizingMode()), ModeName(B_FOLLOW_RIGHT | B_FOLLOW_TOP));
        // Passing the view itself asks about its own hidden state, leaving its parents out of it.
        EXPECT_FALSE(hidden->IsHidden(hidden));
        // Records are replayed in packing order, so the moved view cuts its strip first and the
        // top child fills what is left, 0 to 148.
        EXPECT_EQ(RectText(hidden->Frame()), RectText(BRect(0, 0, 148, 10)));
        float width = 0, height = 0;
        pack->GetPreferredSize(&width, &height);
        // The right child's 50 and the top child's 40 make 90, and 20 + 10 make 30. Totals carried
        // over from the first layout would come out larger.
        EXPECT_EQ(width, 90) << "the statistics start again from 0";
        EXPECT_EQ(height, 30);
    });
}

// ---- Split ----

TEST(PackViewSplit, NothingToSplitAfterGivesNull) {
    PackWindow window;
    window.Locked([&] {
        auto* pack = new KPackView(window->Bounds(), "pack", B_FOLLOW_ALL, 0, B_NO_BORDER);
        window->AddChild(pack);
        // With no child packed there is nothing for a bar to stand beside, so Split returns NULL
        // and adds no view.
        EXPECT_EQ(pack->Split(K_SPLIT_WITH_SPLITVIEW, NULL), nullptr);
        EXPECT_EQ(pack->CountChildren(), 0);
        pack->PackChild(new SizedView("centre", 50, 50), K_PACK_CENTER, kGlue, K_FILL_BOTH);
        // A centre child has taken the whole area, so a second part would have no room. The failed
        // call must leave the container as it was.
        EXPECT_EQ(pack->Split(K_SPLIT_WITH_SEPARATOR, NULL), nullptr);
        EXPECT_EQ(pack->CountChildren(), 1);
        // As long as no split has succeeded, the container itself is where further children go.
        EXPECT_EQ(pack->SplitTarget(), pack);
    });
}

struct SplitRow {
    const char* name;
    // An int, so that a row can also pass a value that is neither of the two split modes.
    int mode;
    uint32 side;
    // Whether the caller hands in its own view to serve as the bar.
    bool givenSeparator;
    const char* barName; // NULL: no bar
    // Whether SplitViewOf should report a split view afterwards.
    bool splitView;
};

class Split : public ::testing::TestWithParam<SplitRow> {};

TEST_P(Split, FurtherChildrenGoIntoTheSubContainerBehindTheBar) {
    const SplitRow& row = GetParam();
    PackWindow window(BRect(100, 100, 499, 399));
    window.Locked([&] {
        auto* pack = new KPackView(window->Bounds(), "pack", B_FOLLOW_ALL, 0, B_NO_BORDER);
        window->AddChild(pack);
        auto* first = new SizedView("first", 100, 80);
        // The first child fills across its side, so it and the bar next to it divide the container
        // from edge to edge.
        pack->PackChild(first, row.side, kGlue,
                        row.side == K_PACK_TOP ? K_FILL_HORIZONTAL : K_FILL_VERTICAL);
        BView* given =
            row.givenSeparator ? new BView(BRect(0, 0, 5, 5), "given", B_FOLLOW_NONE, 0) : NULL;
        KPackView* sub = pack->Split(static_cast<split_mode>(row.mode), given);
        ASSERT_NE(sub, nullptr);
        EXPECT_STREQ(sub->Name(), "sub_pack");
        EXPECT_EQ(sub->Parent(), pack);
        EXPECT_EQ(ModeName(sub->ResizingMode()), ModeName(B_FOLLOW_ALL));
        EXPECT_EQ(pack->SplitTarget(), sub);
        // The first child, the bar if there is one, and the sub-container.
        EXPECT_EQ(pack->CountChildren(), row.barName != NULL ? 3 : 2);
        if (row.barName != NULL) {
            // Children are added in layout order, so the bar has index 1, between the first child
            // and the sub-container.
            BView* bar = pack->ChildAt(1);
            EXPECT_STREQ(bar->Name(), row.barName);
            // Below a top child the bar runs left to right, and beside a left child it runs top to
            // bottom.
            const uint32 across =
                row.side == K_PACK_TOP ? B_FOLLOW_LEFT_RIGHT : B_FOLLOW_TOP_BOTTOM;
            // Just the stretch bits along the bar are compared, because the bar's other edges
            // follow the side it was packed on.
            EXPECT_EQ(bar->ResizingMode() & across, across) << "the bar spans the container";
        }
        EXPECT_EQ(pack->SplitViewOf() != NULL, row.splitView);
        if (row.splitView) {
            EXPECT_NE(dynamic_cast<KSplitView*>(pack->ChildAt(1)), nullptr);
        }

        auto* second = new SizedView("second", 30, 30);
        // Packed through the outer container, which passes the child on to the sub-container.
        // Callers can keep using the pointer they started with.
        pack->PackChild(second, K_PACK_TOP, kGlue, K_FILL_NONE);
        EXPECT_EQ(second->Parent(), sub);
        // A second split works on the innermost container.
        KPackView* deeper = pack->Split(K_SPLIT_WITH_SEPARATOR, NULL);
        ASSERT_NE(deeper, nullptr);
        EXPECT_EQ(deeper->Parent(), sub);
        auto* third = new SizedView("third", 30, 30);
        pack->PackChild(third, K_PACK_TOP, kGlue, K_FILL_NONE);
        EXPECT_EQ(third->Parent(), deeper);
    });
}

// A view given by the caller is used as the bar even when the mode asks for a split view, so that
// row expects no split view. Mode 0 still makes the sub-container but puts no bar before it,
// leaving two children.
INSTANTIATE_TEST_SUITE_P(
    Modes, Split,
    ::testing::Values(SplitRow{"separator_after_left", K_SPLIT_WITH_SEPARATOR, K_PACK_LEFT, false,
                               "split", false},
                      SplitRow{"separator_after_top", K_SPLIT_WITH_SEPARATOR, K_PACK_TOP, false,
                               "split", false},
                      SplitRow{"split_view_after_left", K_SPLIT_WITH_SPLITVIEW, K_PACK_LEFT, false,
                               "split", true},
                      SplitRow{"given_view_wins_over_the_mode", K_SPLIT_WITH_SPLITVIEW, K_PACK_TOP,
                               true, "given", false},
                      SplitRow{"other_mode_makes_no_bar", 0, K_PACK_LEFT, false, NULL, false}),
    RowName<SplitRow>);

TEST(PackViewSplit, SplitBeforeAttachmentIsLaidOutOnAttachment) {
    // Made the same size as the window's bounds further down, so that the layout on attachment
    // needs no growth.
    auto* pack = new KPackView(BRect(0, 0, 399, 299), "pack", B_FOLLOW_ALL, 0, B_NO_BORDER);
    auto* left = new SizedView("left", 100, 80);
    pack->PackChild(left, K_PACK_LEFT, kGlue, K_FILL_VERTICAL);
    // The sub-container exists as soon as Split returns, although nothing is placed yet. The child
    // packed next goes to it rather than to the outer queue.
    KPackView* sub = pack->Split(K_SPLIT_WITH_SPLITVIEW, NULL);
    ASSERT_NE(sub, nullptr);
    auto* content = new SizedView("content", 50, 50);
    pack->PackChild(content, K_PACK_CENTER, kGlue, K_FILL_BOTH);
    EXPECT_EQ(pack->CountChildren(), 0);

    PackWindow window(BRect(100, 100, 499, 399));
    window.Locked([&] {
        window->AddChild(pack);
        KSplitView* bar = pack->SplitViewOf();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(RectText(left->Frame()), RectText(BRect(0, 0, 100, 299)));
        EXPECT_EQ(bar->Frame().left, 101);
        EXPECT_EQ(bar->Frame().Height(), 299);
        // The bar's width is not fixed here. The sub-container has to start one column after the
        // bar, wherever it ends, and reach the right edge.
        EXPECT_EQ(RectText(sub->Frame()), RectText(BRect(bar->Frame().right + 1, 0, 399, 299)));
        // A frame is in the parent's coordinates, so equal to the sub-container's bounds means the
        // centre child fills it completely.
        EXPECT_EQ(RectText(content->Frame()), RectText(sub->Bounds()));
        EXPECT_EQ(RectText(window->Bounds()), RectText(BRect(0, 0, 399, 299)));
    });
}

// ---- table API ----

TEST(PackTable, RecordsAreCopiedAndPackedInOrder) {
    auto* a = new SizedView("a", 50, 20);
    auto* b = new SizedView("b", 30, 20);
    KPack top(a, K_PACK_TOP, kGlue, K_FILL_HORIZONTAL);
    KPack centre(b, K_PACK_CENTER, kGlue, K_FILL_BOTH, BPoint(2, 2));
    // Nobody sets take_rest here. The record derives it from the side, and it is true for the
    // centre.
    EXPECT_FALSE(top.take_rest);
    EXPECT_TRUE(centre.take_rest);
    // The NULL ends the list, as no length is passed along with it.
    KPack* list[] = {&top, &centre, NULL};
    auto* pack = new KPackView("table", list);
    EXPECT_EQ(ModeName(pack->ResizingMode()), ModeName(B_FOLLOW_ALL));
    EXPECT_EQ(pack->Border(), B_NO_BORDER);
    // Changed before attachment, while the records are still waiting. If the container had kept
    // pointers to the caller's records, "a" would end up at the bottom.
    top.side = K_PACK_BOTTOM; // the container kept its own copy

    PackWindow window;
    window.Locked([&] {
        // This constructor takes no frame, so the size has to be set before AddChild, which lays
        // out the queued records against it.
        pack->ResizeTo(199, 99);
        window->AddChild(pack);
        EXPECT_EQ(RectText(a->Frame()), RectText(BRect(0, 0, 199, 20)));
        // The top child ends at 20, so the centre gets 21 to 99. Padding of 2 on each side insets
        // it to 23 and 97, and to 2 and 197 across.
        EXPECT_EQ(RectText(b->Frame()), RectText(BRect(2, 23, 197, 97)));
        auto* c = new SizedView("c", 10, 10);
        KPack late(c, K_PACK_RIGHT, kGlue, K_FILL_NONE);
        // Only the parent is checked, because the centre child has left no free room and the
        // window may grow for this one.
        pack->PackChild(&late);
        EXPECT_EQ(c->Parent(), pack) << "in a window a record is placed at once";
    });
}

TEST(PackTable, PackQueuedPlacesWithoutAWindow) {
    KPackView pack(BRect(0, 0, 99, 99), "pack", B_FOLLOW_ALL, 0, B_NO_BORDER);
    auto* a = new SizedView("a", 40, 20);
    pack.PackChild(a, K_PACK_LEFT, kGlue, K_FILL_NONE);
    EXPECT_EQ(pack.CountChildren(), 0);
    // Places the queue by hand, against the container's own bounds, so the view gets its parent
    // and its frame with no window involved.
    pack.PackQueued();
    EXPECT_EQ(a->Parent(), &pack);
    EXPECT_EQ(RectText(a->Frame()), RectText(BRect(0, 0, 40, 20)));
}

} // namespace

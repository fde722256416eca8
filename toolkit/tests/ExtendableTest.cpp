// Growth requests: the walk up to the first extendable ancestor, the stops
// (a view that follows nothing, an empty request, no window), and the window's
// growth within the main screen, which never shrinks it or gives it a
// negative size, whatever part of it lies off screen.
#include "PackFixture.h"

#include <Extendable.h>
#include <PackView.h>

#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <vector>

using namespace pack_test;

namespace {

// One window, one request and the bounds expected from it. Sizes are one less than the pixel
// count, so a frame from 100 to 299 has a width of 199.
struct WindowGrowRow {
    const char* name;
    BRect frame;
    float dx, dy;
    bool setLimits;
    float width, height; // bounds afterwards
};

class WindowGrowth : public ::testing::TestWithParam<WindowGrowRow> {};

TEST_P(WindowGrowth, GrowsInPlaceWithinTheScreenAndNeverShrinks) {
    const WindowGrowRow& row = GetParam();
    // The expected sizes below come from the screen's edges at 1023 and 767; on another screen
    // they would fail for the wrong reason, so this stops the case first.
    ASSERT_EQ(RectText(ScreenFrame()), RectText(BRect(0, 0, 1023, 767)))
        << "the cases are written for a 1024x768 screen";
    PackWindow window(row.frame);
    window.Locked([&] {
        ASSERT_EQ(RectText(window->Frame()), RectText(row.frame));
        auto* view = new BView(window->Bounds(), "asker", B_FOLLOW_ALL, 0);
        window->AddChild(view);
        // Opens the limits wide, so that only the screen can cap the growth, and gives known
        // values to compare with afterwards.
        window->SetSizeLimits(0, 5000, 0, 5000);
        extend_view_by(view, row.dx, row.dy, row.setLimits, NULL);
        EXPECT_EQ(RectText(window->Bounds()), RectText(BRect(0, 0, row.width, row.height)));
        EXPECT_EQ(window->Frame().LeftTop(), row.frame.LeftTop()) << "the window is not moved";
        EXPECT_GE(window->Bounds().Width(), row.frame.Width());
        EXPECT_GE(window->Bounds().Height(), row.frame.Height());
        float minWidth, maxWidth, minHeight, maxHeight;
        window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
        // When asked to set limits, the call raises the minimum to the size reached, so the window
        // cannot be made smaller again; otherwise the minimum stays at 0.
        EXPECT_EQ(minWidth, row.setLimits ? row.width : 0);
        EXPECT_EQ(minHeight, row.setLimits ? row.height : 0);
        EXPECT_EQ(maxWidth, 5000) << "the maximum is kept";
        EXPECT_EQ(maxHeight, 5000);
    });
}

// A window wholly on screen grows up to the edges: from left 700 the width stops at 1023 - 700 =
// 323, and from top 100 the height at 667. One that is partly or wholly off screen is capped by
// the screen's size instead, so 900 to 1099 still grows by 50 to 249, and a request for 2000 ends
// at 1023. A window already wider than that keeps its 1199. A negative width is ignored while the
// height beside it still grows.
INSTANTIATE_TEST_SUITE_P(
    Screen, WindowGrowth,
    ::testing::Values(
        WindowGrowRow{"on_screen_by_the_request", {100, 100, 299, 199}, 50, 20, true, 249, 119},
        WindowGrowRow{"limits_left_alone", {100, 100, 299, 199}, 50, 20, false, 249, 119},
        WindowGrowRow{"stops_at_the_screen_edges", {700, 100, 899, 199}, 500, 1000, true, 323, 667},
        WindowGrowRow{"already_at_the_edge", {824, 100, 1023, 199}, 10, 0, true, 199, 99},
        WindowGrowRow{"partly_off_the_left", {-100, 100, 99, 199}, 50, 0, true, 249, 99},
        WindowGrowRow{"partly_off_the_right", {900, 100, 1099, 199}, 50, 0, true, 249, 99},
        WindowGrowRow{
            "partly_off_capped_at_the_screen", {900, 100, 1099, 199}, 2000, 0, true, 1023, 99},
        WindowGrowRow{"partly_off_the_top", {100, -50, 299, 49}, 0, 30, true, 199, 129},
        WindowGrowRow{"wholly_off_screen", {2000, 2000, 2199, 2099}, 50, 30, true, 249, 129},
        WindowGrowRow{
            "wider_than_the_screen_keeps_its_size", {-10, 100, 1189, 199}, 50, 0, true, 1199, 99},
        WindowGrowRow{
            "negative_request_never_shrinks", {100, 100, 299, 199}, -50, 20, true, 199, 119}),
    [](const ::testing::TestParamInfo<WindowGrowRow>& info) {
        return std::string(info.param.name);
    });

// An extendable view that records the requests that reach it.
class RecordingExtendable : public BView, public KExtendable {
public:
    // Follows all sides by default, since a view that follows nothing would not take part in
    // growth.
    explicit RecordingExtendable(uint32 mode = B_FOLLOW_ALL)
        : BView(BRect(0, 0, 99, 99), "extendable", mode, 0) {}
    void ExtendBy(float dx, float dy, bool set_limits, BView* from) override {
        // Keeps the request and passes nothing on, so the walk ends here and a test can see
        // exactly what arrived.
        calls.push_back({dx, dy, set_limits, from});
    }

    struct Call {
        float dx, dy;
        bool setLimits;
        BView* from;
    };
    std::vector<Call> calls;
};

TEST(ExtendViewBy, FirstExtendableAncestorHearsOfTheViewJustBelowIt) {
    RecordingExtendable top;
    auto* middle = new BView(BRect(0, 0, 50, 50), "middle", B_FOLLOW_ALL, 0);
    // Following two sides is enough to ask for growth; only B_FOLLOW_NONE makes a view stop a
    // request.
    auto* asker = new BView(BRect(0, 0, 10, 10), "asker", B_FOLLOW_LEFT | B_FOLLOW_TOP, 0);
    top.AddChild(middle);
    middle->AddChild(asker);
    extend_view_by(asker, 7, 3, true, asker);
    ASSERT_EQ(top.calls.size(), 1u);
    EXPECT_EQ(top.calls[0].dx, 7);
    EXPECT_EQ(top.calls[0].dy, 3);
    EXPECT_TRUE(top.calls[0].setLimits);
    // The asker was passed in as the source, yet the ancestor hears of its own direct child. It
    // needs that one to know which of its children wants the room.
    EXPECT_EQ(top.calls[0].from, middle);
}

struct StopRow {
    const char* name;
    uint32 askerMode;
    uint32 middleMode;
    float dx, dy;
};

class ExtendViewByStops : public ::testing::TestWithParam<StopRow> {};

// Uses the same three levels as the test above, so an empty list is down to the row's follow mode
// or its zero request, and not to a missing ancestor.
TEST_P(ExtendViewByStops, NothingAboveGrows) {
    const StopRow& row = GetParam();
    RecordingExtendable top;
    auto* middle = new BView(BRect(0, 0, 50, 50), "middle", row.middleMode, 0);
    auto* asker = new BView(BRect(0, 0, 10, 10), "asker", row.askerMode, 0);
    top.AddChild(middle);
    middle->AddChild(asker);
    extend_view_by(asker, row.dx, row.dy, true, NULL);
    EXPECT_TRUE(top.calls.empty());
}

// The first two rows put B_FOLLOW_NONE on the asker and on the view between, as either one has to
// break the chain. The third has both views following but asks for nothing.
INSTANTIATE_TEST_SUITE_P(
    Stops, ExtendViewByStops,
    ::testing::Values(StopRow{"asker_follows_nothing", B_FOLLOW_NONE, B_FOLLOW_ALL, 5, 5},
                      StopRow{"ancestor_follows_nothing", B_FOLLOW_ALL, B_FOLLOW_NONE, 5, 5},
                      StopRow{"empty_request", B_FOLLOW_ALL, B_FOLLOW_ALL, 0, 0}),
    [](const ::testing::TestParamInfo<StopRow>& info) { return std::string(info.param.name); });

TEST(ExtendViewBy, WithoutAWindowOrAViewNothingHappens) {
    BView alone(BRect(0, 0, 10, 10), "alone", B_FOLLOW_ALL, 0);
    // The view has no parent and no window, so the walk runs out at once; a null view is accepted
    // too and does nothing.
    extend_view_by(&alone, 10, 10, true, NULL);
    extend_view_by(NULL, 10, 10, true, NULL);
    EXPECT_EQ(RectText(alone.Frame()), RectText(BRect(0, 0, 10, 10)));
}

TEST(ExtendViewBy, WindowIsNotGrownPastAViewThatFollowsNothing) {
    PackWindow window;
    window.Locked([&] {
        // The holder sits directly in the window and follows nothing, so a larger window would
        // give it no more room. The request ends there, although the asker below follows all
        // sides.
        auto* holder = new BView(BRect(0, 0, 50, 50), "holder", B_FOLLOW_NONE, 0);
        auto* asker = new BView(BRect(0, 0, 10, 10), "asker", B_FOLLOW_ALL, 0);
        window->AddChild(holder);
        holder->AddChild(asker);
        extend_view_by(asker, 40, 40, true, NULL);
        EXPECT_EQ(RectText(window->Bounds()), RectText(BRect(0, 0, 199, 99)));
    });
}

struct AdoptRow {
    const char* name;
    bool adopted; // through adopt_sized_view, else a plain AddChild
    float grownWidth, grownHeight;
};

class AdoptSizedView : public ::testing::TestWithParam<AdoptRow> {};

// A pack view that places a child too large for it as it is attached, in a
// view that follows the window: adopted, it takes the room its new parent
// gives and grows nothing above; added plainly, its growth reaches the window.
TEST_P(AdoptSizedView, GrowthOfAnAdoptedPackViewStopsAtIt) {
    const AdoptRow& row = GetParam();
    PackWindow window(BRect(100, 100, 299, 199));
    window.Locked([&] {
        auto* holder = new BView(window->Bounds(), "holder", B_FOLLOW_ALL, 0);
        window->AddChild(holder);
        auto* pack = new KPackView(BRect(0, 0, 99, 49), "pack", B_FOLLOW_ALL, 0, B_NO_BORDER);
        auto* large = new SizedView("large", 149, 79);
        pack->PackChild(large, K_PACK_CENTER, K_PACK_LEFT, K_FILL_BOTH);
        if (row.adopted)
            adopt_sized_view(holder, pack);
        else
            holder->AddChild(pack);
        EXPECT_EQ(pack->Parent(), holder);
        EXPECT_EQ(ModeName(pack->ResizingMode()), ModeName(B_FOLLOW_ALL));
        EXPECT_EQ(RectText(window->Bounds()),
                  RectText(BRect(0, 0, 199 + row.grownWidth, 99 + row.grownHeight)));
        float minWidth, maxWidth, minHeight, maxHeight;
        window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
        EXPECT_EQ(minWidth, row.adopted ? 0 : 199 + row.grownWidth);

        // Sized by its parent, it then follows the window.
        pack->ResizeTo(holder->Bounds().Width(), holder->Bounds().Height());
        window->ResizeBy(30, 20);
        EXPECT_EQ(RectText(pack->Frame()), RectText(holder->Bounds()));
        EXPECT_EQ(RectText(large->Frame()), RectText(pack->Bounds())) << "its child fills it";
    });
}

INSTANTIATE_TEST_SUITE_P(Adoption, AdoptSizedView,
                         ::testing::Values(AdoptRow{"adopted", true, 0, 0},
                                           AdoptRow{"added", false, 50, 30}),
                         [](const ::testing::TestParamInfo<AdoptRow>& info) {
                             return std::string(info.param.name);
                         });

TEST(AdoptSizedView, WithoutAParentOrAChildNothingHappens) {
    BView parent(BRect(0, 0, 10, 10), "parent", B_FOLLOW_ALL, 0);
    adopt_sized_view(&parent, NULL);
    auto* child = new BView(BRect(0, 0, 5, 5), "child", B_FOLLOW_ALL, 0);
    adopt_sized_view(NULL, child);
    EXPECT_EQ(child->Parent(), nullptr);
    adopt_sized_view(&parent, child);
    EXPECT_EQ(child->Parent(), &parent);
    EXPECT_EQ(ModeName(child->ResizingMode()), ModeName(B_FOLLOW_ALL));
}

} // namespace

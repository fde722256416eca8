// Separators and split bars: the move arithmetic on plain view trees (each
// case in both postures), then dragging and double clicks with real pointer
// input in headless windows.

#include "ControlWindowFixture.h"
#include "PackFixture.h"

#include <Cursor.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <View.h>
#include <Window.h>

#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include "Palette.h"
#include "SeparatorView.h"
#include "SplitView.h"

#include <memory>
#include <string>

namespace headless = BPrivate::headless;
using control_window::ShownWindow;
using pack_test::RectText;
using pack_test::SizedView;

namespace {

// Cases are written for a vertical bar (moves along x); the horizontal run
// swaps x and y of every input and expectation.
BRect Turn(BRect rect, orientation posture) {
    // BRect takes left, top, right, bottom, so swapping within each corner mirrors the rectangle
    // on the diagonal: (0, 0, 99, 199) becomes (0, 0, 199, 99). Turning twice gives the original
    // back.
    return posture == B_VERTICAL ? rect : BRect(rect.top, rect.left, rect.bottom, rect.right);
}

// Same mirroring for positions: (150, 37) becomes (37, 150), so the coordinate along the move
// stays the meaningful one.
BPoint Turn(BPoint point, orientation posture) {
    return posture == B_VERTICAL ? point : BPoint(point.y, point.x);
}

// A parent 300 x 200 (vertical case) holding previous pane | bar | next pane,
// with no window: the arithmetic alone.
struct Panes {
    // The bar covers 100 to 109, ten pixels but a BRect width of 9, directly between a pane ending
    // at 99 and one starting at 110. The children are added in the order of that layout.
    explicit Panes(orientation posture)
        : parent(new BView(Turn(BRect(0, 0, 299, 199), posture), "parent", B_FOLLOW_NONE, 0)) {
        previous = new BView(Turn(BRect(0, 0, 99, 199), posture), "previous", B_FOLLOW_NONE, 0);
        bar = new KSplitView(posture, "bar");
        next = new BView(Turn(BRect(110, 0, 299, 199), posture), "next", B_FOLLOW_NONE, 0);
        parent->AddChild(previous);
        parent->AddChild(bar);
        parent->AddChild(next);
        const BRect barFrame = Turn(BRect(100, 0, 109, 199), posture);
        bar->MoveTo(barFrame.LeftTop());
        bar->ResizeTo(barFrame.Width(), barFrame.Height());
    }

    // Owns the whole tree: deleting a BView deletes its children, so the raw pointers below must
    // not be deleted separately.
    std::unique_ptr<BView> parent;
    BView* previous; // children of parent
    KSplitView* bar;
    BView* next;
};

// One SplitTo() call and the layout expected after it, in the coordinates of a vertical bar.
struct MoveCase {
    const char* name;
    // Target of the bar's leading edge in the parent. The coordinate across the move has no
    // effect: MoveRight passes 37 and the bar stays at 0.
    BPoint where;
    bool forced; // origin NULL instead of the bar itself
    // Smallest extent of the previous pane, handed to SetLimits(). Forced moves and hiding are
    // expected to pass it by.
    float firstMinimum;
    float barX;
    // For a hidden pane this is its old frame, because hiding leaves the frame as it was.
    BRect previousFrame;
    bool previousHidden;
    BRect nextFrame;
};

// A bar at x leaves the previous pane a width of x - 1 and starts the next pane at x + 10. So 150
// gives panes ending at 149 and starting at 160, and 50 leaves 49, less than a minimum of 60. At
// 295 the next pane would start at 305, beyond its right edge 299. Hiding begins at a remaining
// width of 10: x = 12 leaves 11 and moves, x = 11 leaves 10 and hides.
const MoveCase kMoves[] = {
    {"MoveRight", BPoint(150, 37), false, 10, 150, BRect(0, 0, 149, 200), false,
     BRect(160, 0, 299, 199)},
    {"MoveLeft", BPoint(50, 0), false, 10, 50, BRect(0, 0, 49, 200), false, BRect(60, 0, 299, 199)},
    {"BelowFirstMinimumIsRefused", BPoint(50, 0), false, 60, 100, BRect(0, 0, 99, 199), false,
     BRect(110, 0, 299, 199)},
    {"ForcedMoveIgnoresMinimum", BPoint(50, 0), true, 60, 50, BRect(0, 0, 49, 200), false,
     BRect(60, 0, 299, 199)},
    {"SqueezingTheNextPaneIsRefused", BPoint(295, 0), false, 10, 100, BRect(0, 0, 99, 199), false,
     BRect(110, 0, 299, 199)},
    {"EleventhPixelStillMoves", BPoint(12, 0), false, 10, 12, BRect(0, 0, 11, 200), false,
     BRect(22, 0, 299, 199)},
    {"TenPixelsFromOriginHides", BPoint(11, 0), false, 10, 0, BRect(0, 0, 99, 199), true,
     BRect(10, 0, 299, 199)},
    {"ForcedToOriginHides", BPoint(0, 0), true, 10, 0, BRect(0, 0, 99, 199), true,
     BRect(10, 0, 299, 199)},
    {"HidingIgnoresTheFirstMinimum", BPoint(5, 0), false, 60, 0, BRect(0, 0, 99, 199), true,
     BRect(10, 0, 299, 199)},
};

class SplitMoveTest : public ::testing::TestWithParam<std::tuple<MoveCase, orientation>> {};

TEST_P(SplitMoveTest, MovesBarAndPanes) {
    const auto& [row, posture] = GetParam();
    Panes panes(posture);
    // The second minimum is the same in all cases; the rows vary the first one.
    panes.bar->SetLimits(row.firstMinimum, 10);
    // The origin argument selects the kind of move: the bar itself asks for the limits to be
    // respected, NULL forces the move.
    panes.bar->SplitTo(Turn(row.where, posture), row.forced ? NULL : panes.bar);

    EXPECT_EQ(RectText(panes.bar->Frame()),
              RectText(Turn(BRect(row.barX, 0, row.barX + 9, 199), posture)));
    EXPECT_EQ(RectText(panes.previous->Frame()), RectText(Turn(row.previousFrame, posture)));
    EXPECT_EQ(panes.previous->IsHidden(), row.previousHidden);
    EXPECT_EQ(RectText(panes.next->Frame()), RectText(Turn(row.nextFrame, posture)));
    // The remembered size is the extent along the move, 99 in both postures, and is what a later
    // move needs to bring the pane back.
    if (row.previousHidden) {
        EXPECT_EQ(panes.bar->BeforeHidingSize(), 99);
    }
}

// Nine moves in two postures give 18 tests.
INSTANTIATE_TEST_SUITE_P(Postures, SplitMoveTest,
                         ::testing::Combine(::testing::ValuesIn(kMoves),
                                            ::testing::Values(B_VERTICAL, B_HORIZONTAL)),
                         [](const auto& info) {
                             // The posture has to be part of the name, or the two runs of a move
                             // would share one and GoogleTest would reject the duplicate.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == B_VERTICAL ? "_Vertical"
                                                                           : "_Horizontal");
                         });

TEST(SplitMove, AnyLaterMoveShowsTheHiddenPaneAtItsSize) {
    Panes panes(B_VERTICAL);
    panes.bar->SplitTo(BPoint(0, 0), panes.bar);
    ASSERT_TRUE(panes.previous->IsHidden());
    // The remembered 99 is a BRect width, so the pane covers 0 to 99 and the bar belongs one
    // further, at 100. The forced move then restores the layout from before the hiding.
    panes.bar->SplitTo(BPoint(panes.bar->BeforeHidingSize() + 1, 0), NULL);
    EXPECT_FALSE(panes.previous->IsHidden());
    EXPECT_EQ(RectText(panes.previous->Frame()), RectText(BRect(0, 0, 99, 199)));
    EXPECT_EQ(panes.bar->Frame().left, 100);
    EXPECT_EQ(RectText(panes.next->Frame()), RectText(BRect(110, 0, 299, 199)));
}

// With the pane between the two bars hidden, the bars have to stay next to each other, and the
// last pane gives up the room.
TEST(SplitMove, BarAfterAHiddenNextPaneFollows) {
    // previous | bar | hidden | second bar | last
    BView parent(BRect(0, 0, 399, 199), "parent", B_FOLLOW_NONE, 0);
    auto* previous = new BView(BRect(0, 0, 99, 199), "previous", B_FOLLOW_NONE, 0);
    auto* bar = new KSplitView(B_VERTICAL, "bar");
    auto* hidden = new BView(BRect(110, 0, 199, 199), "hidden", B_FOLLOW_NONE, 0);
    auto* secondBar = new KSplitView(B_VERTICAL, "second");
    auto* last = new BView(BRect(210, 0, 399, 199), "last", B_FOLLOW_NONE, 0);
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (BView* view :
         {previous, static_cast<BView*>(bar), hidden, static_cast<BView*>(secondBar), last})
        parent.AddChild(view);
    bar->MoveTo(100, 0);
    bar->ResizeTo(9, 199);
    secondBar->MoveTo(200, 0);
    secondBar->ResizeTo(9, 199);
    hidden->Hide();

    // The bar now covers 150 to 159, so the second bar goes to 160 and covers up to 169, and the
    // last pane starts at 170 with its right edge still at 399.
    bar->SplitTo(BPoint(150, 0), bar);

    EXPECT_EQ(bar->Frame().left, 150);
    EXPECT_EQ(secondBar->Frame().left, 160);
    EXPECT_EQ(RectText(last->Frame()), RectText(BRect(170, 0, 399, 199)));
    EXPECT_EQ(RectText(previous->Frame()), RectText(BRect(0, 0, 149, 200)));
}

// Each block leaves out one more or another neighbour. The bar still has to move, and a limit
// holds just for a pane that exists.
TEST(SplitMove, LonePanesAndBarsAreSafe) {
    // A bar with no siblings, with only a next pane, and with no parent.
    {
        BView parent(BRect(0, 0, 299, 199), "parent", B_FOLLOW_NONE, 0);
        auto* bar = new KSplitView(B_VERTICAL, "bar");
        parent.AddChild(bar);
        bar->SplitTo(BPoint(40, 0), bar);
        EXPECT_EQ(bar->Frame().left, 40);
        bar->SetDefaultLimits();
        // With no pane to measure, the first minimum comes out as 10.
        EXPECT_EQ(bar->FirstMinimum(), 10);
    }
    {
        BView parent(BRect(0, 0, 299, 199), "parent", B_FOLLOW_NONE, 0);
        auto* bar = new KSplitView(B_VERTICAL, "bar");
        auto* next = new BView(BRect(10, 0, 299, 199), "next", B_FOLLOW_NONE, 0);
        parent.AddChild(bar);
        parent.AddChild(next);
        bar->ResizeTo(9, 199);
        bar->SplitTo(BPoint(295, 0), bar); // would squeeze: refused
        EXPECT_EQ(bar->Frame().left, 0);
        // Allowed although there is no previous pane: the next pane starts at 50 + 10 = 60 and
        // keeps its right edge.
        bar->SplitTo(BPoint(50, 0), bar);
        EXPECT_EQ(RectText(next->Frame()), RectText(BRect(60, 0, 299, 199)));
    }
    {
        KSeparatorView bar(B_HORIZONTAL, "alone", 4);
        // A horizontal bar moves along y; the 3 for x is dropped and left stays 0.
        bar.SplitTo(BPoint(3, 20), &bar);
        EXPECT_EQ(bar.Frame().top, 20);
        EXPECT_EQ(bar.Frame().left, 0);
    }
}

// Here 99 is the width of the previous pane. It also becomes the size to restore, although nothing
// has been hidden yet.
TEST(SplitMove, DefaultLimitsComeFromThePanes) {
    Panes panes(B_VERTICAL);
    panes.bar->SetDefaultLimits();
    EXPECT_EQ(panes.bar->FirstMinimum(), 99);
    EXPECT_EQ(panes.bar->BeforeHidingSize(), 99);
    // A second minimum of 10 or less is kept.
    EXPECT_EQ(panes.bar->SecondMinimum(), 10);
}

TEST(SeparatorViews, ShapesAndColours) {
    KSeparatorView separator(B_HORIZONTAL, "spilt", 4);
    // A thickness of 4 means four pixels, so the frame ends at 3, while the preferred size below
    // reports the thickness itself.
    EXPECT_EQ(RectText(separator.Frame()), RectText(BRect(0, 0, 3, 3)));
    EXPECT_EQ(separator.ResizingMode(), B_FOLLOW_NONE);
    float width = 0;
    float height = 0;
    separator.GetPreferredSize(&width, &height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
    // The expected shade is derived from the view's own low colour, so the check holds whatever
    // that colour is.
    const rgb_color shade = tint_color(separator.LowColor(), B_DARKEN_1_TINT);
    EXPECT_TRUE(control_window::SameColor(separator.ViewColor(), shade));

    KSplitView split(B_VERTICAL, "split");
    EXPECT_EQ(split.Width(), 9);
    EXPECT_EQ(split.Posture(), B_VERTICAL);
    EXPECT_NE(split.Flags() & B_FULL_UPDATE_ON_RESIZE, 0u);
    // A transparent view colour keeps the system from erasing the background before the view
    // draws. Comparing alpha is enough to tell it from an opaque colour.
    EXPECT_EQ(split.ViewColor().alpha, B_TRANSPARENT_32_BIT.alpha);

    BCursor cursor(K_HORIZONTAL_SPLIT_CURSOR);
    EXPECT_EQ(cursor.InitCheck(), B_OK);
    EXPECT_EQ(cursor.HotSpot(), BPoint(0, 7));
}

// A window 300 wide holding, in a parent that follows the window, a previous
// pane | bar | next pane laid out along the posture.
class SplitWindowTest : public ::testing::Test {
protected:
    // Builds the three panes in a shown window whose bounds are (0, 0, 299, 299). The previous
    // pane prefers 40 and keeps its size when the window grows; the next pane follows all sides,
    // so new room goes to it. With topLevel the views hang directly in the window. Call it once,
    // before the other helpers, which use the members it sets.
    void Build(orientation posture, float nextPreferred, bool topLevel = false) {
        window = std::make_unique<ShownWindow>(BRect(100, 100, 399, 399));
        const BRect all(0, 0, 299, 299);
        previous = new SizedView("previous", 40, 40, B_FOLLOW_LEFT | B_FOLLOW_TOP);
        bar = new KSplitView(posture, "bar");
        next = new SizedView("next", nextPreferred, nextPreferred, B_FOLLOW_ALL);
        const BRect previousFrame = Turn(BRect(0, 0, 99, 299), posture);
        const BRect barFrame = Turn(BRect(100, 0, 109, 299), posture);
        const BRect nextFrame = Turn(BRect(110, 0, 299, 299), posture);
        // Views in a shown window may be changed just while the window is locked, as its own
        // thread works with them too.
        window->Locked([&] {
            BView* parent = NULL;
            if (!topLevel) {
                parent = new BView(all, "parent", B_FOLLOW_ALL, 0);
                window->Get()->AddChild(parent);
            }
            for (BView* view : {static_cast<BView*>(previous), static_cast<BView*>(bar),
                                static_cast<BView*>(next)}) {
                if (parent != NULL)
                    parent->AddChild(view);
                else
                    window->Get()->AddChild(view);
            }
            previous->MoveTo(previousFrame.LeftTop());
            previous->ResizeTo(previousFrame.Width(), previousFrame.Height());
            bar->MoveTo(barFrame.LeftTop());
            bar->ResizeTo(barFrame.Width(), barFrame.Height());
            next->MoveTo(nextFrame.LeftTop());
            next->ResizeTo(nextFrame.Width(), nextFrame.Height());
        });
        window->Sync();
    }

    BPoint BarOnScreen() {
        // The middle of the bar, where the user grabs it.
        BRect bounds;
        window->Locked([&] { bounds = bar->Bounds(); });
        // For a vertical bar this is (4, 149.5). For a horizontal one it is (4, 4.5), near the
        // left end but still inside the bar.
        return window->OnScreen(bar, BPoint(4, bounds.Height() / 2));
    }

    // Copies the frame under the lock, so a test can compare it after the window is free to run
    // again.
    BRect FrameOf(BView* view) {
        BRect frame;
        window->Locked([&] { frame = view->Frame(); });
        return frame;
    }

    bool HiddenOf(BView* view) {
        bool hidden = false;
        window->Locked([&] { hidden = view->IsHidden(); });
        return hidden;
    }

    // The 2 is the click count that makes this a double click. The sync comes before the caller
    // looks at the result.
    void DoubleClick(BPoint screen) {
        headless::Click(screen, B_PRIMARY_MOUSE_BUTTON, 2);
        window->Sync();
    }

    std::unique_ptr<ShownWindow> window;
    SizedView* previous = NULL; // all owned by the window
    KSplitView* bar = NULL;
    SizedView* next = NULL;
};

// One drag followed by two double clicks. The pointer positions are offsets from the grab point,
// not steps, so each is read against the bar's start at 100.
TEST_F(SplitWindowTest, DragMovesStopsAtMinimumAndHidesNearOrigin) {
    Build(B_VERTICAL, 60);
    // The bar paints the panel colour with a grip in its middle.
    EXPECT_TRUE(control_window::SameColor(window->PixelAt(BPoint(101, 20)), background_color));
    // The bar starts at 100, so these are its columns 3 and 5, the light and the dark side of the
    // grip, at half of the height.
    EXPECT_TRUE(control_window::SameColor(window->PixelAt(BPoint(103, 149)), light_border_color));
    EXPECT_TRUE(control_window::SameColor(window->PixelAt(BPoint(105, 149)), dark_border_color));

    const BPoint grab = BarOnScreen();
    window->Press(grab);
    EXPECT_TRUE(bar->IsDragging());
    window->MoveTo(grab + BPoint(30, 0));
    // 100 + 30 = 130 for the bar, so the previous pane ends at 129 and the next one starts at 130
    // + 10 = 140.
    EXPECT_EQ(FrameOf(bar).left, 130);
    EXPECT_EQ(FrameOf(previous).right, 129);
    EXPECT_EQ(FrameOf(next).left, 140);

    // The previous pane prefers 40: a move leaving it 25 is refused.
    window->MoveTo(grab + BPoint(-74, 0));
    EXPECT_EQ(FrameOf(bar).left, 130);

    // Within 10 pixels of its origin the pane goes and the bar takes its place.
    window->MoveTo(grab + BPoint(-92, 0));
    // The pointer asks for 100 - 92 = 8, which leaves the pane a width of 7. That is below its
    // minimum of 40 as well, but hiding is decided first.
    EXPECT_EQ(FrameOf(bar).left, 0);
    EXPECT_TRUE(HiddenOf(previous));
    EXPECT_EQ(FrameOf(next).left, 10);
    window->Release();
    EXPECT_FALSE(bar->IsDragging());
    // The size from the last accepted move, not the 99 the drag began with. The double click below
    // puts the bar at 129 + 1 = 130.
    EXPECT_EQ(bar->BeforeHidingSize(), 129);

    // A double click brings the pane back at the size it had...
    DoubleClick(BarOnScreen());
    EXPECT_FALSE(HiddenOf(previous));
    EXPECT_EQ(FrameOf(bar).left, 130);
    EXPECT_EQ(RectText(FrameOf(previous)), RectText(BRect(0, 0, 129, 300)));
    EXPECT_EQ(FrameOf(next).left, 140);

    // ...and on a visible pane hides it.
    DoubleClick(BarOnScreen());
    EXPECT_TRUE(HiddenOf(previous));
    EXPECT_EQ(FrameOf(bar).left, 0);
}

// The window grows downwards by what the next pane lacks, and the bar moves with a later pointer
// movement.
TEST_F(SplitWindowTest, SqueezingTheNextPaneGrowsTheWindowFirst) {
    Build(B_HORIZONTAL, 100);
    BRect before;
    window->Locked([&] { before = window->Get()->Bounds(); });
    const BPoint grab = BarOnScreen();
    window->Press(grab);
    // The bar to y 220 would leave the next pane 69 of the 100 it prefers.
    window->MoveTo(grab + BPoint(0, 120));
    BRect grown;
    window->Locked([&] { grown = window->Get()->Bounds(); });
    // At 220 the next pane would span 230 to 299, a height of 69, so 100 - 69 = 31 is missing and
    // the window height goes from 299 to 330.
    EXPECT_EQ(grown.Height(), before.Height() + 31);
    EXPECT_EQ(grown.Width(), before.Width());
    EXPECT_EQ(FrameOf(bar).top, 100); // the move waits for the next movement

    // One pixel off the last position, so this is a new movement. The next pane now spans 229 to
    // 330, a height of 101, which satisfies its 100.
    window->MoveTo(grab + BPoint(0, 119));
    EXPECT_EQ(FrameOf(bar).top, 219);
    EXPECT_EQ(FrameOf(next).top, 229);
    // Both bottoms are 330: the parent fills the window from its origin, so the two coordinate
    // systems agree.
    EXPECT_EQ(FrameOf(next).bottom, grown.bottom);
    window->Release();
}

TEST_F(SplitWindowTest, PanesWithoutParentAreSafe) {
    // Views straight in the window have no parent view: no growth, no crash.
    Build(B_HORIZONTAL, 100, true);
    BRect before;
    window->Locked([&] { before = window->Get()->Bounds(); });
    const BPoint grab = BarOnScreen();
    window->Press(grab);
    // The bar would go to 250 and leave the next pane 39 of its 100. Without a parent view the
    // window is not enlarged, and the move is dropped.
    window->MoveTo(grab + BPoint(0, 150));
    // The same drag goes on after the refusal: at 140 the next pane spans 150 to 299, a height of
    // 149, which is enough.
    window->MoveTo(grab + BPoint(0, 40));
    window->Release();
    BRect after;
    window->Locked([&] { after = window->Get()->Bounds(); });
    EXPECT_EQ(after.Height(), before.Height());
    EXPECT_EQ(FrameOf(bar).top, 140);
    DoubleClick(BarOnScreen());
    EXPECT_TRUE(HiddenOf(previous));
}

// With no panes there are no limits to meet, so the drag moves the bar itself by 50 and the double
// click must leave it there.
TEST(SplitAlone, InputOnABarWithoutSiblingsIsSafe) {
    ShownWindow window(BRect(100, 100, 299, 299));
    auto* bar = new KSplitView(B_VERTICAL, "bar");
    window.Add(bar);
    // The bar gets its extent once it is in the window. It stays at the origin, so a drag of 50
    // ends at left 50.
    window.Locked([&] { bar->ResizeTo(9, 199); });
    const BPoint grab = window.OnScreen(bar, BPoint(4, 100));
    window.Press(grab);
    window.MoveTo(grab + BPoint(50, 0));
    window.Release();
    BRect frame;
    window.Locked([&] { frame = bar->Frame(); });
    EXPECT_EQ(frame.left, 50);
    // Nothing to hide or bring back.
    headless::Click(grab + BPoint(50, 0), B_PRIMARY_MOUSE_BUTTON, 2);
    window.Sync();
    window.Locked([&] { frame = bar->Frame(); });
    EXPECT_EQ(frame.left, 50);
}

} // namespace

// Drawing through views, checked by the pixels of the window's back buffer:
// the view state reaching the painter, erasing, clipping, update regions,
// scrolling, bitmaps and offscreen drawing.
#include "ViewFixture.h"

#include <Bitmap.h>
#include <Region.h>
#include <View.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include <WindowAccess.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace view_test;

namespace {

// Tests put views into a shown window, let their draw callbacks paint, and compare single pixels
// of the window with expected colours, usually pairing a pixel that must change with one that must
// not. Two tables drive the shape and drawing mode cases; the remaining tests build their own view
// trees or bitmaps. Later changes to a view are made under the window lock and followed by a Sync
// before pixels are read. The recorded update rects show how much was redrawn, which pixels alone
// cannot prove. The offscreen tests read the bitmap's bytes directly.
const rgb_color kWhite = make_color(255, 255, 255);
const rgb_color kRed = make_color(255, 0, 0);
const rgb_color kGreen = make_color(0, 255, 0);
const rgb_color kBlue = make_color(0, 0, 255);
const rgb_color kBlack = make_color(0, 0, 0);

// Compares channel by channel and leaves alpha out. The channels are promoted to int before
// subtracting, so 0 - 255 gives -255 and not a wrapped byte. The tolerance of 2 absorbs rounding
// in blended colours: 127 and 128 count as equal, 127 and 130 do not.
bool Near(rgb_color a, rgb_color b, int tolerance = 2) {
    return std::abs(a.red - b.red) <= tolerance && std::abs(a.green - b.green) <= tolerance &&
           std::abs(a.blue - b.blue) <= tolerance;
}

std::string Text(rgb_color c) {
    return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
}

::testing::AssertionResult ColorIs(rgb_color actual, rgb_color expected) {
    // Returning an AssertionResult instead of a bool lets a failed EXPECT_TRUE print both colours.
    if (Near(actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Text(actual) << ", want " << Text(expected);
}

// A shown window with one view covering it, whose Draw runs `draw`.
struct Canvas {
    // The view is fully set up before it is attached and the window shown, because the first Draw
    // runs the callback and tests read pixels as soon as the constructor returns. BRect edges are
    // inclusive, so the window is 200 by 100 pixels and the view's 0..199 by 0..99 covers it
    // exactly. Callbacks that capture locals by reference need those locals declared before the
    // Canvas, so that they outlive its window.
    explicit Canvas(std::function<void(BView*, BRect)> draw, rgb_color viewColor = kWhite)
        : window(BRect(100, 100, 299, 199)) {
        view = new RecordingView(BRect(0, 0, 199, 99), "canvas", &log, B_FOLLOW_ALL);
        view->SetViewColor(viewColor);
        view->draw = std::move(draw);
        window->AddChild(view);
        window.Show();
    }
    // Declared before the window because members are destroyed in reverse order: the views hold a
    // pointer to the log, so it has to outlive the window that owns them.
    EventLog log;
    TestWindow window;
    // Owned by the window once it is added as a child, so it is not deleted here.
    RecordingView* view;
};

// One shape and two probe pixels. The probes are in view coordinates, which equal window
// coordinates here because the canvas view sits at the window's origin and is not scrolled.
struct ShapeRow {
    const char* name;
    std::function<void(BView*)> draw;
    BPoint on;  // a pixel that gets the high colour
    BPoint off; // a pixel that keeps the view colour
};

class ViewShapes : public ::testing::TestWithParam<ShapeRow> {};

TEST_P(ViewShapes, DrawsHighColourWhereTheShapeIs) {
    const ShapeRow& row = GetParam();
    // Capturing by reference is fine because the parameter row lives for the whole test. The high
    // colour is set before the row's own drawing, so a row only needs to set a colour if it wants
    // another one.
    Canvas canvas([&](BView* view, BRect) {
        view->SetHighColor(kBlue);
        row.draw(view);
    });
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(row.on.x, row.on.y), kBlue));
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(row.off.x, row.off.y), kWhite));
}

// The slanted edge runs along x + y = 60. The probe (15, 15) sums to 30 and is inside, while (45,
// 45) sums to 90 and is outside even though it lies within the triangle's bounding box.
const BPoint kTriangle[3] = {BPoint(10, 10), BPoint(50, 10), BPoint(10, 50)};
// Points in drawing order, left open: an unclosed stroke ends at (60, 40) and has no left edge, so
// (60, 25) keeps the view colour while (90, 25) on the right edge is painted.
const BPoint kSquare[4] = {BPoint(60, 10), BPoint(90, 10), BPoint(90, 40), BPoint(60, 40)};

// Probes sit where a likely mistake would show. A rect of 10..19 includes pixel 19 but not 20,
// which catches an off-by-one edge. The corner (10, 10) of an ellipse's or round rect's frame must
// stay white. The arc from 0 to 90 degrees is centred on (25, 25) and runs counterclockwise from
// the right, so (30, 20) is painted and (20, 30) is not.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ViewShapes,
    ::testing::Values(
        ShapeRow{"FillRect", [](BView* v) { v->FillRect(BRect(10, 10, 19, 19)); }, BPoint(19, 19),
                 BPoint(20, 20)},
        ShapeRow{"StrokeRect", [](BView* v) { v->StrokeRect(BRect(10, 10, 19, 19)); },
                 BPoint(19, 15), BPoint(15, 15)},
        ShapeRow{"StrokeLine", [](BView* v) { v->StrokeLine(BPoint(10, 5), BPoint(30, 5)); },
                 BPoint(30, 5), BPoint(31, 5)},
        ShapeRow{"StrokeLineFromPen",
                 [](BView* v) {
                     v->MovePenTo(BPoint(10, 7));
                     // This overload takes only the end point and starts at the pen, so the pen
                     // has to be moved first: the line covers x 10..20 at y 7.
                     v->StrokeLine(BPoint(20, 7));
                 },
                 BPoint(15, 7), BPoint(15, 8)},
        ShapeRow{"FillEllipse", [](BView* v) { v->FillEllipse(BRect(10, 10, 30, 30)); },
                 BPoint(20, 20), BPoint(10, 10)},
        ShapeRow{"StrokeEllipse", [](BView* v) { v->StrokeEllipse(BPoint(20, 20), 10, 10); },
                 BPoint(30, 20), BPoint(20, 20)},
        ShapeRow{"FillRoundRect", [](BView* v) { v->FillRoundRect(BRect(10, 10, 40, 40), 8, 8); },
                 BPoint(25, 25), BPoint(10, 10)},
        ShapeRow{"FillArcUpperRight", [](BView* v) { v->FillArc(BRect(10, 10, 40, 40), 0, 90); },
                 BPoint(30, 20), BPoint(20, 30)},
        ShapeRow{"FillTriangle",
                 [](BView* v) { v->FillTriangle(kTriangle[0], kTriangle[1], kTriangle[2]); },
                 BPoint(15, 15), BPoint(45, 45)},
        ShapeRow{"FillPolygon", [](BView* v) { v->FillPolygon(kSquare, 4); }, BPoint(75, 25),
                 BPoint(95, 25)},
        ShapeRow{"StrokePolygonOpen", [](BView* v) { v->StrokePolygon(kSquare, 4, false); },
                 BPoint(90, 25), BPoint(60, 25)},
        ShapeRow{"FillRegion",
                 [](BView* v) {
                     BRegion region(BRect(10, 10, 14, 14));
                     // Leaves a gap from x 15 to 29. The probe at x 20 is inside the region's
                     // frame but in neither rect, so filling the frame instead of the region would
                     // fail.
                     region.Include(BRect(30, 10, 34, 14));
                     v->FillRegion(&region);
                 },
                 BPoint(32, 12), BPoint(20, 12)},
        ShapeRow{"LineArray",
                 [](BView* v) {
                     // The count is the capacity of the array and has to cover the AddLine calls
                     // that follow. Each line carries its own colour, and the batch is drawn at
                     // EndLineArray.
                     v->BeginLineArray(2);
                     v->AddLine(BPoint(10, 60), BPoint(40, 60), kBlue);
                     v->AddLine(BPoint(10, 70), BPoint(40, 70), kBlue);
                     v->EndLineArray();
                 },
                 BPoint(20, 70), BPoint(20, 65)},
        ShapeRow{"Origin",
                 [](BView* v) {
                     // Shifts later drawing by 50 in both directions, so the rect 0..4 lands on
                     // 50..54 and (2, 2) stays untouched.
                     v->SetOrigin(BPoint(50, 50));
                     v->FillRect(BRect(0, 0, 4, 4));
                     // The origin is part of the view's state and outlasts this call, so it is put
                     // back for whatever the view draws next.
                     v->SetOrigin(BPoint(0, 0));
                 },
                 BPoint(52, 52), BPoint(2, 2)},
        ShapeRow{"SolidLowPattern",
                 [](BView* v) {
                     v->SetLowColor(kBlue);
                     v->FillRect(BRect(10, 10, 19, 19), B_SOLID_LOW);
                 },
                 BPoint(15, 15), BPoint(25, 25)}),
    [](const ::testing::TestParamInfo<ShapeRow>& info) { return std::string(info.param.name); });

// One drawing mode with its inputs. The pattern is held by address, so it must refer to an object
// that outlives the table, as the global pattern constants do.
struct ModeRow {
    const char* name;
    drawing_mode mode;
    rgb_color high;
    const pattern* fillPattern;
    rgb_color expected; // over a red view colour
};

class ViewDrawingModes : public ::testing::TestWithParam<ModeRow> {};

TEST_P(ViewDrawingModes, ModeCombinesWithTheViewColour) {
    const ModeRow& row = GetParam();
    Canvas canvas(
        [&](BView* view, BRect) {
            view->SetDrawingMode(row.mode);
            // Matters to the B_OP_ALPHA row only: the opacity comes from the high colour's alpha,
            // and the other modes ignore this setting.
            view->SetBlendingMode(B_CONSTANT_ALPHA, B_ALPHA_OVERLAY);
            view->SetHighColor(row.high);
            view->SetLowColor(kGreen);
            view->FillRect(BRect(10, 10, 19, 19), *row.fillPattern);
            // The mode stays with the view after Draw returns, so it is reset to the default.
            view->SetDrawingMode(B_OP_COPY);
        },
        kRed);
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(15, 15), row.expected));
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(25, 25), kRed));
}

// Expected values come from red (255, 0, 0) under blue (0, 0, 255). Blend averages them to 127, 0,
// 127. Alpha 128 keeps 127/255 of the red and adds 128/255 of the blue, giving 127, 0, 128. Invert
// ignores the high colour and turns red into 0, 255, 255. Over leaves pixels alone where the
// pattern selects the low colour, so that row stays red, whereas Copy paints them green.
INSTANTIATE_TEST_SUITE_P(
    Modes, ViewDrawingModes,
    ::testing::Values(ModeRow{"Copy", B_OP_COPY, kBlue, &B_SOLID_HIGH, kBlue},
                      ModeRow{"CopyLow", B_OP_COPY, kBlue, &B_SOLID_LOW, kGreen},
                      ModeRow{"Over", B_OP_OVER, kBlue, &B_SOLID_HIGH, kBlue},
                      ModeRow{"OverSkipsLow", B_OP_OVER, kBlue, &B_SOLID_LOW, kRed},
                      ModeRow{"Blend", B_OP_BLEND, kBlue, &B_SOLID_HIGH, make_color(127, 0, 127)},
                      ModeRow{"Alpha", B_OP_ALPHA, make_color(0, 0, 255, 128), &B_SOLID_HIGH,
                              make_color(127, 0, 128)},
                      ModeRow{"Invert", B_OP_INVERT, kBlue, &B_SOLID_HIGH,
                              make_color(0, 255, 255)}),
    [](const ::testing::TestParamInfo<ModeRow>& info) { return std::string(info.param.name); });

// The pattern is a checkerboard: horizontal neighbours differ and diagonal ones match. The test
// does not fix which of the two colours a given pixel gets.
TEST(ViewDrawing, MixedColoursAlternateHighAndLow) {
    Canvas canvas([](BView* view, BRect) {
        view->SetHighColor(kBlack);
        view->SetLowColor(kWhite);
        view->FillRect(BRect(10, 10, 19, 19), B_MIXED_COLORS);
    });
    const rgb_color a = canvas.window.Pixel(12, 12);
    const rgb_color b = canvas.window.Pixel(13, 12);
    EXPECT_FALSE(SameColor(a, b));
    EXPECT_TRUE(SameColor(a, canvas.window.Pixel(13, 13)));
}

TEST(ViewDrawing, TransparentViewKeepsWhatWasDrawnBeneathIt) {
    // Nobody erases a transparent view: not itself, and not an ancestor,
    // which erases around its children. What it does not draw keeps the
    // pixels that were there, the parent's own drawing included.
    EventLog log;
    TestWindow window;
    auto* parent = new RecordingView(BRect(0, 0, 199, 99), "parent", &log, B_FOLLOW_ALL);
    parent->SetViewColor(kGreen);
    bool band = false;
    parent->draw = [&](BView* view, BRect) {
        if (!band)
            return;
        view->SetHighColor(kBlack);
        view->FillRect(BRect(0, 50, 199, 54));
    };
    window->AddChild(parent);
    window.Show();
    auto* clear = new RecordingView(BRect(20, 20, 59, 59), "clear", &log);
    clear->SetViewColor(B_TRANSPARENT_32_BIT);
    clear->draw = [](BView* view, BRect) {
        view->SetHighColor(kBlue);
        view->FillRect(BRect(0, 0, 9, 9));
    };
    auto* solid = new RecordingView(BRect(100, 20, 139, 59), "solid", &log);
    solid->SetViewColor(kRed);
    window.Locked([&] {
        parent->AddChild(clear);
        parent->AddChild(solid);
    });
    window.Sync();
    EXPECT_TRUE(ColorIs(window.Pixel(25, 25), kBlue));
    EXPECT_TRUE(ColorIs(window.Pixel(40, 40), kGreen)) << "what was there before";
    EXPECT_TRUE(ColorIs(window.Pixel(120, 40), kRed));

    // The parent, now white with a band, is redrawn whole.
    window.Locked([&] {
        band = true;
        parent->SetViewColor(kWhite);
        parent->Invalidate();
    });
    window.Sync();
    EXPECT_TRUE(ColorIs(window.Pixel(10, 10), kWhite));
    EXPECT_TRUE(ColorIs(window.Pixel(25, 25), kBlue));
    EXPECT_TRUE(ColorIs(window.Pixel(40, 40), kGreen)) << "erased under the transparent view";
    EXPECT_TRUE(ColorIs(window.Pixel(40, 52), kBlack)) << "the parent's drawing shows through";
    EXPECT_TRUE(ColorIs(window.Pixel(120, 40), kRed));
    EXPECT_TRUE(ColorIs(window.Pixel(70, 40), kWhite));
}

TEST(ViewDrawing, HidingAViewShowsWhatIsBehindIt) {
    EventLog log;
    TestWindow window;
    auto* back = new RecordingView(BRect(0, 0, 199, 99), "back", &log, B_FOLLOW_ALL);
    back->SetViewColor(kGreen);
    auto* front = new RecordingView(BRect(10, 10, 49, 49), "front", &log);
    front->SetViewColor(kRed);
    back->AddChild(front);
    window->AddChild(back);
    window.Show();
    EXPECT_TRUE(ColorIs(window.Pixel(20, 20), kRed));
    // The change is made under the lock, and Sync is called after the lock is released, before the
    // pixels are read.
    window.Locked([&] { front->Hide(); });
    window.Sync();
    EXPECT_TRUE(ColorIs(window.Pixel(20, 20), kGreen));
    window.Locked([&] {
        // Moved while still hidden, so the view reappears only at its new place, x 100..139, and
        // the old spot must stay green.
        front->MoveTo(100, 10);
        front->Show();
    });
    window.Sync();
    EXPECT_TRUE(ColorIs(window.Pixel(120, 20), kRed));
    EXPECT_TRUE(ColorIs(window.Pixel(20, 20), kGreen));
}

// The view has no window, so this covers the state the view keeps by itself. Origin and drawing
// mode are never set before the push; the pop has to bring back their defaults, (0, 0) and
// B_OP_COPY.
TEST(ViewDrawing, StatePushPopRestoresColoursPenAndOrigin) {
    BView view(BRect(0, 0, 9, 9), "state", B_FOLLOW_NONE, 0);
    view.SetHighColor(kRed);
    view.SetPenSize(3);
    view.MovePenTo(4, 5);
    view.PushState();
    view.SetHighColor(kBlue);
    view.SetPenSize(1);
    view.SetOrigin(10, 10);
    view.SetDrawingMode(B_OP_ALPHA);
    view.PopState();
    EXPECT_TRUE(SameColor(view.HighColor(), kRed));
    EXPECT_EQ(view.PenSize(), 3);
    EXPECT_EQ(view.Origin(), BPoint(0, 0));
    EXPECT_EQ(view.DrawingMode(), B_OP_COPY);
    EXPECT_EQ(view.PenLocation(), BPoint(4, 5));
    // The stack is already empty, and the call must leave the current colour as it is.
    view.PopState(); // one too many: ignored
    EXPECT_TRUE(SameColor(view.HighColor(), kRed));
}

TEST(ViewDrawing, ChildNeverDrawsOutsideItsParent) {
    EventLog log;
    TestWindow window;
    auto* parent = new RecordingView(BRect(0, 0, 49, 49), "parent", &log);
    parent->SetViewColor(kGreen);
    // The child's frame is 30..89 but the parent ends at 49, so only 30..49 is visible. The probes
    // at 60 lie inside the child's frame and outside the parent, one to the right and one below.
    auto* child = new RecordingView(BRect(30, 30, 89, 89), "child", &log);
    child->fill = kBlue;
    parent->AddChild(child);
    window->AddChild(parent);
    window.Show();
    EXPECT_TRUE(ColorIs(window.Pixel(40, 40), kBlue));
    EXPECT_TRUE(ColorIs(window.Pixel(60, 40), kWhite));
    EXPECT_TRUE(ColorIs(window.Pixel(40, 60), kWhite));
    // Outside Draw as well.
    window.Locked([&] {
        child->SetHighColor(kRed);
        // Bounds is 0..59 in the child's coordinates, or 30..89 in the window, so this tries to
        // paint beyond the parent again, this time without an update in progress.
        child->FillRect(child->Bounds());
    });
    window.Sync();
    EXPECT_TRUE(ColorIs(window.Pixel(45, 45), kRed));
    EXPECT_TRUE(ColorIs(window.Pixel(70, 70), kWhite));
}

TEST(ViewDrawing, ConstrainClippingRegionLimitsAndPopStateLifts) {
    Canvas canvas([](BView* view, BRect) {
        view->PushState();
        BRegion clip(BRect(0, 0, 9, 9));
        // Applied after PushState, so that the matching PopState removes it. Filling the whole
        // bounds then reaches only 0..9.
        view->ConstrainClippingRegion(&clip);
        view->SetHighColor(kBlue);
        view->FillRect(view->Bounds());
        BRegion seen;
        view->GetClippingRegion(&seen);
        EXPECT_EQ(seen.Frame(), BRect(0, 0, 9, 9));
        view->PopState();
        // Set again because PopState also brought back the earlier high colour.
        view->SetHighColor(kRed);
        view->FillRect(BRect(50, 50, 59, 59));
    });
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(5, 5), kBlue));
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(20, 20), kWhite));
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(55, 55), kRed));
}

TEST(ViewDrawing, InvalidatingTwoRectsRedrawsTheirUnionOnly) {
    // The callback draws nothing; the view's fill colour, changed between updates, marks which
    // pixels a later update has touched.
    Canvas canvas([](BView*, BRect) {});
    canvas.view->fill = kRed;
    canvas.window.Locked([&] { canvas.view->Invalidate(); });
    canvas.window.Sync();
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(50, 50), kRed));
    size_t drawsBefore = 0;
    // Both rects are invalidated under one lock, so no update can run between them and they are
    // merged into a single pass. The draw count is taken under the same lock for the same reason.
    canvas.window.Locked([&] {
        drawsBefore = canvas.view->updateRects.size();
        canvas.view->fill = kBlue;
        canvas.view->Invalidate(BRect(10, 10, 19, 19));
        canvas.view->Invalidate(BRect(60, 60, 69, 69));
    });
    canvas.window.Sync();
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(15, 15), kBlue));
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(65, 65), kBlue));
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(40, 40), kRed))
        << "between the rects nothing is redrawn";
    // A corner of the rects' bounding box that belongs to neither of them.
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(15, 65), kRed));
    canvas.window.Locked([&] {
        // ASSERT leaves only this lambda, not the test, but that is enough to keep back() from
        // being called on an empty list.
        ASSERT_EQ(canvas.view->updateRects.size(), drawsBefore + 1) << "one update pass";
        // Draw receives the frame of the update region, 10..69, although painting is clipped to
        // the two rects themselves.
        EXPECT_EQ(canvas.view->updateRects.back(), BRect(10, 10, 69, 69));
    });
}

// Scrolling by 20 makes window x equal to view x - 20. The green block at 50..59 appears at
// 30..39, and the red one at 0..9 leaves the window, so window pixel 5 shows view x 25, which is
// white.
TEST(ViewDrawing, ScrollingCopiesPixelsAndInvalidatesTheExposedStrip) {
    Canvas canvas([](BView* view, BRect) {
        view->SetHighColor(kRed);
        view->FillRect(BRect(0, 0, 9, 9));
        view->SetHighColor(kGreen);
        view->FillRect(BRect(50, 0, 59, 9));
    });
    size_t drawsBefore = 0;
    canvas.window.Locked([&] {
        drawsBefore = canvas.view->updateRects.size();
        canvas.view->ScrollBy(20, 0);
        EXPECT_EQ(canvas.view->Bounds(), BRect(20, 0, 219, 99));
    });
    canvas.window.Sync();
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(35, 5), kGreen)) << "moved left by the scroll";
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(5, 5), kWhite));
    canvas.window.Locked([&] {
        ASSERT_EQ(canvas.view->updateRects.size(), drawsBefore + 1);
        // Update rects are in view coordinates: 200..219 is the strip at window x 180..199. With
        // only that strip redrawn, the green block must have got to its new place by copying.
        EXPECT_EQ(canvas.view->updateRects.back(), BRect(200, 0, 219, 99));
    });
}

TEST(ViewDrawing, CopyBitsMovesPixelsWithinTheView) {
    Canvas canvas([](BView*, BRect) {});
    canvas.window.Locked([&] {
        canvas.view->SetHighColor(kRed);
        canvas.view->FillRect(BRect(0, 0, 9, 9));
        // Source and destination are both in view coordinates and equal in size, so the red block
        // is copied unscaled to 30..39. The pixel at x 25 lies between the two and must stay
        // white.
        canvas.view->CopyBits(BRect(0, 0, 9, 9), BRect(30, 0, 39, 9));
    });
    canvas.window.Sync();
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(35, 5), kRed));
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(25, 5), kWhite));
}

TEST(ViewDrawing, DrawBitmapAtAPointAndScaled) {
    // Declared before the canvas because the callback refers to it and the window may draw until
    // the canvas is destroyed.
    BBitmap bitmap(BRect(0, 0, 3, 3), B_RGB32);
    ASSERT_EQ(bitmap.InitCheck(), B_OK);
    auto* bits = static_cast<uint8*>(bitmap.Bits());
    // Four bytes per pixel in the order blue, green, red, alpha.
    for (int32 i = 0; i < bitmap.BitsLength(); i += 4) {
        bits[i] = 255; // blue
        bits[i + 1] = 0;
        bits[i + 2] = 0;
        bits[i + 3] = 255;
    }
    Canvas canvas([&](BView* view, BRect) {
        // Drawn at its own size, 4 by 4, this covers 10..13. The second call stretches the same
        // bitmap to 40..59, five times in each direction, so the last pixel painted is 59.
        view->DrawBitmap(&bitmap, BPoint(10, 10));
        view->DrawBitmapAsync(&bitmap, BRect(40, 40, 59, 59));
    });
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(13, 13), kBlue));
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(14, 14), kWhite));
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(59, 59), kBlue));
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(60, 60), kWhite));
}

TEST(ViewDrawing, ViewBitmapIsTiledUnderTheDrawing) {
    BBitmap tile(BRect(0, 0, 1, 1), B_RGB32);
    // As 32-bit words the colours read alpha, red, green, blue from the top, which on a
    // little-endian machine stores blue first. One red pixel in a 2 by 2 tile repeats wherever x
    // and y are both even, such as (4, 6).
    const uint32 pixels[4] = {0xffff0000, 0xff00ff00, 0xff00ff00, 0xff00ff00};
    tile.SetBits(pixels, sizeof(pixels), 0, B_RGB32);
    EventLog log;
    TestWindow window;
    auto* view = new RecordingView(BRect(0, 0, 199, 99), "tiled", &log, B_FOLLOW_ALL);
    view->SetViewBitmap(&tile);
    window->AddChild(view);
    window.Show();
    EXPECT_TRUE(ColorIs(window.Pixel(0, 0), kRed));
    EXPECT_TRUE(ColorIs(window.Pixel(1, 0), kGreen));
    EXPECT_TRUE(ColorIs(window.Pixel(4, 6), kRed));
    // No Invalidate follows: clearing the bitmap has to cause the redraw by itself.
    window.Locked([&] { view->ClearViewBitmap(); });
    window.Sync();
    EXPECT_TRUE(ColorIs(window.Pixel(4, 6), kWhite));
}

// The callback hands the measured width and the final pen position out through captured locals.
// The pen starts on the baseline at (10, 30) and must end about one string width further right on
// the same baseline.
TEST(ViewDrawing, DrawStringUsesHighColourAndAdvancesThePen) {
    float width = 0;
    BPoint pen;
    Canvas canvas([&](BView* view, BRect) {
        view->SetHighColor(kBlack);
        view->MovePenTo(10, 30);
        view->DrawString("Hamburgefonts");
        width = view->StringWidth("Hamburgefonts");
        pen = view->PenLocation();
    });
    EXPECT_GT(width, 0);
    EXPECT_NEAR(pen.x, 10 + width, 1.0);
    EXPECT_EQ(pen.y, 30);
    int dark = 0;
    // Scans from above the baseline to just below it. Antialiased glyph edges are grey, so
    // anything darker than the middle counts, and the test asks for a minimum of dark pixels
    // instead of an exact shape.
    for (int32 y = 15; y <= 33; ++y) {
        for (int32 x = 10; x < 10 + static_cast<int32>(width); ++x) {
            if (canvas.window.Pixel(x, y).red < 128)
                ++dark;
        }
    }
    EXPECT_GT(dark, 20);
    EXPECT_TRUE(ColorIs(canvas.window.Pixel(static_cast<int32>(10 + width) + 5, 25), kWhite));
}

TEST(ViewDrawing, OffscreenViewsDrawStraightIntoTheBitmap) {
    // The last argument lets the bitmap accept child views, which needs a window of its own behind
    // it. The bitmap has to be locked while views are added and draw.
    BBitmap bitmap(BRect(0, 0, 19, 19), B_RGB32, true);
    ASSERT_EQ(bitmap.InitCheck(), B_OK);
    std::memset(bitmap.Bits(), 0, bitmap.BitsLength());
    auto* view = new BView(bitmap.Bounds(), "offscreen", B_FOLLOW_NONE, 0);
    ASSERT_TRUE(bitmap.Lock());
    bitmap.AddChild(view);
    ASSERT_NE(view->Window(), nullptr);
    EXPECT_TRUE(view->Window()->IsOffscreenWindow());
    view->SetHighColor(kRed);
    view->FillRect(BRect(5, 5, 9, 9));
    // Drawing may still be queued, so it is finished before the bytes are read.
    view->Sync();
    bitmap.Unlock();
    const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
    // Row 7, column 7 at four bytes per pixel. BytesPerRow is used instead of width times four
    // because rows may be padded. Index 2 is red and index 1 is green.
    const uint8* inside = bits + 7 * bitmap.BytesPerRow() + 7 * 4;
    const uint8* outside = bits + 2 * bitmap.BytesPerRow() + 2 * 4;
    EXPECT_EQ(inside[2], 255);
    EXPECT_EQ(inside[1], 0);
    // The bytes were zeroed beforehand, so erasing to a white view colour would show up here as
    // 255.
    EXPECT_EQ(outside[2], 0) << "the bitmap is not erased";
}

TEST(ViewDrawing, OffscreenCoordinatesAreTheBitmapBounds) {
    BBitmap bitmap(BRect(10, 10, 29, 29), B_RGB32, true);
    ASSERT_EQ(bitmap.InitCheck(), B_OK);
    std::memset(bitmap.Bits(), 0, bitmap.BitsLength());
    auto* view = new BView(bitmap.Bounds(), "covering", B_FOLLOW_NONE, 0);
    ASSERT_TRUE(bitmap.Lock());
    bitmap.AddChild(view);
    view->SetHighColor(kRed);
    // One pixel at the view's own origin. The view's frame starts at (10, 10), which is also the
    // bitmap's top left corner, so the pixel lands at byte offset 0.
    view->FillRect(BRect(0, 0, 0, 0));
    bitmap.Unlock();
    const uint8* bits = static_cast<const uint8*>(bitmap.Bits());
    EXPECT_EQ(bits[2], 255) << "a view with the bitmap's frame covers it from its first pixel";
}

TEST(ViewDrawing, ServerShowsWhatTheWindowPresented) {
    Canvas canvas([](BView* view, BRect) {
        view->SetHighColor(kBlue);
        view->FillRect(BRect(10, 10, 19, 19));
    });
    // Waits for the display side to settle before its copy of the window is read; an earlier read
    // could miss the last frame.
    ASSERT_EQ(BPrivate::headless::WaitForIdle(5000000), B_OK);
    BBitmap shown(BRect(0, 0, 199, 99), B_RGB32);
    ASSERT_EQ(BPrivate::headless::ReadWindowPixels(canvas.window.Get(), &shown), B_OK);
    const uint8* bits = static_cast<const uint8*>(shown.Bits());
    const uint8* pixel = bits + 15 * shown.BytesPerRow() + 15 * 4;
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[2], 0);
    const uint8* white = bits + 50 * shown.BytesPerRow() + 50 * 4;
    // Green separates white from both blue and black, where this byte would be 0.
    EXPECT_EQ(white[1], 255);
}

// The parameter says whether the view has B_FULL_UPDATE_ON_RESIZE.
class ViewResizeUpdates : public ::testing::TestWithParam<bool> {};

TEST_P(ViewResizeUpdates, GrowingRedrawsTheNewStripOrEverything) {
    const bool full = GetParam();
    EventLog log;
    TestWindow window;
    auto* view =
        new RecordingView(BRect(0, 0, 49, 49), "growing", &log, B_FOLLOW_NONE,
                          B_WILL_DRAW | (full ? uint32(B_FULL_UPDATE_ON_RESIZE) : uint32(0)));
    window->AddChild(view);
    window.Show();
    size_t before = 0;
    window.Locked([&] {
        // Counted under the same lock as the resize, so no other draw can fall between the two.
        before = view->updateRects.size();
        view->ResizeBy(20, 0);
    });
    window.Sync();
    window.Locked([&] {
        ASSERT_EQ(view->updateRects.size(), before + 1);
        // Growing by 20 moves the right edge from 49 to 69. Without the flag only the new columns
        // 50..69 are redrawn; with it the whole view is.
        EXPECT_EQ(view->updateRects.back(), full ? BRect(0, 0, 69, 49) : BRect(50, 0, 69, 49));
    });
}

INSTANTIATE_TEST_SUITE_P(Flags, ViewResizeUpdates, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FullUpdate" : "Strip");
                         });

} // namespace

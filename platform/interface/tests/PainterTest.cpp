// The painter's primitives, patterns, drawing modes, clipping, bitmaps and
// text, checked pixel by pixel on small buffers.

#include "Painter.h"

#include <Bitmap.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

using BPrivate::DrawState;
using BPrivate::LineArrayEntry;
using BPrivate::Painter;

namespace {

// The colours used to fill canvases and compare pixels. They are opaque because At() reports alpha
// 255 for a B_RGB32 canvas, so a pixel read back can equal the constant that was painted.
constexpr rgb_color kWhite = {255, 255, 255, 255};
constexpr rgb_color kBlack = {0, 0, 0, 255};
constexpr rgb_color kRed = {255, 0, 0, 255};
constexpr rgb_color kBlue = {0, 0, 255, 255};
constexpr rgb_color kGrey = {100, 100, 100, 255};

// A buffer of any supported space, with a painter over it and helpers to
// read pixels back as colours.
class Canvas {
public:
    // Rows are rounded up to a multiple of four bytes: ten one-byte pixels take (10 + 3) & ~3 = 12
    // bytes, while four-byte pixels need no padding. The painter is handed a raw pointer into
    // fBits, so the vector must not be resized while the canvas lives.
    Canvas(int32 width, int32 height, color_space space = B_RGB32, rgb_color fill = kWhite)
        : fWidth(width), fHeight(height), fSpace(space),
          fBytesPerRow(static_cast<int32>((width * bytes_per_pixel(space) + 3) & ~size_t(3))),
          fBits(static_cast<size_t>(fBytesPerRow) * height),
          fPainter(fBits.data(), width, height, fBytesPerRow, space) {
        // The background is written straight into the buffer, not through the painter, so a test's
        // starting pixels don't depend on the code being tested.
        Clear(fill);
        fState.high = kBlack;
        fState.low = kWhite;
        // The painter starts with black on white. Tests that want something else edit State() and
        // then go through Paint().
        fPainter.SetState(fState);
    }

    // Writes only the visible pixels; padding at the end of a row keeps its old bytes. The drawing
    // state, origin and clipping are not touched, so a test can clear and go on drawing under the
    // same settings.
    void Clear(rgb_color fill) {
        for (int32 y = 0; y < fHeight; y++)
            for (int32 x = 0; x < fWidth; x++)
                Set(x, y, fill);
    }
    // Stores a colour in the canvas's own format, with no bounds check: x and y must lie inside
    // the canvas.
    void Set(int32 x, int32 y, rgb_color c) {
        uint8* p = Pixel(x, y);
        switch (fSpace) {
        case B_RGB32:
        case B_RGBA32:
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
            p[3] = c.alpha;
            break;
        case B_CMAP8:
            // Alpha 0 selects the transparent index instead of a palette lookup, which lets a test
            // fill an indexed canvas with transparent pixels.
            p[0] = c.alpha == 0 ? B_TRANSPARENT_MAGIC_CMAP8 : index_for_color(c);
            break;
        default:
            // A one-byte grey space keeps just the red component, so only colours with equal red,
            // green and blue read back unchanged.
            p[0] = c.red;
        }
    }
    // The colour, alpha ignored for B_RGB32.
    rgb_color At(int32 x, int32 y) const {
        const uint8* p =
            fBits.data() + static_cast<size_t>(y) * fBytesPerRow + x * bytes_per_pixel(fSpace);
        switch (fSpace) {
        case B_RGB32:
            return rgb_color{p[2], p[1], p[0], 255};
        case B_RGBA32:
            return rgb_color{p[2], p[1], p[0], p[3]};
        case B_CMAP8:
            // An index is turned back into its palette colour, so a colour that isn't in the
            // palette won't read back as it was written. Tests that need the exact byte use
            // Index().
            return system_colors()->color_list[p[0]];
        default:
            return rgb_color{p[0], p[0], p[0], 255};
        }
    }
    // The first raw byte of the pixel. It is the whole pixel in the one-byte spaces, but only the
    // blue component in the 32-bit ones.
    uint8 Index(int32 x, int32 y) const { return *Pixel(x, y); }
    // Each comparison yields 0 or 1, and the sum is the number of matching pixels.
    int32 Count(rgb_color c) const {
        int32 count = 0;
        for (int32 y = 0; y < fHeight; y++)
            for (int32 x = 0; x < fWidth; x++)
                count += At(x, y) == c;
        return count;
    }
    // Pixels that differ from c.
    std::set<std::pair<int32, int32>> Except(rgb_color c) const {
        // A set gives callers both the number of pixels and a quick lookup of a single coordinate,
        // which the symmetry checks use.
        std::set<std::pair<int32, int32>> result;
        for (int32 y = 0; y < fHeight; y++)
            for (int32 x = 0; x < fWidth; x++)
                if (At(x, y) != c)
                    result.insert({x, y});
        return result;
    }
    // The complement of Except(): the pixels that equal c.
    std::set<std::pair<int32, int32>> Where(rgb_color c) const {
        std::set<std::pair<int32, int32>> result;
        for (int32 y = 0; y < fHeight; y++)
            for (int32 x = 0; x < fWidth; x++)
                if (At(x, y) == c)
                    result.insert({x, y});
        return result;
    }

    // Changes made here stay in the canvas until the next Paint() call hands them to the painter.
    // A Painter reference obtained earlier doesn't see them before that.
    DrawState& State() { return fState; }
    // Pushes the state on every call, so edits through State() apply to the drawing call that
    // follows. Origin and clipping are set on the painter itself, and the tests rely on them
    // surviving this repeated SetState().
    Painter& Paint() {
        fPainter.SetState(fState);
        return fPainter;
    }
    uint8* Bits() { return fBits.data(); }
    int32 Width() const { return fWidth; }
    int32 Height() const { return fHeight; }

private:
    uint8* Pixel(int32 x, int32 y) {
        return fBits.data() + static_cast<size_t>(y) * fBytesPerRow + x * bytes_per_pixel(fSpace);
    }
    const uint8* Pixel(int32 x, int32 y) const {
        return fBits.data() + static_cast<size_t>(y) * fBytesPerRow + x * bytes_per_pixel(fSpace);
    }

    // Members are initialised in this order, whatever the constructor's list says. fBytesPerRow
    // must come before fBits, which is sized from it, and fBits before fPainter, which takes its
    // data pointer.
    int32 fWidth, fHeight;
    color_space fSpace;
    int32 fBytesPerRow;
    std::vector<uint8> fBits;
    Painter fPainter;
    DrawState fState;
};

// One drawing call and the pixels it must produce. Both the call and the frame use coordinates
// before the origin is applied.
struct ShapeRow {
    const char* name;
    std::function<void(Painter&)> draw;
    int32 pixels; // expected count of drawn pixels
    BRect frame;  // expected bounding box of them
};

class PainterShapeTest : public ::testing::TestWithParam<ShapeRow> {};

// Draws with a shifted origin and then compares the pixel count and the bounding box. The count
// catches holes and stray pixels, the box catches a shape that is the right size but in the wrong
// place.
TEST_P(PainterShapeTest, CoversExactlyItsPixels) {
    const ShapeRow& row = GetParam();
    Canvas canvas(20, 20);
    // The two offsets differ, so swapping x and y in the translation would show up in the frame.
    canvas.Paint().SetOrigin(BPoint(2, 3));
    row.draw(canvas.Paint());
    const auto drawn = canvas.Except(kWhite);
    EXPECT_EQ(static_cast<int32>(drawn.size()), row.pixels) << row.name;
    // With nothing drawn, the bounding box below would keep its starting values and mean nothing.
    ASSERT_FALSE(drawn.empty());
    // The starting values lie outside the 20 by 20 canvas, so the first pixel replaces all four.
    int32 left = 100, top = 100, right = -1, bottom = -1;
    for (const auto& [x, y] : drawn) {
        // Every touched pixel must be fully black: these shapes may not leave softened edges.
        EXPECT_EQ(canvas.At(x, y), kBlack);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // Takes the origin back off: a shape drawn from (0, 0) starts at pixel (2, 3), which gives a
    // frame starting at (0, 0) again.
    EXPECT_EQ(BRect(left - 2, top - 3, right - 2, bottom - 3), row.frame) << row.name;
}

// Corner pixels are part of the shape, so this square spans 0 to 9 and covers 10 by 10 pixels, not
// 9 by 9.
const BPoint kSquare[] = {BPoint(0, 0), BPoint(9, 0), BPoint(9, 9), BPoint(0, 9)};

// The counts follow from inclusive coordinates and corners counted once. The rectangle outline is
// 4 * 10 - 4 = 36. The filled triangle has rows of 10, 9, down to 1, together 55, and its outline
// is 3 * 10 - 3 = 27. The open polygon uses three points, so two sides share one corner: 10 + 10 -
// 1 = 19. The last argument names each case after its row, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PainterShapeTest,
    ::testing::Values(
        ShapeRow{"FillRect", [](Painter& p) { p.FillRect(BRect(0, 0, 9, 9)); }, 100,
                 BRect(0, 0, 9, 9)},
        ShapeRow{"FillRectOnePixel", [](Painter& p) { p.FillRect(BRect(4, 4, 4, 4)); }, 1,
                 BRect(4, 4, 4, 4)},
        ShapeRow{"StrokeRect", [](Painter& p) { p.StrokeRect(BRect(0, 0, 9, 9)); }, 36,
                 BRect(0, 0, 9, 9)},
        ShapeRow{"StrokeLineHorizontal",
                 [](Painter& p) { p.StrokeLine(BPoint(0, 0), BPoint(9, 0)); }, 10,
                 BRect(0, 0, 9, 0)},
        ShapeRow{"StrokeLineVertical", [](Painter& p) { p.StrokeLine(BPoint(3, 9), BPoint(3, 0)); },
                 10, BRect(3, 0, 3, 9)},
        ShapeRow{"StrokeLineDiagonal", [](Painter& p) { p.StrokeLine(BPoint(0, 0), BPoint(9, 9)); },
                 10, BRect(0, 0, 9, 9)},
        ShapeRow{"StrokeLinePoint", [](Painter& p) { p.StrokeLine(BPoint(5, 5), BPoint(5, 5)); }, 1,
                 BRect(5, 5, 5, 5)},
        ShapeRow{"FillTriangle",
                 [](Painter& p) { p.FillTriangle(BPoint(0, 0), BPoint(9, 0), BPoint(0, 9)); }, 55,
                 BRect(0, 0, 9, 9)},
        ShapeRow{"StrokeTriangle",
                 [](Painter& p) { p.StrokeTriangle(BPoint(0, 0), BPoint(9, 0), BPoint(0, 9)); }, 27,
                 BRect(0, 0, 9, 9)},
        ShapeRow{"FillPolygonSquare", [](Painter& p) { p.FillPolygon(kSquare, 4); }, 100,
                 BRect(0, 0, 9, 9)},
        ShapeRow{"StrokePolygonOpen", [](Painter& p) { p.StrokePolygon(kSquare, 3, false); }, 19,
                 BRect(0, 0, 9, 9)},
        ShapeRow{"FillRoundRectNoRadius",
                 [](Painter& p) { p.FillRoundRect(BRect(0, 0, 9, 9), 0, 0); }, 100,
                 BRect(0, 0, 9, 9)},
        ShapeRow{"FillRegion",
                 [](Painter& p) {
                     // Two separate parts, 25 + 4 = 29 pixels. Filling the region's bounding box
                     // instead would give the same frame but 144 pixels.
                     BRegion region(BRect(0, 0, 4, 4));
                     region.Include(BRect(10, 10, 11, 11));
                     p.FillRegion(region);
                 },
                 29, BRect(0, 0, 11, 11)}),
    [](const auto& info) { return std::string(info.param.name); });

// Round shapes: the bounds are exact and the shape is symmetric.
struct RoundRow {
    const char* name;
    std::function<void(Painter&)> draw;
    // True for outlines, whose middle must stay unpainted.
    bool hollow;
};

class PainterRoundTest : public ::testing::TestWithParam<RoundRow> {};

// Exact pixel counts of curves depend on rounding, so this checks what must hold anyway: the
// extent, the mirror symmetry, the cut corner and whether the middle is filled.
TEST_P(PainterRoundTest, FillsItsBoundsSymmetrically) {
    const RoundRow& row = GetParam();
    Canvas canvas(16, 16);
    row.draw(canvas.Paint());
    const auto drawn = canvas.Except(kWhite);
    ASSERT_FALSE(drawn.empty());
    int32 left = 100, top = 100, right = -1, bottom = -1;
    // The rect runs from 2 to 11, so a coordinate and its mirror image add up to 13: column 4
    // pairs with column 9.
    for (const auto& [x, y] : drawn) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        // Mirror images in the rect (2, 2, 11, 11) are drawn too.
        EXPECT_TRUE(drawn.count({13 - x, y})) << row.name << " " << x << "," << y;
        EXPECT_TRUE(drawn.count({x, 13 - y})) << row.name << " " << x << "," << y;
    }
    EXPECT_EQ(BRect(left, top, right, bottom), BRect(2, 2, 11, 11)) << row.name;
    EXPECT_FALSE(drawn.count({2, 2})) << row.name; // the corner is cut
    // Pixel (6, 6) is one of the four around the centre at (6.5, 6.5), far from any outline one
    // pixel wide.
    EXPECT_EQ(drawn.count({6, 6}) == 0, row.hollow) << row.name;
}

// All rows use the rect that the test's mirror arithmetic is built on; a row with another rect
// would need other constants there. The full arc must fill like an ellipse, although its start and
// end directions coincide.
INSTANTIATE_TEST_SUITE_P(
    Round, PainterRoundTest,
    ::testing::Values(
        RoundRow{"FillEllipse", [](Painter& p) { p.FillEllipse(BRect(2, 2, 11, 11)); }, false},
        RoundRow{"StrokeEllipse", [](Painter& p) { p.StrokeEllipse(BRect(2, 2, 11, 11)); }, true},
        RoundRow{"FillRoundRect", [](Painter& p) { p.FillRoundRect(BRect(2, 2, 11, 11), 3, 3); },
                 false},
        RoundRow{"StrokeRoundRect",
                 [](Painter& p) { p.StrokeRoundRect(BRect(2, 2, 11, 11), 3, 3); }, true},
        RoundRow{"FillFullArc", [](Painter& p) { p.FillArc(BRect(2, 2, 11, 11), 0, 360); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PainterArcTest, AnglesRunCounterClockwiseFromThreeOClock) {
    Canvas canvas(20, 20);
    // The upper right quarter of a circle centred at (9.5, 9.5).
    canvas.Paint().FillArc(BRect(0, 0, 19, 19), 0, 90);
    for (const auto& [x, y] : canvas.Except(kWhite)) {
        // The centre lies between pixels 9 and 10, so the limits let the quarter touch either of
        // those two columns and rows.
        EXPECT_GE(x, 9) << x << "," << y;
        EXPECT_LE(y, 10) << x << "," << y;
    }
    // This pixel is 5.5 right of and 5.5 above the centre, about 7.8 away and so well inside the
    // circle. The next two checks probe the lower left and upper left quarters, which must stay
    // empty.
    EXPECT_EQ(canvas.At(15, 4), kBlack);
    EXPECT_EQ(canvas.At(4, 15), kWhite);
    EXPECT_EQ(canvas.At(4, 4), kWhite);

    Canvas stroked(20, 20);
    // The second angle is a span, not an end: starting at 90 and spanning 90 reaches 180 degrees.
    stroked.Paint().StrokeArc(BRect(0, 0, 19, 19), 90, 90); // upper left quarter
    for (const auto& [x, y] : stroked.Except(kWhite)) {
        EXPECT_LE(x, 10) << x << "," << y;
        EXPECT_LE(y, 10) << x << "," << y;
    }
    // The loop above passes when nothing is drawn, so the stroke has to be shown to exist. Reading
    // the span as an end angle would give an empty arc here.
    EXPECT_FALSE(stroked.Except(kWhite).empty());
}

TEST(PainterPenTest, WidePensGrowTheStroke) {
    Canvas canvas(20, 20);
    canvas.State().penSize = 3;
    canvas.Paint().StrokeLine(BPoint(2, 10), BPoint(17, 10));
    // A butt-capped line three pixels wide.
    EXPECT_EQ(canvas.Count(kBlack), 16 * 3);
    EXPECT_EQ(canvas.At(2, 9), kBlack);
    EXPECT_EQ(canvas.At(2, 11), kBlack);
    EXPECT_EQ(canvas.At(2, 12), kWhite);

    Canvas rect(20, 20);
    rect.State().penSize = 3;
    rect.Paint().StrokeRect(BRect(3, 3, 12, 12));
    // A pen of 3 centred on column 3 covers columns 2 to 4, and rows likewise. A rounded or
    // bevelled join would leave this corner pixel white.
    EXPECT_EQ(rect.At(2, 2), kBlack); // outer corner of the miter
    EXPECT_EQ(rect.At(4, 4), kBlack); // inner edge
    EXPECT_EQ(rect.At(5, 5), kWhite); // inside
    EXPECT_EQ(rect.At(1, 1), kWhite);
}

TEST(PainterLineArrayTest, EachLineHasItsColour) {
    Canvas canvas(10, 10);
    // The lines leave row 1 free between them, so neither can paint over the other and each count
    // is a full row of ten.
    const LineArrayEntry lines[] = {{BPoint(0, 0), BPoint(9, 0), kRed},
                                    {BPoint(0, 2), BPoint(9, 2), kBlue}};
    canvas.Paint().StrokeLineArray(lines, 2);
    EXPECT_EQ(canvas.Count(kRed), 10);
    EXPECT_EQ(canvas.Count(kBlue), 10);
    EXPECT_EQ(canvas.At(0, 2), kBlue);
    EXPECT_EQ(canvas.Paint().State().high, kBlack); // restored
}

TEST(PainterPatternTest, PatternsPickHighAndLow) {
    // The grey background differs from both drawing colours, so a pixel the pattern skipped can't
    // be mistaken for one it painted.
    Canvas canvas(8, 8, B_RGB32, kGrey);
    canvas.State().high = kRed;
    canvas.State().low = kBlue;
    // The pattern is a checkerboard that starts with a high pixel at (0, 0). Each colour gets half
    // of the 64 pixels, and a step in either direction changes the colour.
    canvas.Paint().FillRect(BRect(0, 0, 7, 7), B_MIXED_COLORS);
    EXPECT_EQ(canvas.Count(kRed), 32);
    EXPECT_EQ(canvas.Count(kBlue), 32);
    EXPECT_EQ(canvas.At(0, 0), kRed);
    EXPECT_EQ(canvas.At(1, 0), kBlue);
    EXPECT_EQ(canvas.At(0, 1), kBlue);

    // Fills with the low colour alone, so the red left by the checkerboard must vanish.
    canvas.Paint().FillRect(BRect(0, 0, 7, 7), B_SOLID_LOW);
    EXPECT_EQ(canvas.Count(kBlue), 64);

    // Under B_OP_OVER the low bits of a pattern are left alone.
    canvas.Clear(kGrey);
    canvas.State().mode = B_OP_OVER;
    canvas.Paint().FillRect(BRect(0, 0, 7, 7), B_MIXED_COLORS);
    EXPECT_EQ(canvas.Count(kRed), 32);
    EXPECT_EQ(canvas.Count(kGrey), 32);
}

// One drawing mode, the high colour to draw with, and the result for a single pixel.
struct ModeRow {
    const char* name;
    drawing_mode mode;
    rgb_color high;
    rgb_color expected; // over a (100, 150, 200) background, low colour white
};

class PainterModeTest : public ::testing::TestWithParam<ModeRow> {};

TEST_P(PainterModeTest, CombinesWithTheTarget) {
    const ModeRow& row = GetParam();
    // Both 32-bit layouts must give the same colours.
    for (color_space space : {B_RGB32, B_RGBA32}) {
        Canvas canvas(4, 4, space, make_color(100, 150, 200));
        canvas.State().mode = row.mode;
        canvas.State().high = row.high;
        canvas.State().low = make_color(255, 255, 255);
        canvas.Paint().FillRect(BRect(0, 0, 1, 1));
        rgb_color got = canvas.At(1, 1);
        rgb_color want = row.expected;
        // Only red, green and blue are compared; what a mode leaves in the alpha byte is outside
        // this test.
        got.alpha = want.alpha = 255;
        EXPECT_EQ(got, want) << row.name << " in space " << space << ": " << int(got.red) << ","
                             << int(got.green) << "," << int(got.blue);
        // The fill covers pixels 0 and 1 each way, so (2, 2) is just outside it and must keep the
        // background.
        EXPECT_EQ(canvas.At(2, 2), make_color(100, 150, 200));
    }
}

// Worked from the background (100, 150, 200): Invert gives 255 - 100 = 155, Add stops at 255 where
// 150 + 120 would be 270, and Subtract stops at 0 where 100 - 120 would be negative. Blend
// averages, (150 + 50) / 2 = 100. Black at alpha 128 keeps 127/255 of the background, so 100
// becomes 49.8 and rounds to 50. Erase paints the low colour and ignores the high one.
INSTANTIATE_TEST_SUITE_P(
    Modes, PainterModeTest,
    ::testing::Values(ModeRow{"Copy", B_OP_COPY, {10, 20, 30, 255}, {10, 20, 30, 255}},
                      ModeRow{"Over", B_OP_OVER, {10, 20, 30, 255}, {10, 20, 30, 255}},
                      ModeRow{"Erase", B_OP_ERASE, {10, 20, 30, 255}, {255, 255, 255, 255}},
                      ModeRow{"Invert", B_OP_INVERT, {10, 20, 30, 255}, {155, 105, 55, 255}},
                      ModeRow{"Add", B_OP_ADD, {100, 120, 30, 255}, {200, 255, 230, 255}},
                      ModeRow{"Subtract", B_OP_SUBTRACT, {120, 20, 30, 255}, {0, 130, 170, 255}},
                      ModeRow{"Blend", B_OP_BLEND, {0, 50, 100, 255}, {50, 100, 150, 255}},
                      ModeRow{"Min", B_OP_MIN, {0, 0, 0, 255}, {0, 0, 0, 255}},
                      ModeRow{"Max", B_OP_MAX, {0, 0, 0, 255}, {100, 150, 200, 255}},
                      ModeRow{"AlphaHalf", B_OP_ALPHA, {0, 0, 0, 128}, {50, 75, 100, 255}},
                      ModeRow{"AlphaOpaque", B_OP_ALPHA, {1, 2, 3, 255}, {1, 2, 3, 255}},
                      ModeRow{"AlphaClear", B_OP_ALPHA, {1, 2, 3, 0}, {100, 150, 200, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PainterModeTest, SelectSwapsHighAndLow) {
    Canvas canvas(4, 1);
    canvas.Set(0, 0, kRed);
    canvas.Set(1, 0, kBlue);
    // Neither high nor low, so the mode must leave this pixel as it is.
    canvas.Set(2, 0, kGrey);
    canvas.State().mode = B_OP_SELECT;
    canvas.State().high = kRed;
    canvas.State().low = kBlue;
    canvas.Paint().FillRect(BRect(0, 0, 3, 0));
    EXPECT_EQ(canvas.At(0, 0), kBlue);
    EXPECT_EQ(canvas.At(1, 0), kRed);
    EXPECT_EQ(canvas.At(2, 0), kGrey);
}

TEST(PainterModeTest, InvertRectIgnoresTheMode) {
    Canvas canvas(4, 4, B_RGB32, kBlack);
    canvas.State().mode = B_OP_OVER;
    // Two columns by four rows, 8 pixels. The high colour is black like the canvas, so drawing
    // with the current mode instead of inverting would change nothing and fail the count.
    canvas.Paint().InvertRect(BRect(0, 0, 1, 3));
    EXPECT_EQ(canvas.Count(kWhite), 8);
    // Inverting twice restores the original: 0 becomes 255 and then 0 again.
    canvas.Paint().InvertRect(BRect(0, 0, 1, 3));
    EXPECT_EQ(canvas.Count(kBlack), 16);
}

TEST(PainterClipTest, DrawsOnlyInsideTheClippingRegion) {
    Canvas canvas(20, 20);
    BRegion clip(BRect(0, 0, 4, 4));
    // A second, separate rect makes the region differ from its bounding box. The parts hold 5 * 5
    // = 25 and 10 * 2 = 20 pixels.
    clip.Include(BRect(10, 10, 19, 11));
    canvas.Paint().SetClipping(&clip);
    canvas.Paint().FillRect(BRect(0, 0, 19, 19));
    EXPECT_EQ(canvas.Count(kBlack), 25 + 20);
    // Inside the region's bounding box but in neither part.
    EXPECT_EQ(canvas.At(5, 5), kWhite);

    canvas.Clear(kWhite);
    // The clipping set above is still in force. Only containment is checked, since the number of
    // ellipse pixels inside the region isn't the point.
    canvas.Paint().FillEllipse(BRect(0, 0, 19, 19));
    for (const auto& [x, y] : canvas.Except(kWhite))
        EXPECT_TRUE(clip.Contains(BPoint(x, y))) << x << "," << y;

    canvas.Clear(kWhite);
    // A null region removes the clipping. The oversized rect must then be cut to the 20 by 20
    // buffer, which gives 400 pixels.
    canvas.Paint().SetClipping(nullptr);
    canvas.Paint().FillRect(BRect(-100, -100, 100, 100));
    EXPECT_EQ(canvas.Count(kBlack), 400);

    // An empty region is not the same as a null one: it lets nothing through.
    BRegion empty;
    canvas.Clear(kWhite);
    canvas.Paint().SetClipping(&empty);
    canvas.Paint().FillRect(BRect(0, 0, 19, 19));
    EXPECT_EQ(canvas.Count(kBlack), 0);
}

TEST(PainterCopyBitsTest, OverlappingCopiesAreSafe) {
    Canvas canvas(10, 1);
    const rgb_color colors[] = {kRed, kBlue, kGrey, kBlack};
    for (int32 x = 0; x < 4; x++)
        canvas.Set(x, 0, colors[x]);
    // Source and target share columns 2 and 3. Copying left to right in place would overwrite
    // column 2 with red before it is read, and column 4 would then be red instead of grey.
    canvas.Paint().CopyBits(BRect(0, 0, 3, 0), BRect(2, 0, 5, 0));
    EXPECT_EQ(canvas.At(0, 0), kRed);
    EXPECT_EQ(canvas.At(1, 0), kBlue);
    for (int32 x = 0; x < 4; x++)
        EXPECT_EQ(canvas.At(x + 2, 0), colors[x]) << x;

    // Scrolling up: rows move to lower indexes.
    Canvas rows(2, 6);
    for (int32 y = 0; y < 6; y++)
        rows.Set(0, y, make_color(static_cast<uint8>(y * 10), 0, 0));
    // Row 2 moves to row 0, so the first row must hold red 20 afterwards. Here the source lies
    // below the target, the opposite overlap to the first case.
    rows.Paint().CopyBits(BRect(0, 2, 1, 5), BRect(0, 0, 1, 3));
    for (int32 y = 0; y < 4; y++)
        EXPECT_EQ(rows.At(0, y).red, (y + 2) * 10);

    // Different sizes scale to the nearest pixel.
    Canvas scaled(8, 2);
    scaled.Set(0, 0, kRed);
    scaled.Set(1, 0, kBlue);
    // Two source pixels stretch over four target pixels, so each one appears twice, with no mixed
    // colours in between.
    scaled.Paint().CopyBits(BRect(0, 0, 1, 0), BRect(2, 1, 5, 1));
    EXPECT_EQ(scaled.At(2, 1), kRed);
    EXPECT_EQ(scaled.At(3, 1), kRed);
    EXPECT_EQ(scaled.At(4, 1), kBlue);
    EXPECT_EQ(scaled.At(5, 1), kBlue);
    EXPECT_EQ(scaled.At(6, 1), kWhite);

    // A source partly outside the buffer copies what it has.
    Canvas edge(4, 4, B_RGB32, kRed);
    // Only the 2 by 2 corner of the source exists. The canvas is red throughout, so any pixel
    // filled from beyond the buffer, or cleared, would lower the count.
    edge.Paint().CopyBits(BRect(2, 2, 5, 5), BRect(0, 0, 3, 3));
    EXPECT_EQ(edge.Count(kRed), 16);
}

BBitmap* make_bitmap(int32 width, int32 height, color_space space,
                     const std::function<rgb_color(int32, int32)>& color) {
    // The caller owns the returned bitmap. BRect edges are inclusive, hence the minus one.
    auto* bitmap = new BBitmap(BRect(0, 0, width - 1, height - 1), space);
    std::vector<uint8> rgb(static_cast<size_t>(width) * height * 4);
    for (int32 y = 0; y < height; y++)
        for (int32 x = 0; x < width; x++) {
            const rgb_color c = color(x, y);
            uint8* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 4;
            p[0] = c.blue;
            p[1] = c.green;
            p[2] = c.red;
            p[3] = c.alpha;
        }
    // The pixels are prepared as tightly packed B_RGBA32 rows, and ImportBits() converts them to
    // the bitmap's own format. The callback therefore needs to know nothing about the bitmap's
    // colour space or row length.
    bitmap->ImportBits(rgb.data(), static_cast<int32>(rgb.size()), width * 4, 0, B_RGBA32);
    return bitmap;
}

TEST(PainterBitmapTest, CopiesAndScales) {
    // Red encodes the column and green the row, so every pixel is unique and a shifted or swapped
    // copy is noticed.
    std::unique_ptr<BBitmap> bitmap(
        make_bitmap(4, 4, B_RGB32, [](int32 x, int32 y) { return make_color(x * 60, y * 60, 0); }));
    Canvas canvas(12, 12);
    canvas.Paint().DrawBitmap(bitmap.get(), bitmap->Bounds(), BRect(1, 1, 4, 4));
    for (int32 y = 0; y < 4; y++)
        for (int32 x = 0; x < 4; x++)
            EXPECT_EQ(canvas.At(x + 1, y + 1), make_color(x * 60, y * 60, 0));
    EXPECT_EQ(canvas.At(0, 0), kWhite);
    EXPECT_EQ(canvas.At(5, 5), kWhite);

    canvas.Clear(kWhite);
    // Doubling each way: target pixel (5, 2) must show source pixel (2, 1), which is (120, 60, 0).
    canvas.Paint().DrawBitmap(bitmap.get(), bitmap->Bounds(), BRect(0, 0, 7, 7));
    for (int32 y = 0; y < 8; y++)
        for (int32 x = 0; x < 8; x++)
            EXPECT_EQ(canvas.At(x, y), make_color((x / 2) * 60, (y / 2) * 60, 0)) << x << "," << y;

    // A part of the source, shrunk.
    canvas.Clear(kWhite);
    canvas.Paint().DrawBitmap(bitmap.get(), BRect(2, 2, 3, 3), BRect(0, 0, 0, 0));
    EXPECT_EQ(canvas.Except(kWhite).size(), 1u);
    // The single pixel must be one of the source's own: columns 2 and 3 have red 120 and 180. An
    // average of them would be 150, which is not a multiple of 60.
    EXPECT_EQ(canvas.At(0, 0).red % 60, 0);
    EXPECT_GE(canvas.At(0, 0).red, 120);
}

TEST(PainterBitmapTest, OverSkipsTransparentPixels) {
    // The three bitmaps mark transparency differently: a magic colour in B_RGB32, alpha 0 in
    // B_RGBA32 and a magic index in B_CMAP8. The second pixel is red in each.
    std::unique_ptr<BBitmap> rgb(make_bitmap(
        2, 1, B_RGB32, [](int32 x, int32) { return x == 0 ? B_TRANSPARENT_32_BIT : kRed; }));
    std::unique_ptr<BBitmap> rgba(make_bitmap(
        2, 1, B_RGBA32, [](int32 x, int32) { return x == 0 ? make_color(1, 2, 3, 0) : kRed; }));
    auto* cmap = new BBitmap(BRect(0, 0, 1, 0), B_CMAP8);
    std::unique_ptr<BBitmap> cmapOwner(cmap);
    // The indexes are written directly so that the bitmap holds exactly the magic value, without a
    // colour conversion in between.
    static_cast<uint8*>(cmap->Bits())[0] = B_TRANSPARENT_MAGIC_CMAP8;
    static_cast<uint8*>(cmap->Bits())[1] = index_for_color(kRed);

    for (const BBitmap* bitmap : {rgb.get(), rgba.get(), cmap}) {
        Canvas canvas(2, 1, B_RGB32, kGrey);
        canvas.State().mode = B_OP_OVER;
        canvas.Paint().DrawBitmap(bitmap, bitmap->Bounds(), BRect(0, 0, 1, 0));
        EXPECT_EQ(canvas.At(0, 0), kGrey) << bitmap->ColorSpace();
        EXPECT_EQ(canvas.At(1, 0), kRed) << bitmap->ColorSpace();

        // Copy doesn't skip transparent pixels, so the grey that Over left in place has to be
        // replaced. The replacement colour differs between the formats and is not pinned down.
        canvas.State().mode = B_OP_COPY;
        canvas.Paint().DrawBitmap(bitmap, bitmap->Bounds(), BRect(0, 0, 1, 0));
        EXPECT_NE(canvas.At(0, 0), kGrey) << bitmap->ColorSpace();
    }
}

TEST(PainterBitmapTest, AlphaCompositesAndBlendAverages) {
    std::unique_ptr<BBitmap> half(
        make_bitmap(1, 1, B_RGBA32, [](int32, int32) { return make_color(0, 0, 0, 128); }));
    Canvas canvas(1, 1, B_RGB32, make_color(200, 100, 50));
    canvas.State().mode = B_OP_ALPHA;
    canvas.Paint().DrawBitmap(half.get(), half->Bounds(), BRect(0, 0, 0, 0));
    // Black at alpha 128 leaves 127/255 of the canvas: 200 becomes 99.6 and rounds to 100, 100
    // becomes 50 and 50 becomes 25.
    EXPECT_EQ(canvas.At(0, 0), make_color(100, 50, 25));

    std::unique_ptr<BBitmap> white(make_bitmap(1, 1, B_RGB32, [](int32, int32) { return kWhite; }));
    canvas.Clear(make_color(0, 100, 200));
    canvas.State().mode = B_OP_BLEND;
    canvas.Paint().DrawBitmap(white.get(), white->Bounds(), BRect(0, 0, 0, 0));
    // The averages with 255 are 127.5, 177.5 and 227.5, so this also fixes the rounding: halves go
    // up.
    EXPECT_EQ(canvas.At(0, 0), make_color(128, 178, 228));

    canvas.Clear(kBlack);
    canvas.State().mode = B_OP_INVERT;
    canvas.Paint().DrawBitmap(white.get(), white->Bounds(), BRect(0, 0, 0, 0));
    EXPECT_EQ(canvas.At(0, 0), kWhite);
}

TEST(PainterBitmapTest, CmapOntoCmapCopiesIndexes) {
    // Four one-byte pixels fill a four-byte row exactly, so the bitmap has no padding and the loop
    // below can address it as 16 consecutive bytes.
    BBitmap icon(BRect(0, 0, 3, 3), B_CMAP8);
    for (int32 i = 0; i < 16; i++)
        static_cast<uint8*>(icon.Bits())[i] = static_cast<uint8>(i * 16 + 3);
    Canvas canvas(8, 8, B_CMAP8);
    // Alpha 0 makes Set() store the transparent index, giving a background that none of the icon's
    // values, 3 to 243, can match.
    for (int32 y = 0; y < 8; y++)
        for (int32 x = 0; x < 8; x++)
            canvas.Set(x, y, make_color(0, 0, 0, 0));
    canvas.Paint().DrawBitmap(&icon, icon.Bounds(), BRect(2, 2, 5, 5));
    // Entry i sits at column i % 4 and row i / 4 of the icon. Entry 6, for example, lands at (4,
    // 3) and must still be 6 * 16 + 3 = 99, untouched by any trip through colours.
    for (int32 i = 0; i < 16; i++)
        EXPECT_EQ(canvas.Index(2 + i % 4, 2 + i / 4), i * 16 + 3);
    EXPECT_EQ(canvas.Index(0, 0), B_TRANSPARENT_MAGIC_CMAP8);

    // Over leaves the canvas where the icon is transparent, and copies the
    // other indexes exactly.
    static_cast<uint8*>(icon.Bits())[0] = B_TRANSPARENT_MAGIC_CMAP8;
    canvas.State().mode = B_OP_OVER;
    // Drawn one pixel up and left of the first time, so (2, 1) is fresh background and must
    // receive entry 1.
    canvas.Paint().DrawBitmap(&icon, icon.Bounds(), BRect(1, 1, 4, 4));
    EXPECT_EQ(canvas.Index(1, 1), B_TRANSPARENT_MAGIC_CMAP8);
    EXPECT_EQ(canvas.Index(2, 1), 16 + 3);
}

TEST(PainterBitmapTest, TilesFromTheOrigin) {
    std::unique_ptr<BBitmap> tile(make_bitmap(
        2, 2, B_RGB32, [](int32 x, int32 y) { return (x + y) % 2 == 0 ? kRed : kBlue; }));
    Canvas canvas(8, 8);
    // The tile grid is anchored at column 1, while the rect starts at column 0. The tiling must
    // therefore continue to the left of its anchor: column 0 shows the tile's right column.
    canvas.Paint().DrawTiledBitmap(tile.get(), BRect(0, 0, 6, 7), BPoint(1, 0));
    for (int32 y = 0; y < 8; y++) {
        for (int32 x = 0; x < 7; x++)
            EXPECT_EQ(canvas.At(x, y), (x - 1 + y + 2) % 2 == 0 ? kRed : kBlue) << x << "," << y;
        // The rect ends at column 6, so a tile that straddles its edge has to be cut.
        EXPECT_EQ(canvas.At(7, y), kWhite);
    }
}

TEST(PainterSpaceTest, DrawsIntoEightBitSpaces) {
    Canvas cmap(4, 4, B_CMAP8, kWhite);
    cmap.State().high = kRed;
    cmap.Paint().FillRect(BRect(0, 0, 1, 1));
    EXPECT_EQ(cmap.Index(0, 0), index_for_color(kRed));
    // The magic colour has to become the transparent index itself, not the closest visible palette
    // entry.
    cmap.State().high = B_TRANSPARENT_32_BIT;
    cmap.Paint().FillRect(BRect(2, 2, 3, 3));
    EXPECT_EQ(cmap.Index(3, 3), B_TRANSPARENT_MAGIC_CMAP8);

    Canvas gray(4, 4, B_GRAY8, kBlack);
    // White and black have equal components, so they survive the one-byte grey format exactly.
    gray.State().high = kWhite;
    gray.Paint().StrokeLine(BPoint(0, 0), BPoint(3, 0));
    EXPECT_EQ(gray.At(3, 0), kWhite);
    EXPECT_EQ(gray.At(3, 1), kBlack);
}

TEST(PainterRobustnessTest, BadInputDrawsNothing) {
    Canvas canvas(8, 8);
    // One reference serves for the whole test, which works because the state isn't changed after
    // this point.
    Painter& p = canvas.Paint();
    // In order: an inverted rect, NaN and infinite coordinates, null points, a zero count, a null
    // bitmap, a null string and a null line array. The untouched canvas is checked once, after all
    // of them.
    p.FillRect(BRect(5, 5, 2, 2));
    p.FillRect(BRect(NAN, 0, 4, 4));
    p.StrokeLine(BPoint(NAN, NAN), BPoint(INFINITY, 3));
    p.FillPolygon(nullptr, 3);
    p.StrokePolygon(kSquare, 0);
    p.DrawBitmap(nullptr, BRect(0, 0, 1, 1), BRect(0, 0, 1, 1));
    p.DrawString(nullptr, -1, BPoint(1, 1));
    p.StrokeLineArray(nullptr, 4);
    EXPECT_EQ(canvas.Count(kWhite), 64);
    // Far-off coordinates are cut, not walked pixel by pixel.
    p.StrokeLine(BPoint(-1e9f, 4), BPoint(1e9f, 4));
    // The cut line still crosses the full width of row 4.
    EXPECT_EQ(canvas.Count(kBlack), 8);
    // The buffer lies deep inside this huge ellipse, so all 64 pixels must be filled.
    p.FillEllipse(BRect(-1e9f, -1e9f, 1e9f, 1e9f));
    EXPECT_EQ(canvas.Count(kBlack), 64);

    Painter broken(nullptr, 10, 10, 40, B_RGB32);
    EXPECT_FALSE(broken.IsValid());
    // Drawing through an invalid painter has to return without touching its null buffer.
    broken.FillRect(BRect(0, 0, 9, 9));
    // Eight pixels of four bytes need 32 bytes a row, so a row length of 4 must be rejected.
    Painter narrow(canvas.Bits(), 8, 8, 4, B_RGB32);
    EXPECT_FALSE(narrow.IsValid());
}

// Text: where it lands, how far the pen moves, and that every target space
// draws the same glyph shapes.
TEST(PainterTextTest, DrawsAtTheBaselineAndAdvancesThePen) {
    Canvas canvas(120, 30);
    canvas.Paint().SetOrigin(BPoint(5, 0));
    // The length -1 means the string runs to its terminating null. The returned pen is in the
    // caller's coordinates, without the origin: it starts from 10, although the text appears at
    // column 15.
    const BPoint pen = canvas.Paint().DrawString("Hxg", -1, BPoint(10, 20));
    EXPECT_FLOAT_EQ(pen.x, 10 + be_plain_font->StringWidth("Hxg"));
    EXPECT_FLOAT_EQ(pen.y, 20);
    font_height height;
    be_plain_font->GetHeight(&height);
    const auto drawn = canvas.Except(kWhite);
    ASSERT_FALSE(drawn.empty());
    for (const auto& [x, y] : drawn) {
        // Column 15 is the origin's 5 plus the pen's 10. The limits allow one extra pixel on each
        // side for soft glyph edges.
        EXPECT_GE(x, 15 - 1);
        EXPECT_LE(x, 15 + pen.x - 10 + 1);
        EXPECT_GE(y, 20 - height.ascent - 1);
        EXPECT_LE(y, 20 + height.descent + 1);
    }
    // The H stands on the baseline row: ink in row 20, none in row 21 at its
    // left stem (only the g descends).
    bool baselineInk = false;
    for (int32 x = 15; x < 20; x++)
        baselineInk = baselineInk || canvas.At(x, 20) != kWhite;
    EXPECT_TRUE(baselineInk);
    for (int32 x = 14; x < 20; x++)
        EXPECT_EQ(canvas.At(x, 21), kWhite) << x;
}

TEST(PainterTextTest, AliasedTextHasTwoColours) {
    Canvas canvas(80, 20);
    canvas.State().font.SetFlags(B_DISABLE_ANTIALIASING);
    canvas.Paint().DrawString("Aliased", -1, BPoint(2, 14));
    // Makes sure that text was drawn at all, since a blank canvas would pass the next check.
    EXPECT_GT(canvas.Count(kBlack), 10);
    // Every pixel must be pure black or pure white; a single grey edge pixel breaks the sum.
    EXPECT_EQ(canvas.Count(kBlack) + canvas.Count(kWhite), 80 * 20);
}

TEST(PainterTextTest, EverySpaceDrawsTheSameShape) {
    // Reduces a rendering to its pixels darker than middle grey, so small differences in edge
    // shades between the formats don't matter. Green can stand for brightness because the text is
    // black on white.
    auto footprint = [](color_space space, drawing_mode mode) {
        Canvas canvas(100, 20, space, kWhite);
        canvas.State().mode = mode;
        canvas.Paint().DrawString("Same shape", -1, BPoint(3, 14));
        std::set<std::pair<int32, int32>> dark;
        for (int32 y = 0; y < 20; y++)
            for (int32 x = 0; x < 100; x++)
                if (canvas.At(x, y).green < 128)
                    dark.insert({x, y});
        return dark;
    };
    const auto reference = footprint(B_RGB32, B_OP_OVER);
    // Guards the comparisons below, which would also hold if every footprint were empty.
    EXPECT_GT(reference.size(), 30u);
    EXPECT_EQ(footprint(B_RGBA32, B_OP_OVER), reference);
    EXPECT_EQ(footprint(B_GRAY8, B_OP_COPY), reference);
    EXPECT_EQ(footprint(B_RGB32, B_OP_COPY), reference);
}

TEST(PainterTextTest, ModesApplyToText) {
    // Half-transparent black over white, through cairo (B_RGB32) and through
    // the coverage mask (B_RGBA32): the same darkest grey.
    auto darkest = [](color_space space) {
        Canvas canvas(100, 20, space, kWhite);
        canvas.State().mode = B_OP_ALPHA;
        canvas.State().high = make_color(0, 0, 0, 128);
        canvas.Paint().DrawString("Alpha text", -1, BPoint(3, 14));
        // The search starts at white, and the minimum is found where a glyph covers a pixel
        // completely; soft edges are lighter.
        int value = 255;
        for (int32 y = 0; y < 20; y++)
            for (int32 x = 0; x < 100; x++)
                value = std::min<int>(value, canvas.At(x, y).green);
        return value;
    };
    // Full coverage leaves 255 * 127 / 255 = 127. The tolerance absorbs rounding on the two
    // drawing paths.
    EXPECT_NEAR(darkest(B_RGB32), 127, 3);
    EXPECT_NEAR(darkest(B_RGBA32), 127, 3);

    Canvas inverted(100, 20, B_RGB32, kBlack);
    inverted.State().mode = B_OP_INVERT;
    inverted.Paint().DrawString("Inverted", -1, BPoint(3, 14));
    int light = 0;
    // Soft edges turn only partly light, so just the pixels past the middle are counted.
    for (const auto& [x, y] : inverted.Except(kBlack))
        light += inverted.At(x, y).green > 128;
    EXPECT_GT(light, 20);
}

TEST(PainterTextTest, TextIsClipped) {
    Canvas canvas(100, 20);
    // The region ends at column 20, which the string must overrun for the test to say anything.
    BRegion clip(BRect(0, 0, 20, 19));
    canvas.Paint().SetClipping(&clip);
    canvas.Paint().DrawString("Clipped text here", -1, BPoint(2, 14));
    const auto drawn = canvas.Except(kWhite);
    EXPECT_FALSE(drawn.empty());
    for (const auto& [x, y] : drawn)
        EXPECT_LE(x, 20);
}

TEST(PainterTextTest, RotatedTextRisesToTheRight) {
    Canvas canvas(60, 60);
    // At 90 degrees the advance goes upwards, which means towards smaller y. The pen keeps its x
    // and moves up by the width of the unrotated string.
    canvas.State().font.SetRotation(90);
    const BPoint pen = canvas.Paint().DrawString("Up", -1, BPoint(30, 50));
    EXPECT_NEAR(pen.x, 30, 0.01);
    EXPECT_NEAR(pen.y, 50 - be_plain_font->StringWidth("Up"), 0.01);
    // The text starts at row 50 and climbs, with one row of slack for soft edges.
    for (const auto& [x, y] : canvas.Except(kWhite))
        EXPECT_LE(y, 51);
}

TEST(PainterTextTest, TwoThreadsDrawTheSameText) {
    Canvas reference(200, 20);
    reference.Paint().DrawString("Threads share one text engine", -1, BPoint(2, 14));
    // A copy of the single-threaded result, made before any thread starts. Four-byte pixels have
    // no row padding, so a plain byte comparison covers exactly the pixels.
    std::vector<uint8> expected(reference.Bits(), reference.Bits() + 200 * 20 * 4);
    // One counter per thread. Each thread writes only its own element, so no lock is needed.
    std::vector<int> mismatches(2, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; t++) {
        // The index t is captured by value because the loop changes it while the thread may
        // already be running. The rest is captured by reference and outlives the threads, which
        // are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; i++) {
                Canvas canvas(200, 20, t == 0 ? B_RGB32 : B_RGB32);
                canvas.Paint().DrawString("Threads share one text engine", -1, BPoint(2, 14));
                if (std::memcmp(canvas.Bits(), expected.data(), expected.size()) != 0)
                    mismatches[t]++;
                // Measures a different font with a new string each round, so the threads mix other
                // text requests in with their drawing.
                be_bold_font->StringWidth(std::to_string(i).c_str());
            }
        });
    }
    // The counters may be read only after both threads have finished; a std::thread destroyed
    // without being joined would end the program.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches[0], 0);
    EXPECT_EQ(mismatches[1], 0);
}

} // namespace

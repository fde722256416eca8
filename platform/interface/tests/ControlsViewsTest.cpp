// The passive views: BStringView's alignment, BBox's borders and labels,
// BStatusBar's value, texts and bar.
#include "ControlsFixture.h"

#include <Box.h>
#include <Messenger.h>
#include <StatusBar.h>
#include <StringView.h>

#include <gtest/gtest.h>

#include <memory>

using namespace control_test;

namespace {

// The left- and rightmost columns of a window row range with dark pixels.
std::pair<int32, int32> DarkColumns(ControlHarness& h, int32 left, int32 right, int32 top,
                                    int32 bottom) {
    // Both stay -1 when the area has no dark pixel, so callers must check for that before trusting
    // the columns.
    int32 first = -1;
    int32 last = -1;
    for (int32 x = left; x <= right; x++) {
        for (int32 y = top; y <= bottom; y++) {
            // Only the red channel is tested, which is enough for dark text on a light ground. One
            // dark pixel settles a column, so the scan goes on to the next; gaps between letters
            // do not matter, as last keeps moving right.
            if (h.Pixel(x, y).red < 100) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

struct AlignCase {
    const char* name;
    alignment align;
    int32 minFirst; // the text's first dark column lies in [minFirst, maxLast]
    int32 maxLast;
};

class StringViewAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(StringViewAlignment, PlacesTheText) {
    const AlignCase& row = GetParam();
    ControlHarness h;
    auto* view = new BStringView(BRect(10, 10, 209, 29), "s", "Hello");
    // The alignment is set before the view is attached, so no lock is needed.
    view->SetAlignment(row.align);
    h.Add(view);
    const auto [first, last] = DarkColumns(h, 10, 209, 10, 29);
    // A blank view gives -1 for both columns, and -1 would pass the upper bound below, so the test
    // stops here if no text was drawn.
    ASSERT_GE(first, 0);
    // Together the two checks keep the whole text inside the row's range. For the centred case
    // that is columns 80 to 140, around the view's middle at about 110.
    EXPECT_GE(first, row.minFirst);
    EXPECT_LE(last, row.maxLast);
}

INSTANTIATE_TEST_SUITE_P(Rows, StringViewAlignment,
                         ::testing::Values(AlignCase{"Left", B_ALIGN_LEFT, 10, 60},
                                           AlignCase{"Center", B_ALIGN_CENTER, 80, 140},
                                           AlignCase{"Right", B_ALIGN_RIGHT, 150, 209}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StringView, TextAndTruncation) {
    BStringView view(BRect(0, 0, 99, 19), "s", NULL);
    // A NULL text reads back as an empty string, so Text() can be compared without a null check.
    EXPECT_STREQ(view.Text(), "");
    view.SetText("name");
    EXPECT_STREQ(view.Text(), "name");
    EXPECT_EQ(view.Truncation(), static_cast<uint32>(B_TRUNCATE_END));
    view.SetTruncation(B_TRUNCATE_MIDDLE);
    EXPECT_EQ(view.Truncation(), static_cast<uint32>(B_TRUNCATE_MIDDLE));
    view.SetAlignment(B_ALIGN_RIGHT);
    EXPECT_EQ(view.Alignment(), B_ALIGN_RIGHT);
}

// Too long a text is shortened to fit: the last dark column stays inside
// the view even with the text right-aligned from its end.
TEST(StringView, LongTextIsShortenedToTheWidth) {
    ControlHarness h;
    auto* view =
        new BStringView(BRect(10, 10, 89, 29), "s", "a rather long name that does not fit");
    view->SetAlignment(B_ALIGN_RIGHT);
    h.Add(view);
    const auto [first, last] = DarkColumns(h, 10, 89, 10, 29);
    // Truncated text starts at its own beginning, so the first column is
    // near the view's left edge, not cut off before it.
    EXPECT_GE(first, 10);
    // Right-aligned text that was much shorter than the view would start far to the right.
    // Starting within 10 pixels of the left edge shows that the shortened text still fills the
    // width.
    EXPECT_LE(first, 20);
    EXPECT_LE(last, 89);
}

// The red ranges of the three styles do not overlap, so a single pixel of the edge tells them
// apart.
struct BorderCase {
    const char* name;
    border_style border;
    int minRed; // of the box's left edge, halfway down
    int maxRed;
};

class BoxBorders : public ::testing::TestWithParam<BorderCase> {};

TEST_P(BoxBorders, DrawsTheStyle) {
    const BorderCase& row = GetParam();
    ControlHarness h;
    auto* box = new BBox(BRect(10, 10, 109, 79), "box", B_FOLLOW_NONE, B_WILL_DRAW, row.border);
    h.Add(box);
    // Column 10 is the box's leftmost, and row 45 is about midway between its top at 10 and its
    // bottom at 79, clear of the corners.
    const rgb_color edge = h.Pixel(10, 45);
    EXPECT_GE(edge.red, row.minRed);
    EXPECT_LE(edge.red, row.maxRed);
    h.Locked([&] { EXPECT_EQ(box->Border(), row.border); });
}

INSTANTIATE_TEST_SUITE_P(Rows, BoxBorders,
                         ::testing::Values(BorderCase{"Plain", B_PLAIN_BORDER, 250, 255},
                                           BorderCase{"Fancy", B_FANCY_BORDER, 0, 190},
                                           BorderCase{"None", B_NO_BORDER, 210, 220}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Box, TextLabelOrLabelView) {
    ControlHarness h;
    auto* box = new BBox(BRect(10, 10, 149, 99), "box");
    h.Add(box);
    h.Locked([&] {
        EXPECT_EQ(box->Label(), nullptr);
        box->SetLabel("Options");
        EXPECT_STREQ(box->Label(), "Options");
        auto* labelView = new BStringView(BRect(0, 0, 59, 15), "label", "Custom");
        // The box takes the view over as its child, so the test must not delete it. The text label
        // set before is gone: Label() is null while a view serves as the label.
        EXPECT_EQ(box->SetLabel(labelView), B_OK);
        EXPECT_EQ(box->Label(), nullptr);
        EXPECT_EQ(box->LabelView(), labelView);
        EXPECT_EQ(box->CountChildren(), 1);
        EXPECT_EQ(labelView->Frame().LeftTop(), BPoint(10, 0));
        // Back to text: the label view is removed and deleted.
        box->SetLabel("Text");
        // labelView points to a deleted object from here on and must not be used again.
        EXPECT_EQ(box->LabelView(), nullptr);
        EXPECT_EQ(box->CountChildren(), 0);
        // The cast picks the overload that takes text; a bare NULL could also mean a view. A null
        // text removes the label.
        box->SetLabel(static_cast<const char*>(NULL));
        EXPECT_EQ(box->Label(), nullptr);
    });
}

TEST(Box, TheTopLineRunsThroughTheLabel) {
    ControlHarness h;
    auto* box = new BBox(BRect(10, 10, 149, 99), "box");
    h.Add(box);
    // Without a label the top line is the box's top row; with one it moves
    // down to the middle of the label.
    EXPECT_LT(h.Pixel(100, 10).red, 190);
    h.Locked([&] { box->SetLabel("Options"); });
    h.Sync();
    // The pixel was darker than 190 while the line ran through this row. Reading above 200 now
    // shows that the line has left the row and the lighter background is back.
    EXPECT_GT(h.Pixel(100, 10).red, 200);
}

// The deltas are applied in order to a bar that starts at zero, and only the value after the last
// one is compared.
struct StatusCase {
    const char* name;
    float max;
    std::vector<float> deltas;
    float current;
};

class StatusBarUpdates : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusBarUpdates, KeepsTheValueWithinTheMaximum) {
    const StatusCase& row = GetParam();
    BStatusBar bar(BRect(0, 0, 199, 49), "bar", "Copying", "files");
    bar.SetMaxValue(row.max);
    for (float delta : row.deltas)
        bar.Update(delta);
    EXPECT_FLOAT_EQ(bar.CurrentValue(), row.current);
}

// The sums are held between zero and the maximum: 60 + 60 = 120 becomes 100, and 10 - 30 = -20
// becomes 0. With a maximum of zero there is no room at all, so adding 10 leaves 0.
INSTANTIATE_TEST_SUITE_P(Rows, StatusBarUpdates,
                         ::testing::Values(StatusCase{"Adds", 100, {10, 20}, 30},
                                           StatusCase{"StopsAtTheMaximum", 100, {60, 60}, 100},
                                           StatusCase{"NeverBelowZero", 50, {10, -30}, 0},
                                           StatusCase{"ZeroMaximumStaysEmpty", 0, {10}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StatusBar, TextsLabelsAndReset) {
    BStatusBar bar(BRect(0, 0, 199, 49), "bar", "Copying", "files");
    EXPECT_STREQ(bar.Label(), "Copying");
    EXPECT_STREQ(bar.TrailingLabel(), "files");
    bar.SetMaxValue(10);
    // Update() adds to the value, it does not set it: 4 here and 1 in the next call make 5.
    bar.Update(4, "a.txt", "4 of 10");
    EXPECT_STREQ(bar.Text(), "a.txt");
    EXPECT_STREQ(bar.TrailingText(), "4 of 10");
    bar.Update(1); // NULL texts keep the old ones
    EXPECT_STREQ(bar.Text(), "a.txt");
    EXPECT_FLOAT_EQ(bar.CurrentValue(), 5);
    // Lowering the maximum below the current value pulls the value down with it, from 5 to 3.
    bar.SetMaxValue(3);
    EXPECT_FLOAT_EQ(bar.CurrentValue(), 3);
    // A reset also undoes the maximum of 3, back to the default of 100, and clears the text.
    // Unlike in Update(), NULL does not keep the old trailing label but empties it.
    bar.Reset("Moving", NULL);
    EXPECT_FLOAT_EQ(bar.CurrentValue(), 0);
    EXPECT_FLOAT_EQ(bar.MaxValue(), 100);
    EXPECT_STREQ(bar.Text(), "");
    EXPECT_STREQ(bar.Label(), "Moving");
    EXPECT_STREQ(bar.TrailingLabel(), "");
    const rgb_color red = make_color(200, 0, 0);
    bar.SetBarColor(red);
    EXPECT_EQ(bar.BarColor(), red);
}

TEST(StatusBar, MessagesFromAnotherThreadUpdateTheBar) {
    ControlHarness h;
    auto* bar = new BStatusBar(BRect(10, 10, 209, 59), "bar");
    h.Add(bar);
    h.Locked([&] { bar->SetBarColor(make_color(0, 0, 200)); });
    BMessage update(B_UPDATE_STATUS_BAR);
    // The maximum is still the default of 100, so a delta of 50 fills half of the bar.
    update.AddFloat("delta", 50);
    update.AddString("text", "half");
    // The bar must already be in the window, as a messenger reaches a view through the window's
    // message loop. The send only queues the message; the Sync() after it waits until the bar has
    // handled it.
    ASSERT_EQ(BMessenger(bar).SendMessage(&update), B_OK);
    h.Sync();
    h.Locked([&] {
        EXPECT_FLOAT_EQ(bar->CurrentValue(), 50);
        EXPECT_STREQ(bar->Text(), "half");
    });
    // The bar row: filled in the bar colour up to the middle, empty after.
    float barRow = 0;
    h.Locked([&] {
        font_height metrics;
        bar->GetFontHeight(&metrics);
        // The bar sits below the text, so its row depends on the font and is worked out at run
        // time. The leading 10 is the view's top in the window. With an ascent of 9.2 and a
        // descent of 2.5, the text height rounds up to 12 and the row is 33.
        barRow = 10 + std::ceil(metrics.ascent + metrics.descent) + 3 + 8;
    });
    // The view covers columns 10 to 209, so half full ends near column 110. Columns 60 and 160 lie
    // about 50 pixels to either side, far enough that the exact edge of the filling does not
    // matter.
    EXPECT_TRUE(view_test::SameColor(h.Pixel(60, barRow), make_color(0, 0, 200)));
    EXPECT_FALSE(view_test::SameColor(h.Pixel(160, barRow), make_color(0, 0, 200)));

    BMessage reset(B_RESET_STATUS_BAR);
    reset.AddString("label", "Done");
    // The reset takes the same path through the window's queue, so it too needs a Sync() before
    // its effect is read.
    ASSERT_EQ(BMessenger(bar).SendMessage(&reset), B_OK);
    h.Sync();
    h.Locked([&] {
        EXPECT_FLOAT_EQ(bar->CurrentValue(), 0);
        EXPECT_STREQ(bar->Label(), "Done");
    });
}

} // namespace

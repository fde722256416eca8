// KLabelView's layout (alignment, margins, long labels, following resizes)
// and KTextControl's divider, preferred size and hidden typing.
#include "ControlWindowFixture.h"

#include "KTextControl.h"
#include "LabelView.h"

#include <Font.h>
#include <TextView.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

using namespace control_window;

namespace {

const char* const kShort = "Hi";
// Has to be wider than the 99 pixel view in the rows that use it, so that right and centre
// alignment would start it left of the view.
const char* const kLong = "A label that is much wider than the narrow view it sits in";

// One row of the layout table. An empty align means SetAlignment is not called at all, which tests
// the view's initial state and not an explicit left alignment.
struct LabelCase {
    const char* name;
    const char* label;
    float viewWidth; // the view's bounds run from 0 to viewWidth
    std::optional<alignment> align;
    float left, right; // margins, when set
    bool setMargins;
    // Expected text x: "left" (the left margin), "right" or "center".
    const char* expect;
};

// Found by gtest through the argument's namespace, so a failing row is printed by its name and not
// as raw bytes.
void PrintTo(const LabelCase& row, std::ostream* os) {
    *os << row.name;
}

class LabelLayout : public ::testing::TestWithParam<LabelCase> {};

// Works out the expected position separately from the view, using the view's own font for the text
// width. With margins 12 and 7 in a view of width 199, a right aligned text of width 10 belongs at
// 199 - 10 - 7 = 182.
TEST_P(LabelLayout, PlacesTheText) {
    const LabelCase& row = GetParam();
    KLabelView view(BRect(0, 0, row.viewWidth, 19), "label", row.label);
    if (row.setMargins)
        view.SetMarging(row.left, row.right);
    if (row.align)
        view.SetAlignment(*row.align);
    const float w = view.StringWidth(row.label);
    // Without SetMarging the view keeps 5 on the left and 0 on the right.
    const float left = row.setMargins ? row.left : 5;
    const float right = row.setMargins ? row.right : 0;
    float expected = left;
    if (std::string(row.expect) == "right")
        expected = row.viewWidth - w - right;
    else if (std::string(row.expect) == "center")
        expected = (row.viewWidth - w) / 2;
    EXPECT_FLOAT_EQ(view.TextX(), expected);
    // The rule behind the long rows: a label that does not fit starts at the left margin, so its
    // beginning stays readable and its end is cut off.
    EXPECT_GE(view.TextX(), left);
    font_height fh;
    view.GetFontHeight(&fh);
    // Centres ascent plus descent in the height of 19, without the leading. With ascent 10 and
    // descent 3 the baseline is 10 + (19 - 13) / 2 = 13.
    EXPECT_FLOAT_EQ(view.Baseline(), fh.ascent + (19 - (fh.ascent + fh.descent)) / 2);
}

// The long rows ask for right or centre but expect the left margin, which is 9 in the row with
// margins. The empty label has width 0, so right alignment puts it at 99. The row names become
// test names and may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelLayout,
    ::testing::Values(
        LabelCase{"never_aligned", kShort, 199, std::nullopt, 0, 0, false, "left"},
        LabelCase{"left", kShort, 199, B_ALIGN_LEFT, 0, 0, false, "left"},
        LabelCase{"right", kShort, 199, B_ALIGN_RIGHT, 0, 0, false, "right"},
        LabelCase{"center", kShort, 199, B_ALIGN_CENTER, 0, 0, false, "center"},
        LabelCase{"right_with_margins", kShort, 199, B_ALIGN_RIGHT, 12, 7, true, "right"},
        LabelCase{"left_with_margins", kShort, 199, B_ALIGN_LEFT, 12, 7, true, "left"},
        LabelCase{"long_right", kLong, 99, B_ALIGN_RIGHT, 0, 0, false, "left"},
        LabelCase{"long_center", kLong, 99, B_ALIGN_CENTER, 0, 0, false, "left"},
        LabelCase{"long_right_with_margins", kLong, 99, B_ALIGN_RIGHT, 9, 3, true, "left"},
        LabelCase{"empty_right", "", 99, B_ALIGN_RIGHT, 0, 0, false, "right"}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(LabelViews, NullLabelIsEmpty) {
    // NULL must be taken as an empty string both here and in SetLabel, so Label() can go straight
    // into string functions.
    KLabelView view(BRect(0, 0, 99, 19), "label", NULL);
    EXPECT_STREQ(view.Label(), "");
    view.SetLabel("x");
    view.SetLabel(NULL);
    EXPECT_STREQ(view.Label(), "");
}

TEST(LabelViews, PreferredSizeIsTheLabelWithMarginsAndOneAndAHalfLines) {
    KLabelView view(BRect(0, 0, 99, 19), "label", kShort);
    view.SetMarging(4, 6);
    float w, h;
    view.GetPreferredSize(&w, &h);
    font_height fh;
    view.GetFontHeight(&fh);
    // The 10 is the two margins, 4 + 6, set above.
    EXPECT_FLOAT_EQ(w, view.StringWidth(kShort) + 10);
    // The line height counts the leading here, unlike the baseline, which is placed by ascent and
    // descent alone.
    EXPECT_FLOAT_EQ(h, (fh.ascent + fh.descent + fh.leading) * 1.5f);
}

// A right aligned text must move when the view's width changes, and the view hears of that through
// B_FRAME_EVENTS. Setting the same alignment a second time must not switch the flag off again.
TEST(LabelViews, RightAlignedTwiceKeepsFollowingResizes) {
    ShownWindow w(BRect(100, 100, 399, 199));
    auto* view = new KLabelView(BRect(0, 0, 299, 19), "label", kShort, B_FOLLOW_LEFT_RIGHT);
    view->SetAlignment(B_ALIGN_RIGHT);
    view->SetAlignment(B_ALIGN_RIGHT);
    w.Add(view);
    float width = 0;
    w.Locked([&] {
        EXPECT_NE(view->Flags() & B_FRAME_EVENTS, 0u);
        width = view->StringWidth(kShort);
        EXPECT_FLOAT_EQ(view->TextX(), 299 - width);
        // The label follows both sides of the window, so its right edge goes from 299 to 199 and
        // the text has to move left by the same 100.
        w->ResizeBy(-100, 0);
    });
    // The resize is reported to the view by a message, so the position is read after that has been
    // handled.
    w.Sync();
    w.Locked([&] {
        EXPECT_FLOAT_EQ(view->Bounds().right, 199);
        EXPECT_FLOAT_EQ(view->TextX(), 199 - width);
    });
}

TEST(LabelViews, DrawsFiveFromTheLeftByDefault) {
    ShownWindow w;
    auto* view = new KLabelView(BRect(0, 0, 199, 19), "label", "WWW");
    w.Add(view);
    // Taken far to the right of the three letters, where there is just the view's background.
    const rgb_color background = w.PixelAt(BPoint(150, 10));
    // Tells whether some pixel of the column differs from the background, over all 20 rows of the
    // view.
    auto inkInColumn = [&](float x) {
        for (float y = 0; y < 20; y++)
            if (!SameColor(w.PixelAt(BPoint(x, y)), background))
                return true;
        return false;
    };
    // Columns 0 to 4 are the default left margin and must stay clear.
    for (float x = 0; x < 5; x++)
        EXPECT_FALSE(inkInColumn(x)) << "column " << x;
    bool ink = false;
    // The first stroke need not touch column 5 exactly, as a glyph has its own side bearing, so
    // ink in columns 5 to 11 is enough.
    for (float x = 5; x < 12 && !ink; x++)
        ink = inkInColumn(x);
    EXPECT_TRUE(ink);
}

TEST(LabelViews, TakesItsParentsViewColour) {
    ShownWindow w;
    auto* parent = new BView(BRect(0, 0, 199, 99), "parent", B_FOLLOW_NONE, B_WILL_DRAW);
    // Set before the label is added, so the colour is there for the label to take over. The low
    // colour has to match too, because text edges are blended against it.
    parent->SetViewColor(make_color(10, 120, 30));
    auto* view = new KLabelView(BRect(0, 0, 99, 19), "label", kShort);
    parent->AddChild(view);
    w.Add(parent);
    w.Locked([&] {
        EXPECT_TRUE(SameColor(view->ViewColor(), make_color(10, 120, 30)));
        EXPECT_TRUE(SameColor(view->LowColor(), make_color(10, 120, 30)));
    });
    // The point lies to the right of the short label, so it shows the view's background and no
    // text.
    EXPECT_TRUE(SameColor(w.PixelAt(BPoint(90, 10)), make_color(10, 120, 30)));
}

// One row of the divider table. The label's width depends on the font, so moves states what the
// row is meant to show and the test checks that it really holds.
struct DividerCase {
    const char* name;
    const char* label;
    float divider;
    bool moves; // the divider moves to the label's width + 10
};

void PrintTo(const DividerCase& row, std::ostream* os) {
    *os << row.name;
}

class TextControlDivider : public ::testing::TestWithParam<DividerCase> {};

TEST_P(TextControlDivider, ResizeToPreferredMakesRoomForTheLabel) {
    const DividerCase& row = GetParam();
    ShownWindow w;
    auto* control =
        new KTextControl(BRect(10, 10, 209, 39), "name", row.label, "text", row.divider, NULL);
    w.Add(control);
    w.Locked([&] {
        EXPECT_FLOAT_EQ(control->Divider(), row.divider);
        const float labelWidth = control->StringWidth(row.label);
        float pw, ph;
        // Read before the resize, because moving the divider can change the preferred size.
        control->GetPreferredSize(&pw, &ph);
        control->ResizeToPreferred();
        // The divider just grows: it moves when the label's width plus 10 exceeds it, and a wider
        // divider, such as 120 for "Id:", is kept.
        EXPECT_FLOAT_EQ(control->Divider(), row.moves ? labelWidth + 10 : row.divider);
        // Catches a font in which the row no longer tests what its name says.
        EXPECT_EQ(row.moves, labelWidth + 10 > row.divider);
        // The size is the one preferred before the divider moved.
        EXPECT_FLOAT_EQ(control->Bounds().Width(), pw);
        EXPECT_FLOAT_EQ(control->Bounds().Height(), ph);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextControlDivider,
    ::testing::Values(DividerCase{"long_label_moves_divider", "Password again:", 50, true},
                      DividerCase{"short_label_keeps_divider", "Id:", 120, false},
                      DividerCase{"no_label_keeps_divider", "", 30, false}),
    [](const ::testing::TestParamInfo<DividerCase>& info) { return std::string(info.param.name); });

TEST(TextControls, EightyPixelLabelWithDividerFiftyGetsNinety) {
    ShownWindow w;
    auto* control = new KTextControl(BRect(10, 10, 209, 39), "name", "M", "", 50, NULL);
    w.Add(control);
    w.Locked([&] {
        // Grow a label until it is 80 pixels wide in the control's font, or
        // scale the font to make it so.
        std::string label = "MMMMMMMMMMMMMMMMMMMM";
        BFont font;
        control->GetFont(&font);
        const float natural = font.StringWidth(label.c_str());
        // Width grows with the size, so a label that measures 240 needs a third of the current
        // size to measure 80.
        font.SetSize(font.Size() * 80 / natural);
        control->SetFont(&font);
        control->SetLabel(label.c_str());
        // Measured again in the control, since glyph widths may not scale exactly. The exact check
        // below uses this width, and the ones near 80 and 90 allow 1.5 pixels.
        const float width = control->StringWidth(label.c_str());
        ASSERT_NEAR(width, 80, 1.5);
        control->ResizeToPreferred();
        EXPECT_FLOAT_EQ(control->Divider(), width + 10);
        EXPECT_NEAR(control->Divider(), 90, 1.5);
    });
}

TEST(TextControls, HiddenTypingKeepsTheTypedText) {
    ShownWindow w;
    // The control's own flags leave out B_NAVIGABLE, yet the text view inside must still have it,
    // or the field could not be reached by keyboard.
    auto* control = new KTextControl(BRect(10, 10, 209, 39), "password", "Password:", "", 80, NULL,
                                     B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    // Called before the control is attached, so the setting has to survive the attaching.
    control->HideTyping(true);
    w.Add(control);
    BRect field;
    w.Locked([&] {
        EXPECT_TRUE(control->TextView()->IsTypingHidden());
        EXPECT_NE(control->TextView()->Flags() & B_NAVIGABLE, 0u);
        field = control->TextView()->Frame();
    });
    // The text view's frame is in the control's coordinates, so the control is the view to convert
    // from. The click gives the field the focus that the typed keys need.
    w.Click(w.OnScreen(control, BPoint(field.left + 10, field.top + 5)));
    BPrivate::headless::TypeText("s3cret");
    w.Sync();
    w.Locked([&] {
        // Hiding changes what is shown and not what is stored, so Text() gives the real
        // characters.
        EXPECT_STREQ(control->Text(), "s3cret");
        control->HideTyping(false);
        EXPECT_FALSE(control->TextView()->IsTypingHidden());
    });
}

} // namespace

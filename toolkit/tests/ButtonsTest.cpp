// KButton and KBitmapButton driven by real pointer input: the messages a
// click cycle sends, the values on the way, and the picture shown after.
#include "ControlWindowFixture.h"

#include "BitmapButton.h"
#include "KButton.h"
#include "PackView.h"
#include "ResourceIcon.h"

#include <Bitmap.h>
#include <Message.h>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace control_window;

namespace {

// Presses, moves and releases the pointer over buttons in a shown window, then compares the
// messages sent, the values and the pixels with what is expected. Each test adds its button to a
// ShownWindow, turns button coordinates into screen ones with OnScreen(), and reads the button
// inside Locked(), because the window's thread changes it. Tables of rows cover click cycles,
// picture choice and failed resource loads. Tests that need only the button's state use one
// without a window.
constexpr uint32 kClicked = 'clik';
// A BRect includes both edges: this is 40 x 30 pixels, though Width() is 39 and Height() is 29,
// the figures that centring works with.
const BRect kButtonFrame(20, 20, 59, 49);
const BPoint kInside(20, 15);   // in the button's coordinates
const BPoint kOutside(150, 15); // beside it, still in the window

enum class Where { kInside, kOutside };

// One click cycle. The two lists taken during moves run parallel to moves, with one entry for
// each, so a row without moves leaves them empty.
struct ClickCase {
    const char* name;
    bool toggle;
    int32 startValue;
    Where press;
    std::vector<Where> moves; // after the press, before the release
    std::vector<int32> valuesDuringMoves;
    std::vector<bool> pressedDuringMoves;
    std::vector<int32> sent; // "be:value" of each message
    int32 endValue;
};

void PrintTo(const ClickCase& row, std::ostream* os) {
    *os << row.name;
}

class ButtonClicks : public ::testing::TestWithParam<ClickCase> {};

// Samples value and pressed state after each move, while the button is still held, because the
// release changes both.
TEST_P(ButtonClicks, SendValueAndEndState) {
    const ClickCase& row = GetParam();
    ShownWindow w;
    // The fifth argument is the mode: 1 for a toggle, 0 for a push button.
    auto* button = new KButton(kButtonFrame, "b", NULL, new BMessage(kClicked), row.toggle ? 1 : 0,
                               B_FOLLOW_NONE, 0);
    // Set before the button joins the window, so no lock is needed yet.
    button->SetValue(row.startValue);
    w.Add(button);
    auto at = [&](Where where) {
        return w.OnScreen(button, where == Where::kInside ? kInside : kOutside);
    };

    w.Press(at(row.press));
    std::vector<int32> values;
    std::vector<bool> pressed;
    for (Where move : row.moves) {
        w.MoveTo(at(move));
        w.Locked([&] {
            values.push_back(button->Value());
            pressed.push_back(button->IsPressed());
        });
    }
    w.Release();

    EXPECT_EQ(values, row.valuesDuringMoves);
    EXPECT_EQ(pressed, row.pressedDuringMoves);
    std::vector<int32> sent;
    // Other messages may reach the window too; only those with the button's own code count.
    for (const Sent& message : w.Messages())
        if (message.what == kClicked)
            sent.push_back(message.value);
    EXPECT_EQ(sent, row.sent);
    w.Locked([&] {
        EXPECT_EQ(button->Value(), row.endValue);
        // Whatever the path, no button may stay pressed after the release.
        EXPECT_FALSE(button->IsPressed());
    });
}

const Where in = Where::kInside;
const Where out = Where::kOutside;

// A push button's value follows the pointer while held: 0 outside, 1 back inside, then 1 is sent
// and it falls back to 0. A toggle keeps its value while held and only its look changes; on
// release inside it sends the old value and then flips, so starting from 0 it sends 0 and ends at
// 1. A release outside sends nothing and leaves the value, and a press begun outside never takes
// hold.
INSTANTIATE_TEST_SUITE_P(
    Cycles, ButtonClicks,
    ::testing::Values(
        ClickCase{"push_click", false, 0, in, {}, {}, {}, {1}, 0},
        ClickCase{"push_off_and_back", false, 0, in, {out, in}, {0, 1}, {false, true}, {1}, 0},
        ClickCase{"push_released_outside", false, 0, in, {out}, {0}, {false}, {}, 0},
        ClickCase{"toggle_from_0", true, 0, in, {}, {}, {}, {0}, 1},
        ClickCase{"toggle_from_1", true, 1, in, {}, {}, {}, {1}, 0},
        ClickCase{"toggle_off_and_back", true, 0, in, {out, in}, {0, 0}, {false, true}, {0}, 1},
        ClickCase{"toggle_released_outside", true, 0, in, {out}, {0}, {false}, {}, 0},
        ClickCase{"press_outside_release_on_it", true, 0, out, {in}, {0}, {false}, {}, 0}),
    [](const ::testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

TEST(Buttons, DisabledButtonIgnoresClicks) {
    ShownWindow w;
    auto* button =
        new KButton(kButtonFrame, "b", NULL, new BMessage(kClicked), 1, B_FOLLOW_NONE, 0);
    button->SetEnabled(false);
    w.Add(button);
    w.Click(w.OnScreen(button, kInside));
    EXPECT_TRUE(w.Messages().empty());
    // The button is a toggle, so a click that got through would have left 1 here.
    w.Locked([&] { EXPECT_EQ(button->Value(), 0); });
}

TEST(Buttons, SelectChangesTheLookOnly) {
    ShownWindow w;
    auto* button =
        new KButton(kButtonFrame, "b", NULL, new BMessage(kClicked), 0, B_FOLLOW_NONE, 0);
    w.Add(button);
    rgb_color raised, sunken;
    // The point (40, 35) is the middle of the button in window coordinates: its left-top (20, 20)
    // plus kInside.
    raised = w.PixelAt(BPoint(40, 35));
    w.Locked([&] { button->Select(true); });
    sunken = w.PixelAt(BPoint(40, 35));
    w.Locked([&] {
        EXPECT_TRUE(button->IsPressed());
        // Select() alters the pressed look, not the value, and so sends no message either.
        EXPECT_EQ(button->Value(), 0);
    });
    EXPECT_FALSE(SameColor(raised, sunken));
    EXPECT_TRUE(w.Messages().empty());
}

// Packing with K_FILL_NONE must not stretch the buttons. The first covers 0 to 24, so the second
// starts at 25 and ends at 25 + 24 = 49.
TEST(Buttons, PackedButtonKeepsItsOwnSize) {
    ShownWindow w;
    auto* pack = new KPackView(BRect(0, 0, 299, 99), "pack", B_FOLLOW_ALL, 0, B_NO_BORDER);
    auto* first =
        new KBitmapButton(BRect(0, 0, 24, 24), "pause", NULL, NULL, NULL, new BMessage(kClicked), 1,
                          B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    auto* second =
        new KBitmapButton(BRect(0, 0, 24, 24), "stop", NULL, NULL, NULL, new BMessage(kClicked), 0,
                          B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW);
    pack->PackChild(first, K_PACK_LEFT, K_PACK_TOP, K_FILL_NONE);
    pack->PackChild(second, K_PACK_LEFT, K_PACK_TOP, K_FILL_NONE);
    w.Add(pack);
    w.Locked([&] {
        EXPECT_EQ(first->Frame(), BRect(0, 0, 24, 24));
        EXPECT_EQ(second->Frame(), BRect(25, 0, 49, 24));
    });
}

// Which picture a bitmap button shows, by the bitmaps it has and its value.
struct PictureCase {
    const char* name;
    bool hasOn;
    bool hasOff;
    int32 value;
    const char* shown; // "on", "off" or "none"
};

void PrintTo(const PictureCase& row, std::ostream* os) {
    *os << row.name;
}

class BitmapButtonPictures : public ::testing::TestWithParam<PictureCase> {};

// Compares bitmap pointers, so the button must show the very object it was given. The button takes
// over both bitmaps, which is why the test doesn't delete them.
TEST_P(BitmapButtonPictures, ChoosesByValue) {
    const PictureCase& row = GetParam();
    BBitmap* on = row.hasOn ? new BBitmap(BRect(0, 0, 7, 7), B_RGB32) : NULL;
    BBitmap* off = row.hasOff ? new BBitmap(BRect(0, 0, 7, 7), B_RGB32) : NULL;
    KBitmapButton button(kButtonFrame, "b", NULL, on, off, NULL, 1, B_FOLLOW_NONE, 0);
    button.SetValue(row.value);
    // The word in the row is turned into a pointer only here, since the bitmaps don't exist until
    // the test runs; "none" becomes NULL.
    const BBitmap* expected = std::string(row.shown) == "on"    ? on
                              : std::string(row.shown) == "off" ? off
                                                                : NULL;
    EXPECT_EQ(button.ShownBitmap(), expected);
}

// At 1 the "on" picture is preferred and "off" stands in when it is missing. At 0 only "off" will
// do, so a button with just an "on" picture shows nothing.
INSTANTIATE_TEST_SUITE_P(Rules, BitmapButtonPictures,
                         ::testing::Values(PictureCase{"both_at_0", true, true, 0, "off"},
                                           PictureCase{"both_at_1", true, true, 1, "on"},
                                           PictureCase{"off_only_at_1", false, true, 1, "off"},
                                           PictureCase{"on_only_at_0", true, false, 0, "none"},
                                           PictureCase{"on_only_at_1", true, false, 1, "on"},
                                           PictureCase{"neither", false, false, 1, "none"}),
                         [](const ::testing::TestParamInfo<PictureCase>& info) {
                             return std::string(info.param.name);
                         });

// The first bitmap is the "on" picture, red, and the second the "off" picture, blue. One click
// must send the old value 0 and then turn the button from blue to red.
TEST(BitmapButtons, ToggleClickedAtZeroSendsZeroThenShowsOnPicture) {
    const rgb_color red = make_color(220, 0, 0);
    const rgb_color blue = make_color(0, 0, 220);
    ShownWindow w;
    auto* button = new KBitmapButton(kButtonFrame, "b", NULL, SolidBitmap(BRect(0, 0, 9, 9), red),
                                     SolidBitmap(BRect(0, 0, 9, 9), blue), new BMessage(kClicked),
                                     1, B_FOLLOW_NONE, 0);
    w.Add(button);
    // The picture is centred on whole pixels: (39 - 9) / 2 = 15 from the
    // left, (29 - 9) / 2 = 10 from the top.
    const BPoint picture(20 + 15 + 4, 20 + 10 + 4);
    EXPECT_TRUE(SameColor(w.PixelAt(picture), blue));
    w.Click(w.OnScreen(button, kInside));
    const auto sent = w.Messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value, 0);
    w.Locked([&] { EXPECT_EQ(button->Value(), 1); });
    EXPECT_TRUE(SameColor(w.PixelAt(picture), red));
    // Pressed, the picture sits one pixel further right and down.
    EXPECT_TRUE(SameColor(w.PixelAt(BPoint(35, 30)), red));
    // At rest the picture covers 35 to 44 across and 30 to 39 down; pressed, 36 to 45 and 31 to
    // 40. Each of these two corner pixels is therefore red in one state only, which proves the
    // shift by a single pixel.
    EXPECT_FALSE(SameColor(w.PixelAt(BPoint(45, 40)), red));
    w.Locked([&] { button->Select(true); });
    EXPECT_FALSE(SameColor(w.PixelAt(BPoint(35, 30)), red));
    EXPECT_TRUE(SameColor(w.PixelAt(BPoint(45, 40)), red));
}

TEST(BitmapButtons, SetBitmapTakesZeroOrOneOnly) {
    KBitmapButton button(kButtonFrame, "b", NULL, NULL, NULL, NULL, 1, B_FOLLOW_NONE, 0);
    auto* on = new BBitmap(BRect(0, 0, 3, 3), B_RGB32);
    auto* off = new BBitmap(BRect(0, 0, 3, 3), B_RGB32);
    EXPECT_EQ(button.SetBitmap(on, 1), B_OK);
    EXPECT_EQ(button.SetBitmap(off, 0), B_OK);
    // A refused bitmap stays the caller's, so this one is held by a smart pointer that frees it
    // after the failed call.
    std::unique_ptr<BBitmap> stray(new BBitmap(BRect(0, 0, 3, 3), B_RGB32));
    EXPECT_EQ(button.SetBitmap(stray.get(), 2), B_ERROR);
    EXPECT_EQ(button.OnBitmap(), on);
    EXPECT_EQ(button.OffBitmap(), off);
    // Replacing deletes the old one (ASan would catch a leak or a double free).
    EXPECT_EQ(button.SetBitmap(new BBitmap(BRect(0, 0, 3, 3), B_RGB32), 1), B_OK);
    // The replacement was allocated before the old bitmap was deleted, so it can't have been given
    // the same address. The old pointer is only compared here, not followed.
    EXPECT_NE(button.OnBitmap(), on);
}

struct ResourceCase {
    const char* name;
    uint32 type;
    const char* resource;
    int32 which;
};

void PrintTo(const ResourceCase& row, std::ostream* os) {
    *os << row.name;
}

class BitmapButtonResources : public ::testing::TestWithParam<ResourceCase> {};

// A failed load must be reported without touching either picture: the "off" bitmap stays the same
// object and the "on" one stays empty.
TEST_P(BitmapButtonResources, FailureLeavesTheButtonUnchanged) {
    const ResourceCase& row = GetParam();
    auto* old = new BBitmap(BRect(0, 0, 3, 3), B_RGB32);
    KBitmapButton button(kButtonFrame, "b", NULL, NULL, old, NULL, 1, B_FOLLOW_NONE, 0);
    EXPECT_EQ(button.SetBitmapFromResource(row.type, row.resource, row.which, NULL), B_ERROR);
    EXPECT_EQ(button.OffBitmap(), old);
    EXPECT_EQ(button.OnBitmap(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BitmapButtonResources,
    ::testing::Values(ResourceCase{"missing_mini_icon", 'MICN', "ICON:M:NO_SUCH_NAME", 0},
                      ResourceCase{"missing_large_icon", 'ICON', "ICON:L:NO_SUCH_NAME", 0},
                      ResourceCase{"null_name", 'MICN', NULL, 0},
                      // Present, but not a picture type.
                      ResourceCase{"other_type", 'TEXT', "corvane_test_note", 0},
                      ResourceCase{"bad_which", 'MICN', "ICON:M:NO_SUCH_NAME", 3}),
    [](const ::testing::TestParamInfo<ResourceCase>& info) {
        return std::string(info.param.name);
    });

TEST(IconData, BecomesAColourMappedPictureOfItsSize) {
    // Seven bytes more than a large icon's 1024, to show that the surplus is ignored. The values
    // repeat after 255, as a uint8 holds no more.
    std::vector<uint8> data(32 * 32 + 7);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = static_cast<uint8>(i);
    auto mini = toolkit_private::bitmap_from_icon_data('MICN', data.data(), 16 * 16);
    ASSERT_NE(mini, nullptr);
    EXPECT_EQ(mini->Bounds(), BRect(0, 0, 15, 15));
    EXPECT_EQ(mini->ColorSpace(), B_CMAP8);
    const auto* bits = static_cast<const uint8*>(mini->Bits());
    // Source byte 16 + 1 = 17 has the value 17. BytesPerRow() is used for the bitmap because its
    // rows may be padded beyond 16 bytes.
    EXPECT_EQ(bits[mini->BytesPerRow() + 1], 17); // row 1, column 1
    auto large = toolkit_private::bitmap_from_icon_data('ICON', data.data(), data.size());
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->Bounds(), BRect(0, 0, 31, 31));
    // Shorter than the picture, or not a picture type: nothing.
    EXPECT_EQ(toolkit_private::bitmap_from_icon_data('MICN', data.data(), 255), nullptr);
    // These 256 bytes would be enough for a mini icon but not for the 1024 of a large one, so the
    // size is judged by type.
    EXPECT_EQ(toolkit_private::bitmap_from_icon_data('ICON', data.data(), 16 * 16), nullptr);
    // There is plenty of data here, so the type alone causes the refusal.
    EXPECT_EQ(toolkit_private::bitmap_from_icon_data('PNG ', data.data(), data.size()), nullptr);
    EXPECT_EQ(toolkit_private::bitmap_from_icon_data('MICN', NULL, 256), nullptr);
}

} // namespace

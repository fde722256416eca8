// BSlider: values from points, dragging with modification messages, the
// arrow keys, and the limits.
#include "ControlsFixture.h"

#include <Message.h>
#include <Slider.h>

#include <gtest/gtest.h>

using namespace control_test;

namespace {

// Both codes start with a lower-case letter, which RecordingWindow needs in order to record them;
// any other code would go to the base class and never show up in the results.
constexpr uint32 kChanged = 'slid';
constexpr uint32 kModified = 'smod';

// A slider at (10, 10)-(209, 59) of 0 to 100 without a label: its bar runs
// from x 7 to 192 of the view, so every 37 pixels are 20 units.
BSlider* MakeSlider(thumb_style style = B_TRIANGLE_THUMB) {
    // The slider is handed out unattached: a test that adds it to a window leaves its deletion to
    // that window, otherwise the caller has to delete it.
    auto* slider =
        new BSlider(BRect(10, 10, 209, 59), "slider", NULL, new BMessage(kChanged), 0, 100, style);
    slider->SetModificationMessage(new BMessage(kModified));
    return slider;
}

struct PointCase {
    const char* name;
    float x;
    int32 value;
};

class SliderPoints : public ::testing::TestWithParam<PointCase> {};

TEST_P(SliderPoints, ValueForPointFollowsTheBar) {
    // This slider never joins a window, so the unique_ptr has to delete it. The value is computed
    // from the frame and limits alone, without drawing.
    std::unique_ptr<BSlider> slider(MakeSlider());
    // The value is the share of the bar left of the point: for x 155 that is (155 - 7) / 185 =
    // 0.8, so 80. Points beyond either end give the limit on that side.
    EXPECT_EQ(slider->ValueForPoint(BPoint(GetParam().x, 7)), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SliderPoints,
    ::testing::Values(PointCase{"BarStart", 7, 0}, PointCase{"LeftOfTheBar", -40, 0},
                      PointCase{"OneFifth", 44, 20}, PointCase{"FourFifths", 155, 80},
                      PointCase{"BarEnd", 192, 100}, PointCase{"RightOfTheBar", 500, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Slider, DraggingSendsModificationsThenTheMessage) {
    ControlHarness h;
    BSlider* slider = MakeSlider();
    h.Add(slider);
    // On the bar (view y 7): the thumb jumps to the press.
    h.Press(BPoint(10 + 44, 17));
    // Points are in window coordinates, hence the 10 added for the slider's origin. View x 81 is
    // 74 pixels along the bar, which is 40 units.
    h.Drag(BPoint(10 + 81, 17));
    h.Drag(BPoint(10 + 81, 40)); // off the bar vertically: same value, nothing sent
    // The release is itself a move: view x 155 gives 80, so a last modification message goes out
    // before the final message, and both carry 80.
    h.Release(BPoint(10 + 155, 17));
    const auto sent = h.Messages();
    std::vector<uint32> codes;
    std::vector<int32> values;
    for (const Sent& message : sent) {
        codes.push_back(message.what);
        values.push_back(message.value);
    }
    EXPECT_EQ(codes, (std::vector<uint32>{kModified, kModified, kModified, kChanged}));
    EXPECT_EQ(values, (std::vector<int32>{20, 40, 80, 80}));
    // Stops the test here if nothing was recorded, as sent[0] would then read past the end of an
    // empty vector.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].notify, static_cast<int32>(B_CONTROL_MODIFIED));
    // The window's thread owns the slider once it is attached, so its value is read under the
    // window's lock.
    h.Locked([&] { EXPECT_EQ(slider->Value(), 80); });
}

TEST(Slider, GrabbingTheThumbKeepsItsOffset) {
    ControlHarness h;
    BSlider* slider = MakeSlider(B_BLOCK_THUMB);
    h.Add(slider);
    // Setting the value from code sends no message; the codes expected at the end come from the
    // mouse alone.
    h.Locked([&] { slider->SetValue(20); });
    // Grabbed 3 pixels right of its centre (view x 44) and moved by 37.
    h.Press(BPoint(10 + 47, 17));
    // The press is 3 pixels off the centre and that distance is kept: 84 - 3 = 81, which is 40
    // units. Without the offset, x 84 would give about 41.6. The press alone changes nothing, so a
    // single modification message is expected.
    h.Release(BPoint(10 + 84, 17));
    h.Locked([&] { EXPECT_EQ(slider->Value(), 40); });
    EXPECT_EQ(h.Codes(), (std::vector<uint32>{kModified, kChanged}));
}

TEST(Slider, AClickThatChangesNothingSendsNothing) {
    ControlHarness h;
    BSlider* slider = MakeSlider(B_BLOCK_THUMB);
    h.Add(slider);
    h.Locked([&] { slider->SetValue(20); });
    // View x 44 is the thumb's centre at value 20, so neither the press nor the release changes
    // the value, and even the final message is held back.
    h.Click(BPoint(10 + 44, 17));
    EXPECT_TRUE(h.Messages().empty());
}

// One key press: the value before it, the step, the key's bytes, and the value and message codes
// expected afterwards. An empty code list means that the key must leave the slider silent.
struct KeyCase {
    const char* name;
    int32 start;
    int32 increment;
    const char* key;
    int32 value;
    std::vector<uint32> sent;
};

class SliderKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(SliderKeys, ArrowsStepByTheIncrement) {
    const KeyCase& row = GetParam();
    ControlHarness h;
    BSlider* slider = MakeSlider();
    // Set before the slider joins the window, so no lock is needed yet.
    slider->SetValue(row.start);
    slider->SetKeyIncrementValue(row.increment);
    h.Add(slider);
    // Key presses go to the window's focus view, so without this the slider would not see them.
    h.Focus(slider);
    h.Key(row.key);
    h.Locked([&] { EXPECT_EQ(slider->Value(), row.value); });
    EXPECT_EQ(h.Codes(), row.sent);
}

// Key() takes a string of bytes, so each one-byte key code is followed by a terminating zero.
const char kRight[] = {static_cast<char>(B_RIGHT_ARROW), 0};
const char kLeft[] = {static_cast<char>(B_LEFT_ARROW), 0};
const char kUp[] = {static_cast<char>(B_UP_ARROW), 0};
const char kDown[] = {static_cast<char>(B_DOWN_ARROW), 0};
const char kHome[] = {static_cast<char>(B_HOME), 0};
const char kEnd[] = {static_cast<char>(B_END), 0};

// Right and up add the increment, left and down subtract it, and the result is held within the
// limits: 90 + 30 = 120 becomes 100. Home and End jump to a limit whatever the increment is. A key
// that changes the value sends both messages, as a press and its release are posted together; one
// that leaves it alone sends none.
INSTANTIATE_TEST_SUITE_P(
    Rows, SliderKeys,
    ::testing::Values(KeyCase{"RightByOne", 50, 1, kRight, 51, {kModified, kChanged}},
                      KeyCase{"LeftByTen", 50, 10, kLeft, 40, {kModified, kChanged}},
                      KeyCase{"UpClampsAtMax", 90, 30, kUp, 100, {kModified, kChanged}},
                      KeyCase{"DownAtMinSendsNothing", 0, 5, kDown, 0, {}},
                      KeyCase{"HomeGoesToMin", 70, 1, kHome, 0, {kModified, kChanged}},
                      KeyCase{"EndGoesToMax", 70, 1, kEnd, 100, {kModified, kChanged}},
                      KeyCase{"SpaceDoesNotToggle", 70, 1, " ", 70, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Slider, LimitsAndLabels) {
    BSlider slider(BRect(0, 0, 199, 49), "s", "Delay", NULL, 500000, 5000000, B_TRIANGLE_THUMB);
    // A new slider starts at its minimum, not at zero.
    EXPECT_EQ(slider.Value(), 500000);
    slider.SetValue(9000000);
    EXPECT_EQ(slider.Value(), 5000000);
    slider.SetLimits(10, 0); // swapped, and the value is clamped
    int32 minimum = -1;
    int32 maximum = -1;
    slider.GetLimits(&minimum, &maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, 10);
    EXPECT_EQ(slider.Value(), 10);
    // A position is a fraction of the range, so 0.5 of 0 to 10 is 5.
    slider.SetPosition(0.5f);
    EXPECT_EQ(slider.Value(), 5);
    EXPECT_FLOAT_EQ(slider.Position(), 0.5f);
    slider.SetLimitLabels("fast", "slow");
    EXPECT_STREQ(slider.MinLimitLabel(), "fast");
    EXPECT_STREQ(slider.MaxLimitLabel(), "slow");
    // Each call replaces both labels, and NULL takes one away: it then reads back as a null
    // pointer, not as an empty string.
    slider.SetLimitLabels(NULL, "slow");
    EXPECT_EQ(slider.MinLimitLabel(), nullptr);
    slider.SetHashMarks(B_HASH_MARKS_TOP);
    slider.SetHashMarkCount(10);
    EXPECT_EQ(slider.HashMarks(), B_HASH_MARKS_TOP);
    EXPECT_EQ(slider.HashMarkCount(), 10);
    EXPECT_EQ(slider.Style(), B_TRIANGLE_THUMB);
    // A one-value range puts every point at that value.
    slider.SetLimits(3, 3);
    EXPECT_EQ(slider.ValueForPoint(BPoint(150, 20)), 3);
    // The preferred size leaves room for the label, hash marks and limit labels.
    float width = 0;
    float height = 0;
    slider.GetPreferredSize(&width, &height);
    EXPECT_GT(height, 30);
}

TEST(Slider, HashMarksAreDrawnAboveTheBar) {
    ControlHarness h;
    BSlider* slider = MakeSlider();
    h.Add(slider);
    // A mark at the bar's start: view (7, 1)..(7, 3).
    const rgb_color before = h.Pixel(10 + 7, 10 + 2);
    h.Locked([&] {
        slider->SetHashMarks(B_HASH_MARKS_TOP);
        slider->SetHashMarkCount(5);
    });
    // Gives the window a round trip to redraw with the marks before the same pixel is read again.
    h.Sync();
    const rgb_color after = h.Pixel(10 + 7, 10 + 2);
    // Only the two readings are compared, so the test needs no exact colour: the mark just has to
    // be darker than what was there.
    EXPECT_GT(before.red, after.red);
}

} // namespace

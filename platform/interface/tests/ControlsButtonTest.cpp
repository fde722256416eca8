// Buttons, check boxes and radio buttons driven by posted clicks and keys:
// which messages go out, with what value, and the window's default button.
#include "ControlsFixture.h"

#include <Button.h>
#include <CheckBox.h>
#include <Control.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <RadioButton.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace control_test;

namespace {

// The two codes must differ, since tests with two controls tell them apart only by the code that
// arrives.
constexpr uint32 kPressed = 'cbtn';
constexpr uint32 kOther = 'cbt2';

enum class Kind { kButton, kCheckBox, kRadio };

// The new control belongs to the caller until it is added to a view or window, and it owns the
// message made for it here.
BControl* MakeControl(Kind kind, BRect frame, const char* name, uint32 what) {
    switch (kind) {
    case Kind::kButton:
        return new BButton(frame, name, "OK", new BMessage(what));
    case Kind::kCheckBox:
        return new BCheckBox(frame, name, "Check", new BMessage(what));
    case Kind::kRadio:
        return new BRadioButton(frame, name, "Radio", new BMessage(what));
    }
    // Reached only if the argument is not one of the listed kinds.
    return NULL;
}

const char* KindName(Kind kind) {
    switch (kind) {
    case Kind::kButton:
        return "button";
    case Kind::kCheckBox:
        return "checkbox";
    case Kind::kRadio:
        return "radio";
    }
    return "?";
}

// A press and a release (with a move between them when they differ), in
// window coordinates; the control is at (10, 10)-(109, 39).
struct ClickCase {
    const char* name;
    Kind kind;
    BPoint down;
    BPoint up;
    bool enabled;
    int32 startValue;
    size_t messages;
    // Compared only when a message is expected, so rows without one can leave it at 0.
    int32 sentValue; // of the first message
    int32 endValue;
};

class ControlClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(ControlClicks, SendsWhenReleasedOverTheControl) {
    const ClickCase& row = GetParam();
    ControlHarness h;
    BControl* control = MakeControl(row.kind, BRect(10, 10, 109, 39), "c", kPressed);
    // The state is set before the control joins the window, so no lock is needed yet.
    control->SetEnabled(row.enabled);
    control->SetValue(row.startValue);
    h.Add(control);
    h.Press(row.down);
    // Rows with equal points send a plain click; the others move first, so that the control sees
    // the pointer leave.
    if (row.up != row.down)
        h.Drag(row.up);
    h.Release(row.up);
    const auto sent = h.Messages();
    // Stops the test on a wrong count, so the first message is not examined in a list of
    // unexpected length.
    ASSERT_EQ(sent.size(), row.messages);
    if (!sent.empty()) {
        EXPECT_EQ(sent[0].what, kPressed);
        EXPECT_EQ(sent[0].value, row.sentValue);
        EXPECT_TRUE(sent[0].hasSource);
        EXPECT_TRUE(sent[0].hasWhen);
    }
    h.Locked([&] { EXPECT_EQ(control->Value(), row.endValue); });
}

// A button sends 1 but is back at 0 afterwards. A check box sends the value it has just changed
// to, so switching it off sends 0. A radio button that is already on stays on, yet still sends its
// message. A release outside the control changes and sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, ControlClicks,
    ::testing::Values(
        ClickCase{"ButtonInside", Kind::kButton, {50, 20}, {50, 20}, true, 0, 1, 1, 0},
        ClickCase{"ButtonReleasedOutside", Kind::kButton, {50, 20}, {200, 100}, true, 0, 0, 0, 0},
        ClickCase{"ButtonDisabled", Kind::kButton, {50, 20}, {50, 20}, false, 0, 0, 0, 0},
        ClickCase{"CheckBoxTurnsOn", Kind::kCheckBox, {15, 20}, {15, 20}, true, 0, 1, 1, 1},
        ClickCase{"CheckBoxTurnsOff", Kind::kCheckBox, {90, 20}, {90, 20}, true, 1, 1, 0, 0},
        ClickCase{"CheckBoxReleasedOutside", Kind::kCheckBox, {15, 20}, {5, 5}, true, 0, 0, 0, 0},
        ClickCase{"CheckBoxDisabled", Kind::kCheckBox, {15, 20}, {15, 20}, false, 0, 0, 0, 0},
        ClickCase{"RadioTurnsOn", Kind::kRadio, {15, 20}, {15, 20}, true, 0, 1, 1, 1},
        ClickCase{"RadioAlreadyOnInvokesAgain", Kind::kRadio, {15, 20}, {15, 20}, true, 1, 1, 1, 1},
        ClickCase{"RadioReleasedOutside", Kind::kRadio, {15, 20}, {250, 20}, true, 0, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A key typed with or without the focus on the control.
struct KeyCase {
    const char* name;
    Kind kind;
    const char* key;
    bool focused;
    int32 startValue;
    size_t messages;
    int32 endValue;
};

class ControlKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(ControlKeys, SpaceAndEnterInvokeTheFocusedControl) {
    const KeyCase& row = GetParam();
    ControlHarness h;
    BControl* control = MakeControl(row.kind, BRect(10, 10, 109, 39), "c", kPressed);
    control->SetValue(row.startValue);
    h.Add(control);
    // Without this call the control does not have the focus, so the key must neither change it nor
    // send a message.
    if (row.focused)
        h.Focus(control);
    h.Key(row.key);
    EXPECT_EQ(h.Messages().size(), row.messages) << KindName(row.kind);
    h.Locked([&] { EXPECT_EQ(control->Value(), row.endValue); });
}

// Space and Enter act like a click: the button ends at 0, the check box flips and the radio button
// stays on. Another key such as "x" does nothing even with the focus.
INSTANTIATE_TEST_SUITE_P(
    Rows, ControlKeys,
    ::testing::Values(KeyCase{"ButtonSpace", Kind::kButton, " ", true, 0, 1, 0},
                      KeyCase{"ButtonEnter", Kind::kButton, "\n", true, 0, 1, 0},
                      KeyCase{"ButtonSpaceUnfocused", Kind::kButton, " ", false, 0, 0, 0},
                      KeyCase{"ButtonOtherKey", Kind::kButton, "x", true, 0, 0, 0},
                      KeyCase{"CheckBoxSpaceTurnsOn", Kind::kCheckBox, " ", true, 0, 1, 1},
                      KeyCase{"CheckBoxEnterTurnsOff", Kind::kCheckBox, "\n", true, 1, 1, 0},
                      KeyCase{"CheckBoxUnfocused", Kind::kCheckBox, " ", false, 0, 0, 0},
                      KeyCase{"RadioSpaceTurnsOn", Kind::kRadio, " ", true, 0, 1, 1},
                      KeyCase{"RadioSpaceStaysOn", Kind::kRadio, " ", true, 1, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Control, InvokeAddsValueSourceAndWhen) {
    ControlHarness h;
    auto* box = new BCheckBox(BRect(10, 10, 109, 39), "c", "Check", new BMessage(kPressed));
    h.Add(box);
    h.Locked([&] {
        box->SetValue(B_CONTROL_ON);
        EXPECT_EQ(box->Invoke(), B_OK);
        // This message lives on the stack, so Invoke may only send a copy of it and must not keep
        // it.
        BMessage other(kOther);
        EXPECT_EQ(box->Invoke(&other), B_OK);
    });
    // The messages are posted to the window, so they have to be handled before they are counted.
    h.Sync();
    const auto sent = h.Messages();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].what, kPressed);
    EXPECT_EQ(sent[0].value, 1);
    EXPECT_TRUE(sent[0].hasSource);
    EXPECT_TRUE(sent[0].hasWhen);
    EXPECT_EQ(sent[1].what, kOther);
    // The value is added to a message passed in by the caller too, not only to the control's own
    // one.
    EXPECT_EQ(sent[1].value, 1);
}

TEST(Control, WithoutAMessageInvokeFails) {
    // Needs neither a window nor a target, because the call fails for lack of a message.
    BCheckBox box(BRect(0, 0, 50, 20), "c", "Check", NULL);
    EXPECT_EQ(box.Invoke(), B_BAD_VALUE);
}

TEST(Control, LabelValueAndEnabledState) {
    BButton button(BRect(0, 0, 80, 24), "b", "Go", NULL);
    EXPECT_STREQ(button.Label(), "Go");
    // A null label clears the text, and Label() then returns null and not an empty string.
    button.SetLabel(NULL);
    EXPECT_EQ(button.Label(), nullptr);
    button.SetLabel("Stop");
    EXPECT_STREQ(button.Label(), "Stop");
    EXPECT_TRUE(button.IsEnabled());
    button.SetEnabled(false);
    EXPECT_FALSE(button.IsEnabled());
    // The value is not limited to on and off: 7 is stored as it is.
    button.SetValue(7);
    EXPECT_EQ(button.Value(), 7);
    button.SetValueNoUpdate(3);
    EXPECT_EQ(button.Value(), 3);
}

// The handler a control was aimed at gets the message instead of the window.
TEST(Control, SendsToItsTarget) {
    // Placed well away from the button, so the click at (50, 20) cannot hit it and the count can
    // only come from the button's message.
    struct Catcher : BView {
        Catcher() : BView(BRect(200, 200, 210, 210), "catcher", 0, 0) {}
        void MessageReceived(BMessage* message) override {
            if (message->what == kPressed)
                ++count;
            else
                BView::MessageReceived(message);
        }
        int count = 0;
    };
    ControlHarness h;
    auto* catcher = new Catcher;
    auto* button = new BButton(BRect(10, 10, 109, 39), "b", "OK", new BMessage(kPressed));
    h.Add(catcher);
    h.Add(button);
    // Set after both views are in the window, because a handler can be a target only once it
    // belongs to a looper.
    h.Locked([&] { button->SetTarget(catcher); });
    h.Click(BPoint(50, 20));
    h.Sync();
    EXPECT_TRUE(h.Messages().empty());
    h.Locked([&] { EXPECT_EQ(catcher->count, 1); });
}

TEST(Control, SetValueRedrawsTheCheckMark) {
    ControlHarness h;
    auto* box = new BCheckBox(BRect(10, 10, 109, 39), "c", NULL, NULL);
    h.Add(box);
    // The centre of the box: white while off, dark under the mark while on.
    const BPoint centre(10 + 6, 10 + 15);
    const rgb_color off = h.Pixel(centre.x, centre.y);
    // Only the value is set and no redraw is asked for, so a changed pixel shows that SetValue
    // causes one itself.
    h.Locked([&] { box->SetValue(B_CONTROL_ON); });
    h.Sync();
    const rgb_color on = h.Pixel(centre.x, centre.y);
    EXPECT_GT(off.red, 200);
    EXPECT_LT(on.red, 100);
}

TEST(Control, FocusRingInTheNavigationColour) {
    ControlHarness h;
    auto* button = new BButton(BRect(10, 10, 109, 39), "b", NULL, NULL);
    h.Add(button);
    // The window is made active first, so the pixel checks differ only in which view has the
    // focus.
    h.Activate();
    const rgb_color navigation = ui_color(B_KEYBOARD_NAVIGATION_COLOR);
    // The ring runs three pixels inside the button's frame.
    EXPECT_FALSE(view_test::SameColor(h.Pixel(13 + 40, 13), navigation));
    h.Focus(button);
    // The sample is at (53, 13), three rows below the button's top at 10. It must take the ring's
    // colour with the focus and lose it again when the focus is cleared.
    EXPECT_TRUE(view_test::SameColor(h.Pixel(13 + 40, 13), navigation));
    h.Focus(NULL);
    EXPECT_FALSE(view_test::SameColor(h.Pixel(13 + 40, 13), navigation));
}

TEST(Control, TabSkipsADisabledControlUntilItIsEnabledAgain) {
    ControlHarness h;
    BButton* buttons[3];
    for (int i = 0; i < 3; i++) {
        // The buttons stand side by side at 10, 100 and 190 and are added from left to right, the
        // order in which Tab is expected to visit them.
        buttons[i] = new BButton(BRect(10 + i * 90, 10, 90 + i * 90, 39), "b", "B", NULL);
        h.Add(buttons[i]);
    }
    h.Locked([&] { buttons[1]->SetEnabled(false); });
    h.Focus(buttons[0]);
    h.Key("\t");
    // From button 0 the next stop is 2, because 1 is disabled. Once 1 is enabled again, the same
    // key press from the same start stops there.
    h.Locked([&] { EXPECT_TRUE(buttons[2]->IsFocus()); });
    h.Locked([&] { buttons[1]->SetEnabled(true); });
    h.Focus(buttons[0]);
    h.Key("\t");
    h.Locked([&] { EXPECT_TRUE(buttons[1]->IsFocus()); });
    // Disabling the focused control drops the focus.
    h.Locked([&] {
        buttons[1]->SetEnabled(false);
        EXPECT_EQ(h.Window()->CurrentFocus(), nullptr);
    });
}

// Three radio buttons under one parent, and two straight in the window.
TEST(RadioButton, SelectingOneClearsItsSiblings) {
    ControlHarness h;
    auto* group = new BView(BRect(0, 0, 149, 99), "group", B_FOLLOW_NONE, 0);
    BRadioButton* radios[3];
    for (int i = 0; i < 3; i++) {
        // The three rows start at 0, 30 and 60 and are 26 pixels high, so a click at y = 42 hits
        // the second and one at y = 72 the third.
        radios[i] = new BRadioButton(BRect(0, i * 30, 140, i * 30 + 25), "r", "choice",
                                     new BMessage(kPressed));
        group->AddChild(radios[i]);
    }
    auto* loose1 = new BRadioButton(BRect(160, 0, 290, 25), "l1", "a", new BMessage(kOther));
    auto* loose2 = new BRadioButton(BRect(160, 30, 290, 55), "l2", "b", new BMessage(kOther));
    h.Add(group);
    h.Add(loose1);
    h.Add(loose2);
    // Reads the three grouped buttons first and then the two loose ones, which is the order of the
    // expected lists below.
    auto values = [&] {
        std::vector<int32> out;
        h.Locked([&] {
            for (BRadioButton* radio : radios)
                out.push_back(radio->Value());
            out.push_back(loose1->Value());
            out.push_back(loose2->Value());
        });
        return out;
    };
    h.Click(BPoint(5, 42));
    EXPECT_EQ(values(), (std::vector<int32>{0, 1, 0, 0, 0}));
    h.Click(BPoint(5, 72));
    EXPECT_EQ(values(), (std::vector<int32>{0, 0, 1, 0, 0}));
    // Setting the value in code clears the siblings just as a click does, but it sends no message.
    h.Locked([&] { radios[0]->SetValue(B_CONTROL_ON); });
    EXPECT_EQ(values(), (std::vector<int32>{1, 0, 0, 0, 0}));
    h.Click(BPoint(165, 12));
    h.Click(BPoint(165, 42));
    // The clicks on the loose pair leave the group alone: its first button stays on, because only
    // buttons with the same parent exclude each other.
    EXPECT_EQ(values(), (std::vector<int32>{1, 0, 0, 0, 1}));
    // Four clicks give four messages. The SetValue call in between adds none.
    EXPECT_EQ(h.Codes(), (std::vector<uint32>{kPressed, kPressed, kOther, kOther}));
}

// Where Enter goes when the window has a default button.
struct EnterCase {
    const char* name;
    // 0: no focus; 1: the other button; 2: a view that passes keys up;
    // 3: a view that takes every key.
    int focus;
    bool defaultEnabled;
    // The codes expected at the window, in order; an empty list means that Enter triggers nothing.
    std::vector<uint32> sent;
    // The default value lets rows with a visible default button leave this out.
    bool defaultHidden = false;
};

class DefaultButtonEnter : public ::testing::TestWithParam<EnterCase> {};

TEST_P(DefaultButtonEnter, GoesToTheDefaultUnlessTakenOnTheWay) {
    const EnterCase& row = GetParam();
    view_test::EventLog log; // outlives the window's views
    ControlHarness h;
    auto* okButton = new BButton(BRect(10, 10, 109, 39), "ok", "OK", new BMessage(kPressed));
    auto* other = new BButton(BRect(120, 10, 219, 39), "other", "Other", new BMessage(kOther));
    auto* passing = new view_test::RecordingView(BRect(10, 60, 50, 90), "passing", &log);
    // This view hands its keys on, while the one made next keeps them. That is the only difference
    // in how they are set up.
    passing->passKeysUp = true;
    auto* taking = new view_test::RecordingView(BRect(60, 60, 100, 90), "taking", &log);
    h.Add(okButton);
    h.Add(other);
    h.Add(passing);
    h.Add(taking);
    h.Locked([&] {
        okButton->MakeDefault(true);
        okButton->SetEnabled(row.defaultEnabled);
        if (row.defaultHidden)
            okButton->Hide();
    });
    // The order must match the numbers described at EnterCase::focus, since the row's value is
    // used as the index.
    BView* focus[] = {NULL, other, passing, taking};
    h.Focus(focus[row.focus]);
    h.Key("\n");
    EXPECT_EQ(h.Codes(), row.sent);
}

// A focused button answers Enter itself and the default stays quiet. A disabled or hidden default
// button sends nothing, even when the focus view passes the key up.
INSTANTIATE_TEST_SUITE_P(Rows, DefaultButtonEnter,
                         ::testing::Values(EnterCase{"NoFocus", 0, true, {kPressed}},
                                           EnterCase{"FocusedButtonTakesIt", 1, true, {kOther}},
                                           EnterCase{"PassedUpByTheFocus", 2, true, {kPressed}},
                                           EnterCase{"TakenByTheFocus", 3, true, {}},
                                           EnterCase{"DefaultDisabled", 0, false, {}},
                                           EnterCase{"DefaultDisabledPassedUp", 2, false, {}},
                                           EnterCase{"DefaultHidden", 0, true, {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DefaultButton, WindowAndButtonsKeepInStep) {
    ControlHarness h;
    auto* first = new BButton(BRect(10, 10, 109, 39), "first", "First", new BMessage(kPressed));
    auto* second = new BButton(BRect(120, 10, 219, 39), "second", "Second", new BMessage(kOther));
    // Made default before it has a window: it becomes default when added.
    first->MakeDefault(true);
    // The button remembers its state without a window, which is how the window can learn of it
    // when the button is added.
    EXPECT_TRUE(first->IsDefault());
    h.Add(first);
    h.Add(second);
    h.Locked([&] {
        BWindow* window = h.Window();
        EXPECT_EQ(window->DefaultButton(), first);
        // Changing the default through the window must update both buttons: the old one loses its
        // mark and the new one gains it.
        window->SetDefaultButton(second);
        EXPECT_FALSE(first->IsDefault());
        EXPECT_TRUE(second->IsDefault());
        // Clearing it from the button's side must reach the window, which is then left without a
        // default.
        second->MakeDefault(false);
        EXPECT_EQ(window->DefaultButton(), nullptr);
        first->MakeDefault(true);
        EXPECT_EQ(window->DefaultButton(), first);
        // A removed default button leaves the window without one.
        window->RemoveChild(first);
        EXPECT_EQ(window->DefaultButton(), nullptr);
    });
    // RemoveChild gives the button back to the caller, so it has to be freed here.
    std::unique_ptr<BButton> removed(first);
    // With the default button gone, Enter must reach neither the removed button nor the second
    // one, which is no longer the default.
    h.Key("\n");
    EXPECT_TRUE(h.Messages().empty());
}

TEST(DefaultButton, DrawsAHeavierBorder) {
    ControlHarness h;
    auto* button = new BButton(BRect(10, 10, 109, 39), "b", NULL, NULL);
    h.Add(button);
    // The ring around a default button's bevel is dark; a plain button's
    // face is light there.
    const rgb_color before = h.Pixel(10 + 50, 10 + 1);
    h.Locked([&] { button->MakeDefault(true); });
    h.Sync();
    const rgb_color after = h.Pixel(10 + 50, 10 + 1);
    // The two limits leave a gap between light and dark, so the test does not depend on exact
    // shades.
    EXPECT_GT(before.red, 150);
    EXPECT_LT(after.red, 120);
}

} // namespace

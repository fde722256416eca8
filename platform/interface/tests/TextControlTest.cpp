// BTextControl: the modification message on each edit, invocation on Enter
// and on leaving a changed field, Tab between fields, the divider and the
// disabled state.
#include "ViewFixture.h"

#include <Clipboard.h>
#include <Looper.h>
#include <OS.h>
#include <TextControl.h>
#include <TextView.h>
#include <TypeConstants.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace view_test;
namespace headless = BPrivate::headless;

namespace {

constexpr uint32 kInvoked = 'tinv';
constexpr uint32 kModified = 'tmod';

// Logs "invoke" or "modify" for each message of the controls.
class Recorder : public BLooper {
public:
    explicit Recorder(EventLog* log) : BLooper("recorder"), fLog(log) {}
    void MessageReceived(BMessage* message) override {
        if (message->what == kInvoked)
            fLog->Add("invoke");
        else if (message->what == kModified)
            fLog->Add("modify");
        else
            BLooper::MessageReceived(message);
    }

private:
    EventLog* fLog; // borrowed; outlives the looper
};

// Two text controls in a shown window, both aimed at a recorder.
class ControlsFixture {
public:
    ControlsFixture() : window(BRect(100, 100, 399, 199)) {
        recorder = new Recorder(&log);
        recorder->Run();
        first = Make(BRect(10, 10, 209, 29), "first", "Name");
        second = Make(BRect(10, 40, 209, 59), "second", "Path");
        window.Show();
    }
    ~ControlsFixture() {
        recorder->Lock();
        recorder->Quit();
    }

    BTextControl* Make(BRect frame, const char* name, const char* label) {
        BMessage* message = new BMessage(kInvoked);
        BTextControl* control = new BTextControl(frame, name, label, "start", message);
        control->SetModificationMessage(new BMessage(kModified));
        control->SetTarget(BMessenger(recorder));
        window->AddChild(control);
        return control;
    }
    void Press(const char* bytes, uint32 modifiers = 0) {
        headless::PressKey(0, bytes, modifiers);
        headless::ReleaseKey(0, bytes, modifiers);
        headless::SetModifiers(0);
        Idle();
    }
    void Idle() {
        ASSERT_EQ(headless::WaitForIdle(5000000), B_OK);
        // The recorder has seen everything the window sent.
        BMessage ping(B_NO_REPLY);
        BMessage reply;
        BMessenger(recorder).SendMessage(&ping, &reply, 5000000, 5000000);
    }
    size_t Invokes() { return log.Matching("invoke").size(); }
    size_t Modifies() { return log.Matching("modify").size(); }

    EventLog log;
    TestWindow window;
    Recorder* recorder;   // quit by the fixture
    BTextControl* first;  // owned by the window
    BTextControl* second; // owned by the window
};

struct InvokeCase {
    const char* name;
    const char* typed; // typed into the first field after it takes the focus
    const char* key;   // then this key
    size_t modifies;
    size_t invokes;
};

class TextControlInvokeTest : public ::testing::TestWithParam<InvokeCase> {};

TEST_P(TextControlInvokeTest, MessagesSent) {
    const InvokeCase& row = GetParam();
    ControlsFixture fixture;
    fixture.window.Locked([&] { fixture.first->MakeFocus(true); });
    if (row.typed[0] != '\0') {
        headless::TypeText(row.typed);
        fixture.Idle();
    }
    fixture.Press(row.key);
    EXPECT_EQ(fixture.Modifies(), row.modifies);
    EXPECT_EQ(fixture.Invokes(), row.invokes);
}

INSTANTIATE_TEST_SUITE_P(Rows, TextControlInvokeTest,
                         ::testing::Values(
                             // Focus selects all, so the first character replaces "start": a
                             // deletion and an insertion, then one insertion per character.
                             InvokeCase{"EnterAfterTypingInvokes", "abc", "\n", 4, 1},
                             InvokeCase{"EnterWithoutChangeInvokes", "", "\n", 0, 1},
                             InvokeCase{"TabAfterTypingInvokes", "x", "\t", 2, 1},
                             InvokeCase{"TabWithoutChangeIsSilent", "", "\t", 0, 0},
                             InvokeCase{"EscapeIsSilent", "", "\x1b", 0, 0}),
                         [](const ::testing::TestParamInfo<InvokeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(TextControlTest, EnterCommitsTheTypedText) {
    ControlsFixture fixture;
    fixture.window.Locked([&] { fixture.first->MakeFocus(true); });
    headless::TypeText("new name");
    fixture.Idle();
    fixture.Press("\n");
    std::string text;
    fixture.window.Locked([&] { text = fixture.first->Text(); });
    EXPECT_EQ(text, "new name");
    EXPECT_EQ(fixture.Invokes(), 1u);
    // Enter selects the whole text again.
    int32 start = -1, finish = -1;
    fixture.window.Locked([&] { fixture.first->TextView()->GetSelection(&start, &finish); });
    EXPECT_EQ(start, 0);
    EXPECT_EQ(finish, 8);
}

TEST(TextControlTest, SetTextSendsNothing) {
    ControlsFixture fixture;
    fixture.window.Locked([&] { fixture.first->SetText("quiet"); });
    fixture.Idle();
    EXPECT_EQ(fixture.Modifies(), 0u);
    EXPECT_EQ(fixture.Invokes(), 0u);
    std::string text;
    fixture.window.Locked([&] { text = fixture.first->Text(); });
    EXPECT_EQ(text, "quiet");
}

TEST(TextControlTest, TabMovesBetweenFieldsAndSkipsDisabledOnes) {
    ControlsFixture fixture;
    fixture.window.Locked([&] { fixture.first->MakeFocus(true); });
    fixture.Press("\t");
    bool secondFocused = false;
    fixture.window.Locked(
        [&] { secondFocused = fixture.window->CurrentFocus() == fixture.second->TextView(); });
    EXPECT_TRUE(secondFocused);

    fixture.window.Locked([&] {
        fixture.first->SetEnabled(false);
        fixture.second->MakeFocus(true);
    });
    fixture.Press("\t");
    fixture.window.Locked(
        [&] { secondFocused = fixture.window->CurrentFocus() == fixture.second->TextView(); });
    EXPECT_TRUE(secondFocused);
    // A disabled field takes no typing.
    fixture.window.Locked([&] { fixture.first->TextView()->MakeFocus(true); });
    headless::TypeText("zz");
    fixture.Idle();
    std::string text;
    fixture.window.Locked([&] { text = fixture.first->Text(); });
    EXPECT_EQ(text, "start");
}

TEST(TextControlTest, DividerPlacesTheField) {
    ControlsFixture fixture;
    fixture.window.Locked([&] {
        BTextControl* control = fixture.first;
        control->SetDivider(50);
        EXPECT_EQ(control->Divider(), 50);
        EXPECT_GE(control->TextView()->Frame().left, 50);
        EXPECT_LE(control->TextView()->Frame().right, control->Bounds().right);
        EXPECT_FALSE(control->TextView()->DoesWordWrap());
        // A click on the label gives the field the focus.
        control->MouseDown(BPoint(2, 5));
        EXPECT_TRUE(control->TextView()->IsFocus());
    });
}

TEST(TextControlTest, PastedLineLosesItsBreakAndEnterNeverTypesOne) {
    ControlsFixture fixture;
    BClipboard clipboard("system");
    ASSERT_TRUE(clipboard.Lock());
    clipboard.Clear();
    clipboard.Data()->AddData("text/plain", B_MIME_TYPE, "/a/b\n", 5);
    ASSERT_EQ(clipboard.Commit(), B_OK);
    clipboard.Unlock();
    fixture.window.Locked([&] { fixture.first->MakeFocus(true); });
    fixture.Press("v", B_COMMAND_KEY);
    std::string text;
    fixture.window.Locked([&] { text = fixture.first->Text(); });
    EXPECT_EQ(text, "/a/b");

    // Enter in the middle of typing invokes and selects all, so what
    // follows replaces the text.
    headless::TypeText("x\ny");
    fixture.Idle();
    fixture.window.Locked([&] { text = fixture.first->Text(); });
    EXPECT_EQ(text, "y");
    EXPECT_EQ(fixture.Invokes(), 1u);
}

} // namespace

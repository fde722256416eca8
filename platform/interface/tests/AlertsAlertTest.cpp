// BAlert: answers from the testing hook, Go's index from real clicks and
// keys, the asynchronous "which" reply, button widths and spacing, and a
// synchronous Go from a window thread that keeps the window drawing.
#include "ViewFixture.h"

#include <Alert.h>
#include <Button.h>
#include <Invoker.h>
#include <Looper.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <TextView.h>
#include <WindowAccess.h>
#include <private/interface/AlertTesting.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace view_test;
namespace headless = BPrivate::headless;
using BPrivate::AlertQuestion;
using BPrivate::ScopedAlertAnswerer;

namespace {

// Exercises alerts along two paths. In the first, an installed answerer returns a button index and
// Go() gives it back without input. In the second, the answerer returns -1, the alert opens for
// real, and posted clicks or keys must end it. For synchronous input tests, the building thread
// reads button positions while it holds the alert's lock, releases the lock, runs Go() on another
// thread, waits until the alert is active, and only then posts input. Asynchronous answers travel
// by message to a looper, where the test polls an atomic value.
constexpr uint32 kReply = 'rply';

// A looper that keeps the "which" of the replies it receives.
class ReplyLooper : public BLooper {
public:
    ReplyLooper() : BLooper("replies") {}
    void MessageReceived(BMessage* message) override {
        if (message->what == kReply) {
            int32 which = -1;
            message->FindInt32("which", &which);
            // The looper's thread writes this while the test thread polls it, hence the atomic.
            fWhich.store(which);
            return;
        }
        BLooper::MessageReceived(message);
    }
    // Waits up to 5 s for a reply; -2 when none came.
    int32 WaitForWhich() {
        // system_time() counts microseconds, so 5000000 is 5 s; the loop below looks again every 2
        // ms.
        const bigtime_t deadline = system_time() + 5000000;
        while (fWhich.load() == -2 && system_time() < deadline)
            snooze(2000);
        return fWhich.load();
    }
    // -2 means nothing has arrived. It differs from -1 and from the button indices, and it is not
    // reset after a reply, so use a new looper for each expected answer.
    std::atomic<int32> fWhich{-2};
};

// Ties a running looper to a scope. The looper lives on the heap because a BLooper that has been
// run ends through Quit(), not through delete.
struct LooperHolder {
    LooperHolder() : looper(new ReplyLooper) { looper->Run(); }
    ~LooperHolder() {
        // Quit() must be called with the looper locked. It also destroys the looper, so no
        // Unlock() or delete may follow.
        looper->Lock();
        looper->Quit();
    }
    ReplyLooper* looper;
};

// The labels fix the indices the tests expect: 0 is "Don't replace", 1 is "Replace" and 2 is
// "Replace All". A caller either runs Go(), after which the alert deletes itself, or passes the
// alert to DeleteUnshown().
BAlert* ThreeButtonAlert(button_width width = B_WIDTH_AS_USUAL,
                         button_spacing spacing = B_EVEN_SPACING) {
    return new BAlert("Moving Error", "A file with the same name already exists, replace it ?",
                      "Don't replace", "Replace", "Replace All", width, spacing, B_WARNING_ALERT);
}

void DeleteUnshown(BAlert* alert) {
    // Quit() needs the lock, and the thread that built the alert may still hold it. Locking only
    // when needed avoids nesting the lock.
    if (!alert->IsLocked())
        alert->Lock();
    alert->Quit();
}

// The centre of the button in screen coordinates (the alert is not running).
BPoint ButtonCenter(BAlert* alert, int32 index) {
    // Call this before Go() starts, while the building thread still has the alert to itself. For
    // bounds from 0 to 74 the middle is 37, which is then moved from the button's coordinates to
    // the screen's.
    BButton* button = alert->ButtonAt(index);
    BRect bounds = button->Bounds();
    return button->ConvertToScreen(
        BPoint((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2));
}

// Runs Go() on another thread; the future gives its index.
std::future<int32> GoLater(BAlert* alert) {
    // The building thread holds the window's lock; unless it lets go here, Go() on the other
    // thread could not work with the window.
    alert->Unlock();
    // The async policy forces a real thread. The default policy may defer the call until get(),
    // and then no alert would be on screen to receive the input.
    return std::async(std::launch::async, [alert] { return alert->Go(); });
}

// Until the alert that Go() runs on another thread is on screen and takes
// the keys: input sent before that would find no window, and Go() would
// wait for ever. False when 20 s pass first. Go() cannot return (and free
// the alert) before the test's input, so the alert can be looked at.
bool WaitUntilActive(BAlert* alert) {
    const bigtime_t end = system_time() + 20000000;
    while (system_time() < end) {
        // The window's state is read under its lock. The 100 ms limit keeps a busy window from
        // holding this loop past its own deadline.
        if (alert->LockLooperWithTimeout(100000) == B_OK) {
            const bool active = !alert->IsHidden() && alert->IsActive();
            alert->UnlockLooper();
            // The lock has been given back by now, so the window's thread can finish its work
            // while WaitForIdle() waits for it.
            if (active)
                return headless::WaitForIdle() == B_OK;
        }
        snooze(5000);
    }
    return false;
}

int32 Within5s(std::future<int32>& result) {
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "Go() did not return";
        // Returns without calling get(), which would block on the unfinished call. -3 matches
        // neither a button index nor the -1 of an unanswered alert, so the caller's comparison
        // fails too.
        return -3;
    }
    return result.get();
}

} // namespace

TEST(AlertHook, AnswersWithTheIndexItChoosesAndSeesTheQuestion) {
    for (int32 choice = 0; choice < 3; choice++) {
        AlertQuestion seen;
        // The question is copied out through the reference capture, so it can be compared after
        // Go() has returned and the alert is gone.
        ScopedAlertAnswerer answerer([&](const AlertQuestion& question) {
            seen = question;
            return choice;
        });
        EXPECT_EQ(ThreeButtonAlert()->Go(), choice);
        EXPECT_EQ(seen.title, "Moving Error");
        EXPECT_EQ(seen.text, "A file with the same name already exists, replace it ?");
        EXPECT_EQ(seen.buttons,
                  (std::vector<std::string>{"Don't replace", "Replace", "Replace All"}));
        EXPECT_EQ(seen.type, B_WARNING_ALERT);
    }
}

TEST(AlertHook, ScopeRestoresThePreviousAnswerer) {
    ScopedAlertAnswerer outer([](const AlertQuestion&) { return 0; });
    {
        // The two answerers return different indices, so each result shows which one was in force:
        // 1 inside the braces, 0 again once the inner one is destroyed.
        ScopedAlertAnswerer inner([](const AlertQuestion&) { return 1; });
        EXPECT_EQ(ThreeButtonAlert()->Go(), 1);
    }
    EXPECT_EQ(ThreeButtonAlert()->Go(), 0);
}

TEST(AlertHook, AsynchronousGoSendsWhich) {
    ScopedAlertAnswerer answerer([](const AlertQuestion&) { return 2; });
    LooperHolder replies;
    BAlert* alert = ThreeButtonAlert();
    // Given an invoker, Go() returns a status rather than an index; the chosen 2 arrives in the
    // reply's "which".
    EXPECT_EQ(alert->Go(new BInvoker(new BMessage(kReply), replies.looper)), B_OK);
    EXPECT_EQ(replies.looper->WaitForWhich(), 2);
}

TEST(AlertHook, AsynchronousGoWithoutInvokerJustCloses) {
    ScopedAlertAnswerer answerer([](const AlertQuestion&) { return 0; });
    BAlert* alert = new BAlert("About ZIP support", "experimental", "OK");
    // B_OK is the status of the asynchronous form here, not the index 0 that the answerer picked.
    EXPECT_EQ(alert->Go(NULL), B_OK);
}

TEST(AlertInput, ClickingAButtonAnswersItsIndex) {
    for (int32 index = 0; index < 3; index++) {
        // -1 declines to answer, so the alert opens and waits for real input.
        ScopedAlertAnswerer answerer([](const AlertQuestion&) { return -1; });
        BAlert* alert = ThreeButtonAlert();
        const BPoint where = ButtonCenter(alert, index);
        std::future<int32> result = GoLater(alert);
        ASSERT_TRUE(WaitUntilActive(alert));
        headless::Click(where);
        EXPECT_EQ(Within5s(result), index) << "button " << index;
    }
}

// One case: the shortcut to set beforehand, the key to press as both code and bytes, and the index
// Go() must return.
struct KeyRow {
    const char* name;
    int32 shortcutIndex; // -1: no shortcut set
    char shortcut;
    int32 key;
    const char* bytes;
    int32 expected;
};

class AlertKeys : public ::testing::TestWithParam<KeyRow> {};

TEST_P(AlertKeys, KeyPressesItsButton) {
    const KeyRow& row = GetParam();
    ScopedAlertAnswerer answerer([](const AlertQuestion&) { return -1; });
    BAlert* alert = ThreeButtonAlert();
    if (row.shortcutIndex >= 0)
        alert->SetShortcut(row.shortcutIndex, row.shortcut);
    // Rows without a shortcut ask for index -1 here, which must give 0 rather than fail.
    EXPECT_EQ(alert->Shortcut(row.shortcutIndex), row.shortcutIndex >= 0 ? row.shortcut : 0);
    std::future<int32> result = GoLater(alert);
    ASSERT_TRUE(WaitUntilActive(alert));
    headless::PressKey(row.key, row.bytes, 0);
    headless::ReleaseKey(row.key, row.bytes, 0);
    EXPECT_EQ(Within5s(result), row.expected) << row.name;
}

// The last two rows press the same key. With no shortcut, Enter picks the last button, 2; once
// button 0 has B_ENTER as its shortcut, the same key gives 0.
INSTANTIATE_TEST_SUITE_P(
    Shortcuts, AlertKeys,
    ::testing::Values(KeyRow{"escape_shortcut", 0, B_ESCAPE, B_ESCAPE_KEY, "\x1b", 0},
                      KeyRow{"letter_shortcut", 1, 'r', 0x3c, "r", 1},
                      KeyRow{"enter_is_default", -1, 0, 0x47, "\n", 2},
                      KeyRow{"enter_shortcut_wins", 0, B_ENTER, 0x47, "\n", 0}),
    [](const ::testing::TestParamInfo<KeyRow>& info) { return std::string(info.param.name); });

TEST(AlertInput, AsynchronousGoSendsTheClickedIndex) {
    ScopedAlertAnswerer answerer([](const AlertQuestion&) { return -1; });
    LooperHolder replies;
    BAlert* alert = ThreeButtonAlert();
    const BPoint where = ButtonCenter(alert, 1);
    // Go() is called on the building thread and returns at once, so there is no explicit Unlock()
    // as in GoLater().
    ASSERT_EQ(alert->Go(new BInvoker(new BMessage(kReply), replies.looper)), B_OK);
    ASSERT_TRUE(WaitUntilActive(alert));
    headless::Click(where);
    EXPECT_EQ(replies.looper->WaitForWhich(), 1);
}

TEST(AlertInput, QuitUnansweredReleasesTheWaiter) {
    ScopedAlertAnswerer answerer([](const AlertQuestion&) { return -1; });
    BAlert* alert = ThreeButtonAlert();
    std::future<int32> result = GoLater(alert);
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    // Gives the other thread time to get into Go() before the quit request. The alert need not be
    // active, because the request is a message and not input.
    snooze(50000);
    BMessenger(alert).SendMessage(B_QUIT_REQUESTED);
    EXPECT_EQ(Within5s(result), -1);
}

// A view that counts its Draw calls and, on a message, invalidates itself
// and asks an alert synchronously on the window's thread.
class AskingView : public BView {
public:
    explicit AskingView(BRect frame) : BView(frame, "asking", B_FOLLOW_ALL, B_WILL_DRAW) {}
    void Draw(BRect) override { draws.fetch_add(1); }
    void MessageReceived(BMessage* message) override {
        // The test sends this code through a messenger, so all of this runs on the window's own
        // thread, which then stays inside Go() until the alert is answered.
        if (message->what == 'ask ') {
            // Only marks the view as dirty. This thread is busy here, so the drawing can happen
            // only if Go() lets the window update while it waits.
            Invalidate();
            // The count is taken before Go(), so a higher count later shows a draw that came after
            // this point.
            drawsBeforeGo.store(draws.load());
            going.store(true);
            answer.store(alert->Go());
            return;
        }
        BView::MessageReceived(message);
    }
    BAlert* alert = NULL; // deletes itself once answered
    std::atomic<int32> draws{0};
    std::atomic<int32> drawsBeforeGo{-1};
    std::atomic<bool> going{false};
    // -2 means that Go() has not returned; -1 would be a real result, that of an alert closed
    // unanswered.
    std::atomic<int32> answer{-2};
};

TEST(AlertInput, GoFromAWindowThreadKeepsThatWindowDrawing) {
    ScopedAlertAnswerer answerer([](const AlertQuestion&) { return -1; });
    TestWindow window(BRect(20, 20, 219, 119));
    AskingView* view = new AskingView(window->Bounds());
    window->AddChild(view);
    window.Show();
    BAlert* alert = ThreeButtonAlert();
    const BPoint where = ButtonCenter(alert, 2);
    view->alert = alert;
    // The alert's window is handed to Go on the window thread.
    alert->Unlock();
    BMessenger(view).SendMessage('ask ');
    const bigtime_t deadline = system_time() + 5000000;
    // drawsBeforeGo starts at -1, below any count, so the first comparison alone would pass before
    // the message is handled; going is checked for that reason.
    while (view->draws.load() <= view->drawsBeforeGo.load() || !view->going.load()) {
        ASSERT_LT(system_time(), deadline) << "the window did not draw while Go waited";
        snooze(5000);
    }
    // No input has been sent yet, so an answer at this point would mean that Go() did not wait.
    EXPECT_EQ(view->answer.load(), -2) << "Go returned before an answer";
    // WaitForIdle would wait for the asking window, busy in Go.
    snooze(150000);
    headless::Click(where);
    while (view->answer.load() == -2) {
        // The deadline is extended by 5 s, which allows 10 s in all from the sending of the
        // message.
        ASSERT_LT(system_time(), deadline + 5000000) << "Go did not return";
        snooze(5000);
    }
    EXPECT_EQ(view->answer.load(), 2);
}

struct WidthRow {
    const char* name;
    button_width width;
    bool allEqual;
};

class AlertWidths : public ::testing::TestWithParam<WidthRow> {};

TEST_P(AlertWidths, ButtonsFollowTheWidthRule) {
    const WidthRow& row = GetParam();
    // The middle label is far longer than the others, so the widths differ unless the rule makes
    // every button as wide as the widest.
    BAlert* alert = new BAlert("t", "text", "OK", "A much longer label", "Mid", row.width);
    ASSERT_EQ(alert->CountButtons(), 3);
    float widths[3];
    for (int32 i = 0; i < 3; i++) {
        // A BRect includes both edges, so its Width() is one less than the pixels covered: a frame
        // from 10 to 84 has Width() 74 and covers 75.
        widths[i] = alert->ButtonAt(i)->Frame().Width() + 1;
        float preferred = 0, height = 0;
        alert->ButtonAt(i)->GetPreferredSize(&preferred, &height);
        EXPECT_GE(widths[i], preferred) << row.name << " button " << i;
        // The minimum of 75 pixels belongs to this rule alone; the others may make "OK" narrower.
        if (row.width == B_WIDTH_AS_USUAL) {
            EXPECT_GE(widths[i], 75) << row.name;
        }
    }
    EXPECT_EQ(widths[0] == widths[1] && widths[1] == widths[2], row.allEqual) << row.name;
    // The buttons stay inside the window, the last one rightmost.
    EXPECT_LE(alert->ButtonAt(2)->Frame().right, alert->Bounds().right);
    // Edges are inclusive, so the comparison is strict: equal values would mean two buttons
    // sharing a pixel column.
    EXPECT_LT(alert->ButtonAt(1)->Frame().right, alert->ButtonAt(2)->Frame().left);
    EXPECT_LT(alert->ButtonAt(0)->Frame().right, alert->ButtonAt(1)->Frame().left);
    DeleteUnshown(alert);
}

INSTANTIATE_TEST_SUITE_P(Widths, AlertWidths,
                         ::testing::Values(WidthRow{"as_usual", B_WIDTH_AS_USUAL, false},
                                           WidthRow{"from_label", B_WIDTH_FROM_LABEL, false},
                                           WidthRow{"from_widest", B_WIDTH_FROM_WIDEST, true}),
                         [](const ::testing::TestParamInfo<WidthRow>& info) {
                             return std::string(info.param.name);
                         });

TEST(AlertLayout, OffsetSpacingSetsTheFirstButtonApart) {
    BAlert* even = ThreeButtonAlert(B_WIDTH_AS_USUAL, B_EVEN_SPACING);
    BAlert* offset = ThreeButtonAlert(B_WIDTH_AS_USUAL, B_OFFSET_SPACING);
    const float evenGap = even->ButtonAt(1)->Frame().left - even->ButtonAt(0)->Frame().right;
    const float offsetGap = offset->ButtonAt(1)->Frame().left - offset->ButtonAt(0)->Frame().right;
    EXPECT_GT(offsetGap, evenGap);
    // Even spacing must hold between both pairs, so the gap after button 0 has to come back
    // exactly after button 1.
    EXPECT_EQ(even->ButtonAt(2)->Frame().left - even->ButtonAt(1)->Frame().right, evenGap);
    DeleteUnshown(even);
    DeleteUnshown(offset);
}

TEST(AlertLayout, TextAndTypeAreKeptAndMissingButtonsLeftOut) {
    BAlert* alert = new BAlert("error", "error while moving items", "ok", NULL, NULL,
                               B_WIDTH_AS_USUAL, B_STOP_ALERT);
    EXPECT_EQ(alert->CountButtons(), 1);
    // An index past the last button gives a null pointer, so callers can probe for a button.
    EXPECT_EQ(alert->ButtonAt(1), nullptr);
    EXPECT_STREQ(alert->Text(), "error while moving items");
    EXPECT_EQ(alert->Type(), B_STOP_ALERT);
    EXPECT_STREQ(alert->Title(), "error");
    DeleteUnshown(alert);
}

TEST(AlertLayout, ShowsItsTextInASelectableTextViewAndDrawsTheIcon) {
    ScopedAlertAnswerer answerer([](const AlertQuestion&) { return -1; });
    BAlert* alert = new BAlert("error", "error while moving items", "ok", NULL, NULL,
                               B_WIDTH_AS_USUAL, B_STOP_ALERT);
    ASSERT_NE(alert->TextView(), nullptr);
    EXPECT_STREQ(alert->TextView()->Text(), "error while moving items");
    EXPECT_FALSE(alert->TextView()->IsEditable());
    EXPECT_TRUE(alert->TextView()->IsSelectable());
    // Adding 1 to a strict comparison lets the text end level with the button: with the button's
    // right edge at 300, a text edge of 300 passes and 301 does not.
    EXPECT_LT(alert->TextView()->Frame().right, alert->ButtonAt(0)->Frame().right + 1);
    // Returns with the alert still open, so its pixels can be read from this thread once the
    // display is idle and the window is locked.
    ASSERT_EQ(alert->Go(NULL), B_OK);
    ASSERT_EQ(headless::WaitForIdle(), B_OK);
    ASSERT_TRUE(alert->Lock());
    // The red disc of the stop icon, left of the text, over the darker strip.
    const rgb_color icon = BPrivate::WindowAccess::PixelAt(alert, 20, 22);
    const rgb_color strip = BPrivate::WindowAccess::PixelAt(alert, 2, 60);
    alert->Unlock();
    // Loose limits for a clearly red pixel, so the icon's exact shade may vary.
    EXPECT_GT(icon.red, 180);
    EXPECT_LT(icon.green, 80);
    EXPECT_TRUE(SameColor(strip, tint_color(ui_color(B_PANEL_BACKGROUND_COLOR), B_DARKEN_1_TINT)));
    // Nobody presses the button in this test, so a quit request closes the alert. It is posted
    // after the unlock and handled on the alert's own thread.
    BMessenger(alert).SendMessage(B_QUIT_REQUESTED);
}

// Event routing: mouse transit between views, pointer capture, focus and
// keys, shortcuts, messages passing up the view chain, the wheel, pulse,
// tracking loops and drag sessions between two windows.
#include "ViewFixture.h"

#include <AppDefs.h>
#include <Bitmap.h>
#include <InterfaceDefs.h>
#include <Messenger.h>
#include <OS.h>
#include <View.h>
#include <Window.h>
#include <private/interface/HeadlessDisplay.h>

#include <gtest/gtest.h>

using namespace view_test;
namespace headless = BPrivate::headless;

namespace {

using Entries = std::vector<std::string>;

// Two sibling views side by side under a parent that covers the window.
struct Siblings {
    // The window's frame runs from 100 to 299 and from 100 to 199, so its content is 200 by 100.
    // The children take x 0 to 49 and 50 to 99 of its upper half, so a point such as (150, 80)
    // hits the parent alone.
    Siblings() : window(BRect(100, 100, 299, 199)) {
        parent = new RecordingView(BRect(0, 0, 199, 99), "parent", &log, B_FOLLOW_ALL);
        left = new RecordingView(BRect(0, 0, 49, 49), "left", &log);
        right = new RecordingView(BRect(50, 0, 99, 49), "right", &log);
        parent->AddChild(left);
        parent->AddChild(right);
        window->AddChild(parent);
        window.Show();
        // Show returns after a round trip through the window, so the entries from attaching and
        // the first draw are in the log by now. Dropping them here lets the tests compare the log
        // with an exact list.
        log.Clear();
    }
    // Redraws do not depend on the input alone, so their entries are left out before a test
    // compares the exact order of the rest.
    Entries Input() const {
        Entries out;
        for (const std::string& entry : log.Entries()) {
            if (entry.find(":Draw") == std::string::npos)
                out.push_back(entry);
        }
        return out;
    }
    // Declared before window so that it is destroyed after it: the views still log their detach
    // hooks while the window quits.
    EventLog log;
    TestWindow window;
    // The window owns the three views once the parent is added, so these pointers are good only as
    // long as the window lives.
    RecordingView* parent;
    RecordingView* left;
    RecordingView* right;
};

// Polls until the log has an entry starting with prefix, or fails after 5 s.
bool WaitForEntry(const EventLog& log, const std::string& prefix) {
    // Times are in microseconds: 5000000 is five seconds, and the loop below looks again every 2
    // ms. Use this instead of Sync for things that come from a timer, or while a hook keeps the
    // window thread busy and it cannot answer a ping.
    const bigtime_t deadline = system_time() + 5000000;
    while (system_time() < deadline) {
        if (!log.Matching(prefix).empty())
            return true;
        snooze(2000);
    }
    return false;
}

// The first two points lie in left, (60, 10) in right and (150, 80) only in the parent. On each
// crossing the view that is left hears "exited" before the new one hears "entered", and the parent
// hears nothing while the pointer is over a child.
TEST(ViewEvents, TransitCodesBetweenSiblings) {
    Siblings s;
    s.window.Post(MouseMessage(B_MOUSE_MOVED, BPoint(10, 10)));
    s.window.Post(MouseMessage(B_MOUSE_MOVED, BPoint(20, 20)));
    s.window.Post(MouseMessage(B_MOUSE_MOVED, BPoint(60, 10)));
    s.window.Post(MouseMessage(B_MOUSE_MOVED, BPoint(150, 80)));
    // x 250 is beyond the content's last column, 199, so no view is entered and the parent gets
    // just its exit.
    s.window.Post(MouseMessage(B_MOUSE_MOVED, BPoint(250, 80), 0, B_EXITED_VIEW));
    s.window.Sync();
    EXPECT_EQ(s.Input(), (Entries{"left:MouseMoved:entered", "left:MouseMoved:inside",
                                  "left:MouseMoved:exited", "right:MouseMoved:entered",
                                  "right:MouseMoved:exited", "parent:MouseMoved:entered",
                                  "parent:MouseMoved:exited"}));
}

// Right starts at x 50, so the window point (60, 12) becomes (10, 12) in its coordinates. The hook
// also reads "where" from the current message, which must agree with the argument.
TEST(ViewEvents, ButtonsGoToTheViewUnderThePointerInItsCoordinates) {
    Siblings s;
    BPoint where;
    s.right->mouseDown = [&](BView* view, BPoint) {
        view->Window()->CurrentMessage()->FindPoint("where", &where);
    };
    s.window.Post(MouseMessage(B_MOUSE_DOWN, BPoint(60, 12), B_PRIMARY_MOUSE_BUTTON));
    s.window.Post(MouseMessage(B_MOUSE_UP, BPoint(61, 13)));
    s.window.Sync();
    EXPECT_EQ(s.Input(), (Entries{"right:MouseDown:10,12", "right:MouseUp:11,13"}));
    EXPECT_EQ(where, BPoint(10, 12)) << "the message's where is the view's";
}

// The press in left starts the capture. At (60, 10) left gets its exit and right still gets its
// enter; at (70, 10) right hears "inside" and left, through the capture, "outside". The release
// goes to left alone, as (70, 10) in its coordinates, which are the window's.
TEST(ViewEvents, MouseEventMaskCapturesThePointerUntilButtonsGoUp) {
    Siblings s;
    s.left->mouseDown = [](BView* view, BPoint) {
        view->SetMouseEventMask(B_POINTER_EVENTS, B_LOCK_WINDOW_FOCUS);
    };
    s.window.Post(MouseMessage(B_MOUSE_MOVED, BPoint(10, 10)));
    s.window.Post(MouseMessage(B_MOUSE_DOWN, BPoint(10, 10), B_PRIMARY_MOUSE_BUTTON));
    s.window.Post(MouseMessage(B_MOUSE_MOVED, BPoint(60, 10), B_PRIMARY_MOUSE_BUTTON));
    s.window.Post(MouseMessage(B_MOUSE_MOVED, BPoint(70, 10), B_PRIMARY_MOUSE_BUTTON));
    s.window.Post(MouseMessage(B_MOUSE_UP, BPoint(70, 10)));
    // This second press shows that the release ended the capture: it goes to right, the view under
    // the pointer, as (20, 10).
    s.window.Post(MouseMessage(B_MOUSE_DOWN, BPoint(70, 10), B_PRIMARY_MOUSE_BUTTON));
    s.window.Sync();
    EXPECT_EQ(s.Input(),
              (Entries{"left:MouseMoved:entered", "left:MouseDown:10,10", "left:MouseMoved:exited",
                       "right:MouseMoved:entered", "right:MouseMoved:inside",
                       "left:MouseMoved:outside", "left:MouseUp:70,10", "right:MouseDown:20,10"}));
}

// "x" is logged by the focus view and then by the parent, which does not pass it further. Tab is
// logged by the focus view but never reaches the parent, since it is used to move the focus. Left
// gets "x", right gets "y", and shift-tab returns to left.
TEST(ViewEvents, KeysGoToTheFocusAndTabMovesIt) {
    Siblings s;
    s.window.Locked([&] {
        // RecordingView's default flags lack B_NAVIGABLE, without which Tab would not stop at
        // these views. It is or-ed in so that the drawing and frame event flags stay set.
        s.left->SetFlags(s.left->Flags() | B_NAVIGABLE);
        s.right->SetFlags(s.right->Flags() | B_NAVIGABLE);
        s.left->MakeFocus();
        EXPECT_TRUE(s.left->IsFocus());
        EXPECT_EQ(s.window->CurrentFocus(), s.left);
    });
    // Makes RecordingView call BView::KeyDown after logging. Both the pass to the parent and the
    // Tab navigation happen there.
    s.left->passKeysUp = true;
    s.right->passKeysUp = true;
    s.window.Post(KeyMessage("x"));
    s.window.Post(KeyMessage("\t"));
    s.window.Post(KeyMessage("y"));
    s.window.Post(KeyMessage("\t", B_SHIFT_KEY));
    s.window.Sync();
    EXPECT_EQ(s.Input(), (Entries{"left:KeyDown:x", "parent:KeyDown:x", "left:KeyDown:\t",
                                  "right:KeyDown:y", "parent:KeyDown:y", "right:KeyDown:\t"}));
    s.window.Locked([&] { EXPECT_TRUE(s.left->IsFocus()) << "shift-tab went back"; });
}

// With B_KEYBOARD_EVENTS "a" goes to right although left has the focus. With B_SUSPEND_VIEW_FOCUS
// "b" reaches neither view, so it is missing from the expected list.
TEST(ViewEvents, CaptureCanTakeOrSuspendTheKeys) {
    Siblings s;
    s.window.Locked([&] {
        s.left->MakeFocus();
        s.right->SetMouseEventMask(B_KEYBOARD_EVENTS);
    });
    s.window.Post(KeyMessage("a"));
    // Waits until "a" has been handled under the first mask, because the next line replaces that
    // mask.
    s.window.Sync();
    s.window.Locked([&] { s.right->SetMouseEventMask(B_POINTER_EVENTS, B_SUSPEND_VIEW_FOCUS); });
    s.window.Post(KeyMessage("b"));
    // Right still holds the pointer, so it gets this release although (10, 10) lies in left: 10 -
    // 50 gives x -40. The release ends the capture, and "c" goes to the focus again.
    s.window.Post(MouseMessage(B_MOUSE_UP, BPoint(10, 10)));
    s.window.Post(KeyMessage("c"));
    s.window.Sync();
    EXPECT_EQ(s.Input(), (Entries{"right:KeyDown:a", "right:MouseUp:-40,10", "left:KeyDown:c"}));
}

// Of the three keys, the plain "s" and the one with command and shift reach left as key presses,
// since neither matches a shortcut added with no extra modifiers. Only command with "s" sends
// 'save', hence two KeyDown entries and one Message.
TEST(ViewEvents, ShortcutsNeedCommandAndReachTheirTarget) {
    Siblings s;
    // Right logs and takes a message only if its code is listed here; otherwise 'save' would pass
    // up the chain.
    s.right->handled = {'save'};
    s.window.Locked([&] {
        s.window->AddShortcut('s', 0, new BMessage('save'), s.right);
        s.left->MakeFocus();
        // The shortcut was added with a small "s", so this also checks that the lookup ignores
        // case.
        EXPECT_TRUE(s.window->HasShortcut('S', 0));
    });
    s.window.Post(KeyMessage("s"));
    s.window.Post(KeyMessage("s", B_COMMAND_KEY));
    s.window.Post(KeyMessage("s", B_COMMAND_KEY | B_SHIFT_KEY));
    s.window.Sync();
    s.window.Sync(); // the shortcut's message was posted while the keys were handled
    EXPECT_EQ(s.log.Matching("left:KeyDown:s").size(), 2u) << "no shortcut without command";
    EXPECT_EQ(s.log.Matching("right:Message").size(), 1u);
}

TEST(ViewEvents, CommandWAsksTheWindowToQuit) {
    EventLog log;
    auto* logging = new LoggingWindow(BRect(100, 100, 199, 199), &log);
    // A refusal keeps the window alive for the checks below. It does not get in the way of the
    // clean-up, because TestWindow's destructor calls Quit itself and does not ask first.
    logging->allowQuit = false;
    TestWindow window(logging);
    window.Show();
    window.Post(KeyMessage("w", B_COMMAND_KEY));
    window.Sync();
    // The first ping may be queued ahead of a message posted while the key is handled. The second
    // is sent after the first was answered, so it comes behind such a message.
    window.Sync();
    EXPECT_EQ(log.Matching("window:QuitRequested").size(), 1u);
    EXPECT_TRUE(BMessenger(logging).IsValid()) << "it refused";
}

// 'ping' is listed by the parent and stops there. 'pong' is listed by neither view and ends at the
// window. The child logs neither, because RecordingView logs only the messages it takes.
TEST(ViewEvents, UnhandledMessagesPassToTheParentThenTheWindow) {
    EventLog log;
    auto* logging = new LoggingWindow(BRect(100, 100, 299, 199), &log);
    TestWindow window(logging);
    auto* parent = new RecordingView(BRect(0, 0, 99, 99), "parent", &log);
    auto* child = new RecordingView(BRect(0, 0, 49, 49), "child", &log);
    parent->handled = {'ping'};
    parent->AddChild(child);
    window->AddChild(parent);
    window.Show();
    log.Clear();
    BMessage ping('ping');
    BMessage pong('pong');
    window.Locked([&] {
        window->PostMessage(&ping, child);
        window->PostMessage(&pong, child);
    });
    window.Sync();
    EXPECT_EQ(log.Matching("parent:Message").size(), 1u);
    // LoggingWindow does not log the ping from Sync, so the one entry is 'pong'.
    EXPECT_EQ(log.Matching("window:Message").size(), 1u);
    EXPECT_TRUE(log.Matching("child:Message").empty());
}

TEST(ViewEvents, WheelGoesToTheViewUnderThePointerAndUp) {
    Siblings s;
    s.parent->handled = {B_MOUSE_WHEEL_CHANGED};
    // The wheel message carries no position, so a move has to come first to tell the window which
    // view the pointer is over.
    s.window.Post(MouseMessage(B_MOUSE_MOVED, BPoint(60, 10)));
    BMessage wheel(B_MOUSE_WHEEL_CHANGED);
    wheel.AddFloat("be:wheel_delta_y", 1);
    s.window.Post(wheel);
    s.window.Sync();
    // Changed only after the first wheel message has been handled, and under the window's lock
    // because the window thread reads this list. The parent's count then stays at one while right
    // gets its own.
    s.window.Locked([&] { s.right->handled = {B_MOUSE_WHEEL_CHANGED}; });
    s.window.Post(wheel);
    s.window.Sync();
    EXPECT_EQ(s.log.Matching("parent:Message").size(), 1u) << "unhandled by right: passed up";
    EXPECT_EQ(s.log.Matching("right:Message").size(), 1u);
}

TEST(ViewEvents, PulseReachesViewsThatNeedIt) {
    EventLog log;
    TestWindow window;
    // The rate is in microseconds, so a pulse is due about every 20 ms, far below the five seconds
    // that WaitForEntry allows.
    window->SetPulseRate(20000);
    window->AddChild(new RecordingView(BRect(0, 0, 9, 9), "pulsed", &log, B_FOLLOW_NONE,
                                       B_WILL_DRAW | B_PULSE_NEEDED));
    window->AddChild(new RecordingView(BRect(10, 0, 19, 9), "still", &log));
    window.Show();
    EXPECT_TRUE(WaitForEntry(log, "pulsed:Pulse"));
    // Looked at only after a pulse is known to have arrived; before that an empty result would
    // prove nothing.
    EXPECT_TRUE(log.Matching("still:Pulse").empty());
}

TEST(ViewEvents, WindowActivationReachesEveryView) {
    EventLog log;
    auto* logging = new LoggingWindow(BRect(100, 100, 199, 199), &log);
    TestWindow window(logging);
    // RecordingView does not override WindowActivated, so this small view logs the hook itself. An
    // entry ends in 1 for active and 0 for inactive.
    struct Activated : BView {
        explicit Activated(EventLog* log) : BView(BRect(0, 0, 9, 9), "a", 0, 0), log(log) {}
        void WindowActivated(bool active) override {
            log->Add(std::string("view:WindowActivated:") + (active ? "1" : "0"));
        }
        EventLog* log;
    };
    window->AddChild(new Activated(&log));
    window.Show();
    BMessage activated(B_WINDOW_ACTIVATED);
    activated.AddBool("active", true);
    window.Post(activated);
    window.Sync();
    window.Locked([&] { EXPECT_TRUE(window->IsActive()); });
    EXPECT_EQ(log.Matching("window:WindowActivated:1").size(), 1u);
    EXPECT_EQ(log.Matching("view:WindowActivated:1").size(), 1u);
}

// The view's background is white, so its inverse is black. (10, 10) is a corner of the outline and
// (29, 20) lies on its right edge, while (20, 20) is inside and stays white. Ending the tracking
// brings the white back.
TEST(ViewEvents, RectTrackingDrawsAnInvertedOutline) {
    EventLog log;
    TestWindow window;
    auto* view = new RecordingView(BRect(0, 0, 199, 99), "tracker", &log, B_FOLLOW_ALL);
    window->AddChild(view);
    window.Show();
    window.Locked([&] { view->BeginRectTracking(BRect(10, 10, 29, 29)); });
    window.Sync();
    EXPECT_TRUE(SameColor(window.Pixel(10, 10), make_color(0, 0, 0)));
    EXPECT_TRUE(SameColor(window.Pixel(29, 20), make_color(0, 0, 0)));
    EXPECT_TRUE(SameColor(window.Pixel(20, 20), make_color(255, 255, 255)));
    window.Locked([&] { view->EndRectTracking(); });
    window.Sync();
    EXPECT_TRUE(SameColor(window.Pixel(10, 10), make_color(255, 255, 255)));
}

// Through the display server: the scripted pointer as a user moves it.

TEST(ViewEvents, TrackingLoopSeesThePointerThroughGetMouse) {
    EventLog log;
    TestWindow window(BRect(300, 300, 499, 399));
    auto* view = new RecordingView(BRect(0, 0, 199, 99), "loop", &log, B_FOLLOW_ALL);
    // The hook runs on the window thread and keeps it busy until the button is up, while the test
    // thread moves the pointer. The test therefore follows it through the log and not with Sync.
    view->mouseDown = [&](BView* self, BPoint) {
        BPoint where;
        uint32 buttons = 0;
        // Ends the loop even if the release is never seen, so that the window can still be quit at
        // the end of the test.
        const bigtime_t deadline = system_time() + 5000000;
        do {
            // The last argument makes GetMouse look at the mouse messages waiting in the queue,
            // which the window cannot dispatch while this hook runs.
            self->GetMouse(&where, &buttons, true);
            snooze(2000);
        } while (buttons != 0 && system_time() < deadline);
        log.Add("loop:end:" + std::to_string(static_cast<int>(where.x)) + "," +
                std::to_string(static_cast<int>(where.y)));
    };
    window->AddChild(view);
    window.Show();
    headless::MoveMouse(BPoint(310, 310));
    headless::PressButtons(B_PRIMARY_MOUSE_BUTTON);
    // RecordingView logs the press before it calls the hook. Waiting for that entry makes sure the
    // press was handled before the pointer moves on.
    ASSERT_TRUE(WaitForEntry(log, "loop:MouseDown"));
    headless::MoveMouse(BPoint(350, 340));
    headless::ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    ASSERT_TRUE(WaitForEntry(log, "loop:end"));
    // The window's content starts at screen point (300, 300), so (350, 340) is (50, 40) in the
    // view.
    EXPECT_EQ(log.Matching("loop:end"), (Entries{"loop:end:50,40"}));
    ASSERT_EQ(headless::WaitForIdle(5000000), B_OK);
}

// The parameter chooses what is dragged: false for a plain rectangle, true for a bitmap.
class ViewDragSessions : public ::testing::TestWithParam<bool> {};

// The press in the source window starts the drag from its MouseDown hook. The pointer then crosses
// the gap between the windows, x 250 to 399, and is released over the target.
TEST_P(ViewDragSessions, DropReachesTheViewInTheOtherWindow) {
    const bool withBitmap = GetParam();
    EventLog log;
    TestWindow source(BRect(50, 50, 249, 149), 0, "source");
    TestWindow target(BRect(400, 50, 599, 149), 0, "target");
    auto* from = new RecordingView(BRect(0, 0, 199, 99), "from", &log, B_FOLLOW_ALL);
    from->mouseDown = [withBitmap](BView* view, BPoint where) {
        BMessage drag('drag');
        drag.AddString("payload", "hello");
        if (withBitmap) {
            // DragMessage takes over the bitmap, so it is not deleted here. The point (8, 8) is
            // the spot in the 16 by 16 image that sits under the pointer.
            auto* image = new BBitmap(BRect(0, 0, 15, 15), B_RGBA32);
            view->DragMessage(&drag, image, BPoint(8, 8));
        } else
            view->DragMessage(&drag, BRect(where.x - 5, where.y - 5, where.x + 5, where.y + 5));
    };
    // Takes only a 'drag' message that was really dropped and leaves the rest to RecordingView.
    // The result is kept as text with the payload and the point, so one comparison checks both.
    struct Drop : RecordingView {
        using RecordingView::RecordingView;
        void MessageReceived(BMessage* message) override {
            if (message->what == 'drag' && message->WasDropped()) {
                const char* payload = "";
                message->FindString("payload", &payload);
                // The drop point is in screen coordinates: (460, 95) less the target's origin
                // (400, 50) gives (60, 45).
                BPoint point = message->DropPoint();
                ConvertFromScreen(&point);
                dropped = std::string(payload) + "@" + std::to_string(static_cast<int>(point.x)) +
                          "," + std::to_string(static_cast<int>(point.y));
                BLooper* looper = NULL;
                replyTo = message->ReturnAddress().Target(&looper);
                return;
            }
            RecordingView::MessageReceived(message);
        }
        std::string dropped;
        BHandler* replyTo = NULL;
    };
    auto* to = new Drop(BRect(0, 0, 199, 99), "to", &log, B_FOLLOW_ALL);
    source->AddChild(from);
    target->AddChild(to);
    source.Show();
    target.Show();
    headless::MoveMouse(BPoint(100, 100));
    headless::PressButtons(B_PRIMARY_MOUSE_BUTTON);
    // Lets the press be handled, and so the drag begin, before the pointer leaves the source
    // window.
    ASSERT_EQ(headless::WaitForIdle(5000000), B_OK);
    headless::MoveMouse(BPoint(300, 100));
    headless::MoveMouse(BPoint(450, 90));
    headless::MoveMouse(BPoint(460, 95));
    headless::ReleaseButtons(B_PRIMARY_MOUSE_BUTTON);
    ASSERT_EQ(headless::WaitForIdle(5000000), B_OK);
    EXPECT_FALSE(log.Matching("to:MouseMoved:entered:drag").empty());
    // The target's window thread writes these fields, so they are read under its lock.
    target.Locked([&] {
        EXPECT_EQ(to->dropped, "hello@60,45");
        EXPECT_EQ(to->replyTo, from) << "replies go to the view that started the drag";
    });
}

// The last argument names the two cases Rect and Bitmap in the test output, in place of their
// index.
INSTANTIATE_TEST_SUITE_P(Drags, ViewDragSessions, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Bitmap" : "Rect");
                         });

} // namespace

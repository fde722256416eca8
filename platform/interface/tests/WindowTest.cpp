// BWindow as a looper: size limits, frame hooks, update control, quitting,
// locking from other threads, its thread's name and the current message.
#include "ViewFixture.h"

#include <AppDefs.h>
#include <Application.h>
#include <MessageRunner.h>
#include <Messenger.h>
#include <OS.h>
#include <View.h>
#include <Window.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace view_test;

namespace {

// One resize request and the size expected after clamping. Width and height are clamped
// separately: "mixed" asks for 50 x 500 and gets 100 x 200.
struct LimitRow {
    const char* name;
    float width, height;       // asked for
    float gotWidth, gotHeight; // the limits (100..300 x 50..200) applied
};

class WindowSizeLimits : public ::testing::TestWithParam<LimitRow> {};

TEST_P(WindowSizeLimits, ResizeToStaysWithinTheLimits) {
    const LimitRow& row = GetParam();
    // A BRect's width is right minus left, so this window starts at 149 x 99, already inside the
    // limits set next.
    TestWindow window(BRect(100, 100, 249, 199));
    window->SetSizeLimits(100, 300, 50, 200);
    window->ResizeTo(row.width, row.height);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, row.gotWidth, row.gotHeight)) << row.name;
    // Clamping changes the size only; the top left corner must stay where it was.
    EXPECT_EQ(window->Frame().LeftTop(), BPoint(100, 100));
}

INSTANTIATE_TEST_SUITE_P(Limits, WindowSizeLimits,
                         ::testing::Values(LimitRow{"inside", 200, 120, 200, 120},
                                           LimitRow{"too_small", 10, 10, 100, 50},
                                           LimitRow{"too_large", 900, 900, 300, 200},
                                           LimitRow{"mixed", 50, 500, 100, 200}),
                         [](const ::testing::TestParamInfo<LimitRow>& info) {
                             // The row name becomes part of the test's name, so it must be unique
                             // and use only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(Window, NewLimitsApplyToThePresentSizeAndUserResizes) {
    EventLog log;
    auto* logging = new LoggingWindow(BRect(100, 100, 399, 299), &log);
    TestWindow window(logging);
    // The window starts at 299 x 199, so the new maximums shrink it to 200 x 150 at once, without
    // a call to ResizeTo.
    window->SetSizeLimits(50, 200, 50, 150);
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 200, 150));
    float minWidth, maxWidth, minHeight, maxHeight;
    window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    EXPECT_EQ(maxWidth, 200);
    EXPECT_EQ(minHeight, 50);
    window.Show();
    // Stands in for a resize by the user. The width of 10 is below the minimum and becomes 50,
    // while the height of 100 is within the limits and stays.
    BMessage resized(B_WINDOW_RESIZED);
    resized.AddInt32("width", 10);
    resized.AddInt32("height", 100);
    window.Post(resized);
    window.Sync();
    window.Locked([&] { EXPECT_EQ(window->Bounds(), BRect(0, 0, 50, 100)); });
    EXPECT_EQ(
        log.Matching("window:FrameResized"),
        (std::vector<std::string>{"window:FrameResized:200,150", "window:FrameResized:50,100"}));
}

TEST(Window, MovesReachFrameMovedAndConversions) {
    EventLog log;
    auto* logging = new LoggingWindow(BRect(100, 100, 199, 199), &log);
    TestWindow window(logging);
    window->MoveTo(BPoint(200, 150));
    EXPECT_EQ(window->Frame(), BRect(200, 150, 299, 249));
    // The window's corner is now at (200, 150), so window point (1, 2) is screen point (201, 152).
    // The next check subtracts the same offset.
    EXPECT_EQ(window->ConvertToScreen(BPoint(1, 2)), BPoint(201, 152));
    EXPECT_EQ(window->ConvertFromScreen(BRect(201, 152, 210, 160)), BRect(1, 2, 10, 10));
    window.Show();
    // This move comes in as a message rather than through MoveTo, and must update the frame as
    // well as call the hook.
    BMessage moved(B_WINDOW_MOVED);
    moved.AddPoint("where", BPoint(30, 40));
    window.Post(moved);
    window.Sync();
    EXPECT_EQ(log.Matching("window:FrameMoved"),
              (std::vector<std::string>{"window:FrameMoved:200,150", "window:FrameMoved:30,40"}));
    window.Locked([&] { EXPECT_EQ(window->Frame().LeftTop(), BPoint(30, 40)); });
}

TEST(Window, ResizingRelaysOutViewsAndRedraws) {
    // The log is declared before the window, so it is destroyed after it. Quitting the window in
    // TestWindow's destructor can still call hooks that write to the log.
    EventLog log;
    TestWindow window(BRect(100, 100, 199, 199));
    auto* view = new RecordingView(BRect(0, 0, 99, 99), "all", &log, B_FOLLOW_ALL);
    view->fill = make_color(0, 0, 255);
    window->AddChild(view);
    window.Show();
    // The width goes from 99 to 149, and the view follows because B_FOLLOW_ALL ties it to all four
    // sides.
    window.Locked([&] { window->ResizeBy(50, 0); });
    window.Sync();
    EXPECT_EQ(view->Frame(), BRect(0, 0, 149, 99));
    // x = 140 lies beyond the old right edge of 99, so blue there shows that the newly exposed
    // part was drawn.
    EXPECT_TRUE(SameColor(window.Pixel(140, 50), make_color(0, 0, 255)));
}

TEST(Window, DisableUpdatesNests) {
    EventLog log;
    TestWindow window;
    auto* view = new RecordingView(BRect(0, 0, 49, 49), "view", &log);
    window->AddChild(view);
    window.Show();
    // Drops the entries from the first showing, so that only draws caused below are counted.
    log.Clear();
    // Two disables and one enable leave updates disabled once. Doing it all under one lock keeps
    // the window thread from drawing in between.
    window.Locked([&] {
        window->DisableUpdates();
        window->DisableUpdates();
        view->Invalidate();
        window->EnableUpdates();
    });
    window.Sync();
    EXPECT_TRUE(log.Matching("view:Draw").empty()) << "still disabled once";
    window.Locked([&] { window->EnableUpdates(); });
    window.Sync();
    // The invalidation made while updates were off is kept, and leads to one draw after the last
    // enable.
    EXPECT_EQ(log.Matching("view:Draw").size(), 1u);
}

TEST(Window, UpdateIfNeededDrawsBeforeReturning) {
    EventLog log;
    TestWindow window;
    auto* view = new RecordingView(BRect(0, 0, 49, 49), "view", &log);
    // Does its work inside a message handler on the window thread, where an ordinary update would
    // have to wait until the handler returns.
    struct Trigger : BView {
        Trigger(BView* target, EventLog* log)
            : BView(BRect(60, 0, 69, 9), "trigger", 0, 0), target(target), log(log) {}
        void MessageReceived(BMessage* message) override {
            if (message->what != 'updt') {
                BView::MessageReceived(message);
                return;
            }
            target->Invalidate();
            Window()->UpdateIfNeeded();
            // Records how many draws have happened at this moment. With a deferred draw the entry
            // would be "trigger:after:0" instead of "trigger:after:1".
            log->Add("trigger:after:" + std::to_string(log->Matching("view:Draw").size()));
        }
        BView* target;
        EventLog* log;
    };
    auto* trigger = new Trigger(view, &log);
    window->AddChild(view);
    window->AddChild(trigger);
    window.Show();
    log.Clear();
    BMessage update('updt');
    // Naming trigger as the handler sends the message to that view instead of the window.
    window.Locked([&] { window->PostMessage(&update, trigger); });
    window.Sync();
    EXPECT_EQ(log.Matching("trigger:after"), (std::vector<std::string>{"trigger:after:1"}));
}

TEST(Window, ThreadIsNamedAfterTheTitleAndLocksFromOtherThreads) {
    TestWindow window(BRect(0, 0, 99, 99), 0, "Files");
    window.Show();
    thread_info info;
    ASSERT_EQ(get_thread_info(window->Thread(), &info), B_OK);
    // The thread name is the title with "w>" in front.
    EXPECT_STREQ(info.name, "w>Files");
    EXPECT_STREQ(window->Title(), "Files");
    bool locked = false;
    std::thread other([&] {
        locked = window->Lock();
        if (locked) {
            // find_thread(NULL) gives the calling thread, so this checks that the lock belongs to
            // the helper thread and not to the window's own thread.
            EXPECT_EQ(window->LockingThread(), find_thread(NULL));
            window->SetTitle("Other");
            window->Unlock();
        }
    });
    // The join must come before locked is read, since the helper thread writes it.
    other.join();
    EXPECT_TRUE(locked);
    window.Locked([&] { EXPECT_STREQ(window->Title(), "Other"); });
}

TEST(Window, QuitFromAnotherThreadEndsTheWindow) {
    // A plain BWindow is used because the test quits it itself; TestWindow's destructor would use
    // the pointer again after Quit had deleted the window.
    auto* window = new BWindow(BRect(0, 0, 99, 99), "quitting", B_TITLED_WINDOW, 0);
    window->Show();
    BMessenger messenger(window);
    ASSERT_TRUE(messenger.IsValid());
    ASSERT_TRUE(window->Lock());
    window->Quit();
    // The messenger was made before Quit, so it can be asked now that the window pointer is no
    // longer valid. The target must be gone as soon as Quit returns.
    EXPECT_FALSE(messenger.IsValid());
}

TEST(Window, QuitRequestedCanRefuseTheCloseBox) {
    EventLog log;
    auto* logging = new LoggingWindow(BRect(0, 0, 99, 99), &log);
    // Set before Show, while no window thread is running that could read it. The refusal does not
    // block cleanup, because Quit ends the window without asking QuitRequested.
    logging->allowQuit = false;
    TestWindow window(logging);
    window.Show();
    window.Post(BMessage(B_QUIT_REQUESTED));
    window.Sync();
    EXPECT_EQ(log.Matching("window:QuitRequested").size(), 1u);
    EXPECT_TRUE(BMessenger(logging).IsValid());
}

TEST(Window, CurrentMessageIsTheOneBeingHandled) {
    EventLog log;
    TestWindow window;
    auto* view = new RecordingView(BRect(0, 0, 99, 99), "view", &log);
    int32 buttons = 0;
    view->mouseDown = [&](BView* self, BPoint) {
        // MouseDown receives only the point, so the buttons must come from the message being
        // handled. The variable starts at 0, so a failed lookup would not pass the check below.
        self->Window()->CurrentMessage()->FindInt32("buttons", &buttons);
    };
    window->AddChild(view);
    window.Show();
    window.Post(MouseMessage(B_MOUSE_DOWN, BPoint(5, 5), B_SECONDARY_MOUSE_BUTTON));
    window.Sync();
    EXPECT_EQ(buttons, static_cast<int32>(B_SECONDARY_MOUSE_BUTTON));
}

TEST(Window, ShowAndHideNestAndLookAndFeelFollowTheType) {
    TestWindow window(BRect(0, 0, 99, 99));
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(window->Look(), B_TITLED_WINDOW_LOOK);
    EXPECT_EQ(window->Feel(), B_NORMAL_WINDOW_FEEL);
    window.Show();
    // Show and Hide are counted: the extra Show absorbs the first Hide, the second Hide really
    // hides the window, and the last Show brings it back.
    window.Locked([&] {
        window->Show();
        window->Hide();
        EXPECT_FALSE(window->IsHidden());
        window->Hide();
        EXPECT_TRUE(window->IsHidden());
        window->Show();
        window->SetFeel(B_FLOATING_APP_WINDOW_FEEL);
        EXPECT_TRUE(window->IsFloating());
        // The type follows from look and feel together. A titled look with a floating feel matches
        // no named type; once the look is floating too, the pair is B_FLOATING_WINDOW.
        EXPECT_EQ(window->Type(), B_UNTYPED_WINDOW);
        window->SetLook(B_FLOATING_WINDOW_LOOK);
        EXPECT_EQ(window->Type(), B_FLOATING_WINDOW);
    });
}

TEST(Window, ArchiveRoundTrip) {
    TestWindow window(BRect(10, 20, 109, 219), B_NOT_ZOOMABLE, "archived");
    window->AddChild(new BView(BRect(0, 0, 9, 9), "inside", B_FOLLOW_NONE, 0));
    BMessage archive;
    // The true asks for a deep archive, which includes child views; the FindView check at the end
    // depends on it.
    ASSERT_EQ(window->Archive(&archive, true), B_OK);
    auto* copy = dynamic_cast<BWindow*>(BWindow::Instantiate(&archive));
    ASSERT_NE(copy, nullptr);
    // Takes over the copy so that it is quit too, after the check that it is not null.
    TestWindow owned(copy);
    EXPECT_EQ(copy->Frame(), BRect(10, 20, 109, 219));
    EXPECT_STREQ(copy->Title(), "archived");
    EXPECT_EQ(copy->Flags(), static_cast<uint32>(B_NOT_ZOOMABLE));
    EXPECT_NE(copy->FindView("inside"), nullptr);
}

TEST(Window, ArchivedFramesAreBoundedBeforeAnythingIsAllocated) {
    BMessage archive;
    archive.AddString("class", "BWindow");
    // The archive is built by hand with just a class and a frame. The width of 1e9 must come back
    // as 8191, while the height of 10 is left alone.
    archive.AddRect("_frame", BRect(0, 0, 1e9f, 10));
    auto* huge = dynamic_cast<BWindow*>(BWindow::Instantiate(&archive));
    ASSERT_NE(huge, nullptr);
    TestWindow owned(huge);
    EXPECT_EQ(huge->Bounds(), BRect(0, 0, 8191, 10));
}

// The windows of the process, as the application lists them.
std::vector<BWindow*> ListedWindows(const BApplication& application) {
    // The list is read index by index, so no window should be made or quit while this runs.
    std::vector<BWindow*> windows;
    for (int32 i = 0; i < application.CountWindows(); i++)
        windows.push_back(application.WindowAt(i));
    return windows;
}

TEST(Window, TheApplicationListsWindowsInTheOrderMadeUntilTheyQuit) {
    // The application is made before the windows and, as a local declared first, destroyed after
    // the two TestWindows.
    BApplication application("application/x-vnd.corvane-window-list-test");
    ASSERT_EQ(application.InitCheck(), B_OK);
    TestWindow first(BRect(0, 0, 99, 99), 0, "first");
    TestWindow second(BRect(0, 0, 99, 99), 0, "second");
    auto* third = new BWindow(BRect(0, 0, 99, 99), "third", B_TITLED_WINDOW, 0);
    third->Show();
    // The first two windows have not been shown, yet they are listed along with the running third.
    EXPECT_EQ(ListedWindows(application),
              (std::vector<BWindow*>{first.Get(), second.Get(), third}));
    EXPECT_EQ(application.WindowAt(-1), nullptr);
    EXPECT_EQ(application.WindowAt(application.CountWindows()), nullptr);

    ASSERT_TRUE(third->Lock());
    third->Quit();
    // The entry must be gone once Quit returns, with the others still in order.
    EXPECT_EQ(ListedWindows(application), (std::vector<BWindow*>{first.Get(), second.Get()}));
}

// The application's quit asks each window; one refusal keeps everything.
class QuittingApplication : public BApplication {
public:
    explicit QuittingApplication(EventLog* log)
        : BApplication("application/x-vnd.corvane-window-test"), fLog(log) {}

    // Starts the sequence: the first quit request is refused by the window, then 'agre' makes the
    // window willing and asks again.
    void ReadyToRun() override {
        fWindow = new LoggingWindow(BRect(0, 0, 99, 99), fLog);
        fWindow->allowQuit = false;
        fWindow->Show();
        fWindowMessenger = BMessenger(fWindow);
        // Both messages go to the application's own queue in this order, so the refused quit is
        // over before 'agre' is handled.
        PostMessage(B_QUIT_REQUESTED);
        PostMessage('agre');
        BMessage timeout('tout');
        // One message after 10,000,000 microseconds, or 10 seconds, ends the run if the second
        // quit never succeeds. Deleting the runner would cancel it, so it is kept in a member.
        fTimeout = std::make_unique<BMessageRunner>(BMessenger(this), &timeout, 10000000, 1);
    }

    void MessageReceived(BMessage* message) override {
        if (message->what == 'agre') {
            // True only if the window was asked and is still alive; the prefix "window:Quit"
            // matches the QuitRequested entries.
            refusedFirst = fWindowMessenger.IsValid() && !fLog->Matching("window:Quit").empty();
            // LockTarget fails if the window is gone, so fWindow is used only while it is valid.
            // The lock is needed because the window thread reads allowQuit.
            if (fWindowMessenger.LockTarget()) {
                fWindow->allowQuit = true;
                fWindow->Unlock();
            }
            PostMessage(B_QUIT_REQUESTED);
            return;
        }
        if (message->what == 'tout') {
            timedOut = true;
            // Quits directly, since another B_QUIT_REQUESTED could be refused again.
            Quit();
            return;
        }
        BApplication::MessageReceived(message);
    }

    bool refusedFirst = false;
    bool timedOut = false;
    BMessenger fWindowMessenger;

private:
    EventLog* fLog;                // borrowed
    LoggingWindow* fWindow = NULL; // owned by its own thread once shown
    std::unique_ptr<BMessageRunner> fTimeout;
};

TEST(Window, QuittingTheApplicationAsksEveryWindow) {
    EventLog log;
    QuittingApplication application(&log);
    ASSERT_EQ(application.InitCheck(), B_OK);
    // Run processes messages on this thread and returns after the application quits, so the fields
    // can be read below.
    application.Run();
    EXPECT_FALSE(application.timedOut);
    EXPECT_TRUE(application.refusedFirst);
    // One request was refused and one accepted.
    EXPECT_EQ(log.Matching("window:QuitRequested").size(), 2u);
    EXPECT_FALSE(application.fWindowMessenger.IsValid()) << "the window quit with the application";
}

} // namespace

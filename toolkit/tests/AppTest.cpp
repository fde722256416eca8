// The application and window base: window counting through a real
// application run (every way a window can close), the "Quit" item, the
// window's preparation and minimum size, and the application menu.

#include "PackFixture.h"

#include <AppDefs.h>
#include <Application.h>
#include <Bitmap.h>
#include <Font.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <OS.h>
#include <SeparatorItem.h>
#include <Window.h>

#include <gtest/gtest.h>

#include "App.h"
#include "AppMainView.h"
#include "AppWindow.h"
#include "BitmapMenuItem.h"
#include "TipsManager.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using pack_test::SizedView;

namespace {

// Runs real applications and windows, whose own threads work while the test watches. In the
// counting tests Run() blocks the test thread, so ReadyToRun() calls onReady, which makes the
// windows and starts a driver thread; the driver closes them through messengers and polls the
// count until it settles. The setup tests skip Run() and add or show windows directly. The window
// count, my_app and KApp::k_app are shared by the whole process, so a test has to close its
// windows before the next one reads them. The polling loops and the watchdog give up after
// kTimeout, 10000000 microseconds or ten seconds.
constexpr bigtime_t kTimeout = 10000000;
const char* const kSignature = "application/x-vnd.corvane-toolkit-test";

// Fails the test and ends the run when Run() does not return in time.
class Watchdog {
public:
    // The application is borrowed and must outlive the watchdog.
    explicit Watchdog(BApplication* app) : fApp(app) {
        // The thread starts in the body, not in the initializer list: fThread is declared before
        // the mutex, the condition and fDone, and the lambda uses all three, so they have to be
        // constructed first.
        fThread = std::thread([this] {
            std::unique_lock<std::mutex> lock(fMutex);
            // With a predicate, wait_for() answers the predicate's value, so false means that the
            // time ran out with fDone still unset; a spurious wake-up only waits again.
            if (!fCondition.wait_for(lock, std::chrono::microseconds(kTimeout),
                                     [this] { return fDone; })) {
                ADD_FAILURE() << "Run() did not return in time";
                // Quit() has to be called with the looper locked, and it ends the loop without
                // asking QuitRequested(), so a refusal can't keep Run() going.
                fApp->Lock();
                fApp->Quit();
                fApp->Unlock();
            }
        });
    }
    // Wakes the thread early when Run() came back in time, then joins it; destroying a std::thread
    // that is still joinable would end the process.
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            // Set under the mutex, so the change can't fall between the waiter's look at fDone and
            // its going to sleep, where the notification would be lost.
            fDone = true;
        }
        fCondition.notify_all();
        fThread.join();
    }

private:
    BApplication* fApp;
    std::thread fThread;
    std::mutex fMutex;
    std::condition_variable fCondition;
    bool fDone = false;
};

// Lets each test supply its own start-up code and counts how often the application is asked to
// quit.
class CountingApp : public KApp {
public:
    CountingApp() : KApp(kSignature) {}
    void ReadyToRun() override {
        if (onReady)
            onReady();
    }
    bool QuitRequested() override {
        // Counted before the base class decides, so a refused request counts too.
        quitRequests++;
        return KApp::QuitRequested();
    }

    std::function<void()> onReady;
    // Atomic because the application's thread raises it while the driver thread reads it.
    std::atomic<int32> quitRequests{0};
};

// A window whose answer to a quit request can be switched while it runs. The switch has no say
// over a direct Quit(), which doesn't ask QuitRequested().
class RefusingWindow : public KAppWindow {
public:
    explicit RefusingWindow(const char* title) : KAppWindow(BRect(50, 50, 249, 149), title) {}
    bool QuitRequested() override { return allowQuit.load(); }

    std::atomic<bool> allowQuit{true};
};

// Waits until the window behind messenger is gone; false on timeout.
bool WaitGone(const BMessenger& messenger) {
    // Looks every 2000 microseconds, so at most 5000 times before giving up.
    for (bigtime_t waited = 0; waited < kTimeout; waited += 2000) {
        if (!messenger.IsValid())
            return true;
        snooze(2000);
    }
    return false;
}

// The count goes down when the window object is destroyed, a moment after its
// messenger stops answering.
bool WaitCount(int32 expected) {
    for (bigtime_t waited = 0; waited < kTimeout; waited += 2000) {
        if (KApp::my_app_count_windows.load() == expected)
            return true;
        snooze(2000);
    }
    // One last look, for a count that got there during the final snooze.
    return KApp::my_app_count_windows.load() == expected;
}

// Quits a window, from any thread, if it is still there.
void QuitWindow(const BMessenger& messenger) {
    // Locking through the messenger fails when the window is already gone, which makes a second
    // call harmless and keeps the looper pointer valid until Quit().
    if (!messenger.LockTarget())
        return;
    BLooper* looper = NULL;
    messenger.Target(&looper);
    // Quit() wants the looper locked and the lock goes away with it, so there is no Unlock() here
    // and the pointer is dead afterwards.
    looper->Quit();
}

// A round trip through the window's queue.
void SyncWith(const BMessenger& messenger) {
    // The window has no handler for this code, so the reply is the system's own. Messages are
    // taken in order, so once it arrives, whatever was queued before the ping has been handled.
    BMessage ping('tsyn');
    BMessage reply;
    EXPECT_EQ(messenger.SendMessage(&ping, &reply, kTimeout, kTimeout), B_OK);
}

// Closing one window must only lower the count from 2 to 1, with no quit request to the
// application. The menu item then has to bring down the window, the application and the tips
// manager.
TEST(KAppCounting, ClosingOneOfTwoKeepsRunningTheQuitItemEndsAll) {
    CountingApp app;
    std::thread driver;
    app.onReady = [&] {
        // Started (unless an earlier run of this process shut it down
        // already), so that Quit has a service to shut down.
        tips_manager();
        auto* first = new KAppWindow(BRect(50, 50, 249, 149), "first");
        auto* second = new KAppWindow(BRect(80, 80, 279, 179), "second");
        auto* secondFile = new BMenu("File");
        // The menu has to be in place before AddWindow(), which is when the "Quit" item is
        // appended to it.
        second->AddFileMenu(secondFile);
        app.AddWindow(first);
        app.AddWindow(second);
        const BMessenger toFirst(first);
        const BMessenger toSecond(second);
        // Messengers and pointers are captured by value because onReady returns, and its locals
        // die, while the thread still runs. The application is captured by reference, as it
        // outlives the join below.
        driver = std::thread([&app, toFirst, toSecond, second, secondFile] {
            toFirst.SendMessage(B_QUIT_REQUESTED);
            EXPECT_TRUE(WaitGone(toFirst));
            EXPECT_TRUE(WaitCount(1));
            EXPECT_EQ(app.quitRequests.load(), 0);
            // The "Quit" item asks the application, which closes the rest.
            if (toSecond.LockTarget()) {
                // Holding the window's lock keeps the window and its menu alive while the raw
                // pointers are used. "Quit" is the last item, after a separator.
                BMenuItem* quit = secondFile->ItemAt(secondFile->CountItems() - 1);
                ASSERT_NE(quit, nullptr);
                quit->Invoke();
                second->Unlock();
            }
        });
    };
    {
        // The inner scope ends the watchdog as soon as Run() returns, so its ten seconds cover
        // Run() and not the join.
        Watchdog watchdog(&app);
        app.Run();
    }
    // The thread was never started if onReady didn't run, and joining it then would throw.
    if (driver.joinable())
        driver.join();
    // A lower bound only: the item's request must arrive, and further ones while the rest closes
    // are allowed.
    EXPECT_GE(app.quitRequests.load(), 1);
    EXPECT_EQ(KApp::my_app_count_windows.load(), 0);
    EXPECT_EQ(KTipsManager::fMainTipsManager, nullptr);
}

// Follows the count from 3 down to 0: an accepted request gives 2, a refused one leaves 2, a
// request together with Quit() gives 1, and a lone Quit() gives 0. Only that last step may ask the
// application to quit.
TEST(KAppCounting, EachWindowCountsDownOnceHoweverItCloses) {
    CountingApp app;
    std::thread driver;
    app.onReady = [&] {
        auto* requested = new RefusingWindow("requested");
        auto* both = new RefusingWindow("both");
        auto* refusing = new RefusingWindow("refusing");
        for (BWindow* window : {static_cast<BWindow*>(requested), static_cast<BWindow*>(both),
                                static_cast<BWindow*>(refusing)})
            EXPECT_TRUE(app.AddWindow(window));
        EXPECT_EQ(KApp::my_app_count_windows.load(), 3);
        const BMessenger toRequested(requested);
        const BMessenger toBoth(both);
        const BMessenger toRefusing(refusing);
        driver = std::thread([&app, toRequested, toBoth, toRefusing, refusing] {
            // A quit request the window accepts.
            toRequested.SendMessage(B_QUIT_REQUESTED);
            EXPECT_TRUE(WaitGone(toRequested));
            EXPECT_TRUE(WaitCount(2));

            // A quit request the window refuses counts for nothing.
            refusing->allowQuit = false;
            toRefusing.SendMessage(B_QUIT_REQUESTED);
            // Without this round trip the checks below could pass simply because the request was
            // still waiting in the queue.
            SyncWith(toRefusing);
            EXPECT_TRUE(toRefusing.IsValid());
            EXPECT_EQ(KApp::my_app_count_windows.load(), 2);

            // A quit request and Quit() on the same window count once.
            toBoth.SendMessage(B_QUIT_REQUESTED);
            // Either close may win the race; if the request got there first, LockTarget() fails
            // and this does nothing.
            QuitWindow(toBoth);
            EXPECT_TRUE(WaitGone(toBoth));
            EXPECT_TRUE(WaitCount(1));
            EXPECT_EQ(app.quitRequests.load(), 0);

            // Quit() alone on the last window quits the application.
            refusing->allowQuit = true;
            QuitWindow(toRefusing);
        });
    };
    {
        Watchdog watchdog(&app);
        app.Run();
    }
    if (driver.joinable())
        driver.join();
    // Exactly one request, sent when the last window went; the three earlier steps added none.
    EXPECT_EQ(app.quitRequests.load(), 1);
    EXPECT_EQ(KApp::my_app_count_windows.load(), 0);
}

// A second KApp made while the first lives must leave the global pointers and the count alone,
// both when it is constructed and when it is destroyed. Only the end of the first clears the
// pointers.
TEST(KAppSetup, SecondKAppReplacesNothing) {
    ASSERT_EQ(my_app, nullptr);
    {
        KApp first(kSignature);
        EXPECT_EQ(my_app, &first);
        EXPECT_EQ(KApp::k_app, &first);
        auto* window = new KAppWindow(BRect(50, 50, 249, 149), "counted");
        ASSERT_TRUE(window->AddToApp());
        EXPECT_EQ(KApp::my_app_count_windows.load(), 1);
        {
            KApp second("application/x-vnd.corvane-toolkit-second");
            EXPECT_EQ(my_app, &first);
            EXPECT_EQ(KApp::k_app, &first);
            EXPECT_EQ(KApp::my_app_count_windows.load(), 1);
        }
        EXPECT_EQ(my_app, &first);
        const BMessenger messenger(window);
        QuitWindow(messenger);
        EXPECT_TRUE(WaitGone(messenger));
        // Waited for inside the block, so the window is gone before its application is destroyed.
        EXPECT_TRUE(WaitCount(0));
    }
    EXPECT_EQ(my_app, nullptr);
    EXPECT_EQ(KApp::k_app, nullptr);
}

// The old window was counted by the first application, the second starts again from 0, and its own
// window makes 1. Closing the old window must leave 1; taking it off the new count would give 0.
TEST(KAppSetup, AWindowOutlivingItsApplicationIsNotCountedByTheNext) {
    // Declared outside the block so that the window can still be reached after its application is
    // gone.
    BMessenger messenger;
    {
        KApp first(kSignature);
        auto* window = new KAppWindow(BRect(50, 50, 249, 149), "outliving");
        ASSERT_TRUE(window->AddToApp());
        messenger = BMessenger(window);
    }
    CountingApp second;
    EXPECT_EQ(KApp::my_app_count_windows.load(), 0);
    auto* counted = new KAppWindow(BRect(80, 80, 279, 179), "counted");
    ASSERT_TRUE(counted->AddToApp());
    QuitWindow(messenger);
    EXPECT_TRUE(WaitGone(messenger));
    EXPECT_TRUE(WaitCount(1));
    const BMessenger toCounted(counted);
    QuitWindow(toCounted);
    EXPECT_TRUE(WaitGone(toCounted));
    EXPECT_TRUE(WaitCount(0));
}

TEST(KAppSetup, AddToAppWithoutKAppShowsNothing) {
    ASSERT_EQ(KApp::k_app, nullptr);
    auto* window = new KAppWindow(BRect(50, 50, 249, 149), "alone");
    EXPECT_FALSE(window->AddToApp());
    EXPECT_TRUE(window->IsHidden());
    // A negative thread id means that the window's loop was never started.
    EXPECT_LT(window->Thread(), 0);
    window->Quit(); // never run: deletes it at once
}

TEST(KAppSetup, AddingTwiceCountsOnce) {
    KApp app(kSignature);
    auto* window = new KAppWindow(BRect(50, 50, 249, 149), "twice");
    auto* file = new BMenu("File");
    window->AddFileMenu(file);
    EXPECT_TRUE(app.AddWindow(window));
    // Adding the window again still reports success, but must neither count it twice nor append a
    // second "Quit".
    EXPECT_TRUE(app.AddWindow(window));
    EXPECT_EQ(KApp::my_app_count_windows.load(), 1);
    const BMessenger messenger(window);
    ASSERT_TRUE(messenger.LockTarget());
    // The menu started empty, so 2 is one separator and one "Quit"; a repeated append would make
    // 4.
    EXPECT_EQ(file->CountItems(), 2);
    window->Unlock();
    QuitWindow(messenger);
    EXPECT_TRUE(WaitGone(messenger));
    EXPECT_TRUE(WaitCount(0));
    EXPECT_FALSE(app.AddWindow(NULL));
}

// One row of the placement test. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct QuitItemCase {
    const char* name;
    // Builds the window's menus; answers the menu that must end with "Quit",
    // or NULL when no menu may get one.
    std::function<BMenu*(KAppWindow*)> build;
};

const QuitItemCase kQuitItems[] = {
    {"FileMenuGetsItAtItsEnd",
     [](KAppWindow* window) {
         // Two items to begin with, so the separator lands at index 2 and "Quit" at index 3.
         auto* file = new BMenu("File");
         file->AddItem(new BMenuItem("Open", new BMessage('open')));
         file->AddItem(new BMenuItem("Close", new BMessage('clos')));
         window->AddFileMenu(file);
         window->AddMenu(new BMenu("Edit"));
         return file;
     }},
    {"FirstMenuAddedWithAddMenu",
     [](KAppWindow* window) {
         // With no file menu set, the first menu given to AddMenu() takes that role and gets the
         // item; the later "View" doesn't.
         auto* first = new BMenu("Window");
         first->AddItem(new BMenuItem("New", new BMessage('new ')));
         window->AddMenu(first);
         window->AddMenu(new BMenu("View"));
         return first;
     }},
    {"NoMenuNoQuit", [](KAppWindow*) { return static_cast<BMenu*>(NULL); }},
    {"AfterTheApplicationMenuAddMenuMakesNoFileMenu",
     [](KAppWindow* window) {
         // The application menu already holds the first place, so "View" is not taken as the file
         // menu and FileMenu() stays NULL.
         window->AddApplicationMenu(new BMenu("App"));
         window->AddMenu(new BMenu("View"));
         return static_cast<BMenu*>(NULL);
     }},
};

class QuitItemTest : public ::testing::TestWithParam<QuitItemCase> {};

TEST_P(QuitItemTest, Placement) {
    const QuitItemCase& row = GetParam();
    KApp app(kSignature);
    auto* window = new KAppWindow(BRect(50, 50, 249, 149), "menus");
    BMenu* expected = row.build(window);
    // Taken before AddToApp(), which adds the items, so the checks below can tell the old ones
    // from the new.
    int32 before = expected != NULL ? expected->CountItems() : 0;
    ASSERT_TRUE(window->AddToApp());
    const BMessenger messenger(window);
    // The window's own thread is running by now, so its menus may be read only under its lock.
    ASSERT_TRUE(messenger.LockTarget());
    EXPECT_EQ(window->FileMenu(), expected);
    if (expected != NULL) {
        ASSERT_EQ(expected->CountItems(), before + 2);
        EXPECT_NE(dynamic_cast<BSeparatorItem*>(expected->ItemAt(before)), nullptr);
        BMenuItem* quit = expected->ItemAt(before + 1);
        EXPECT_STREQ(quit->Label(), "Quit");
        ASSERT_NE(quit->Message(), nullptr);
        EXPECT_EQ(quit->Message()->what, static_cast<uint32>(B_QUIT_REQUESTED));
        uint32 modifiers = 0;
        EXPECT_EQ(quit->Shortcut(&modifiers), 'Q');
        // The item must be aimed at the application; sent to the window, the same message would
        // close that window alone.
        EXPECT_EQ(quit->Messenger(), BMessenger(&app));
    }
    // No other menu of the bar got a "Quit".
    BMenuBar* bar = window->MainMenuBar();
    // SubmenuAt() gives NULL for a plain item, which has no menu to search.
    for (int32 i = 0; i < bar->CountItems(); i++) {
        BMenu* menu = bar->SubmenuAt(i);
        if (menu == NULL || menu == expected)
            continue;
        for (int32 j = 0; j < menu->CountItems(); j++)
            EXPECT_STRNE(menu->ItemAt(j)->Label(), "Quit");
    }
    window->Unlock();
    QuitWindow(messenger);
    EXPECT_TRUE(WaitGone(messenger));
}

INSTANTIATE_TEST_SUITE_P(Menus, QuitItemTest, ::testing::ValuesIn(kQuitItems),
                         [](const auto& info) { return std::string(info.param.name); });

// Packs content that makes the main view prefer 400 x 300 once prepared.
class PreparedWindow : public KAppWindow {
public:
    // Set after the base constructor is done, so constructedFirst shows whether the hook waited
    // for the whole object.
    PreparedWindow() : KAppWindow(BRect(50, 50, 249, 149), "prepared") { constructed = true; }

    void ReadyToPrepare() override {
        calls++;
        constructedFirst = constructed;
        float width = 0;
        float barHeight = 0;
        MainMenuBar()->GetPreferredSize(&width, &barHeight);
        // The menu bar's height depends on the font, so it is taken off the content's height; bar
        // and content together then come to 300.
        PackChild(new SizedView("content", 400, 300 - barHeight), K_PACK_TOP,
                  K_PACK_TOP | K_PACK_LEFT, K_FILL_NONE);
    }

    bool constructed = false;
    // Atomic because the hook runs in the window's thread while the test reads from its own.
    std::atomic<int32> calls{0};
    std::atomic<bool> constructedFirst{false};
};

TEST(KAppWindowSetup, BuildsMainViewAndMenuBar) {
    auto* window = new KAppWindow(BRect(50, 50, 249, 149), "plain");
    EXPECT_EQ(window->Type(), B_DOCUMENT_WINDOW);
    EXPECT_EQ(window->Flags(), static_cast<uint32>(B_ASYNCHRONOUS_CONTROLS));
    // The main view is the window's only direct child; the menu bar sits inside that view.
    EXPECT_EQ(window->CountChildren(), 1);
    KAppMainView* main = window->MainPackView();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(window->ChildAt(0), main);
    EXPECT_STREQ(main->Name(), "main_view");
    EXPECT_EQ(main->ResizingMode(), static_cast<uint32>(B_FOLLOW_ALL));
    EXPECT_EQ(main->Border(), B_NO_BORDER);
    EXPECT_EQ(main->Frame(), window->Bounds());
    BMenuBar* bar = window->MainMenuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(bar->Name(), "menu_bar");
    EXPECT_EQ(bar->Parent(), main);
    EXPECT_EQ(bar->Frame().top, 0);
    EXPECT_EQ(bar->Frame().Width(), window->Bounds().Width());
    EXPECT_EQ(window->FileMenu(), nullptr);
    // A second Init builds nothing more.
    window->Init();
    EXPECT_EQ(window->CountChildren(), 1);
    window->Quit();
}

// The layout prefers 400 x 300 and the window's minimum is expected at 400 x 320, 20 more in
// height. Asking for 100 x 100 must therefore stop at 400 x 320.
TEST(KAppWindowSetup, MinimumSizeFromThePackedLayout) {
    auto* window = new PreparedWindow;
    const BMessenger messenger(window);
    window->Show();
    // Show() starts the window's thread; the round trip lets the preparation finish before its
    // results are read.
    SyncWith(messenger);
    EXPECT_EQ(window->calls.load(), 1);
    EXPECT_TRUE(window->constructedFirst.load());
    ASSERT_TRUE(messenger.LockTarget());
    float width = 0;
    float height = 0;
    window->MainPackView()->GetPreferredSize(&width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 300);
    float minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
    window->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    EXPECT_EQ(minWidth, 400);
    EXPECT_EQ(minHeight, 320);
    window->ResizeTo(100, 100);
    EXPECT_EQ(window->Bounds().Width(), 400);
    EXPECT_EQ(window->Bounds().Height(), 320);
    window->Unlock();
    // Another K_READY_TO_PREPARE would only come from outside; none does.
    SyncWith(messenger);
    EXPECT_EQ(window->calls.load(), 1);
    QuitWindow(messenger);
    EXPECT_TRUE(WaitGone(messenger));
}

TEST(KAppWindowSetup, ApplicationMenuUnderTheProgramIcon) {
    // Without an application: a plain submenu.
    {
        auto* window = new KAppWindow(BRect(50, 50, 249, 149), "no app");
        auto* menu = new BMenu("App");
        BFont font;
        menu->GetFont(&font);
        const float size = font.Size();
        EXPECT_TRUE(window->AddApplicationMenu(menu));
        menu->GetFont(&font);
        // Adding the menu makes its font two points smaller than it was.
        EXPECT_EQ(font.Size(), size - 2);
        BMenuItem* item = window->MainMenuBar()->ItemAt(0);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Submenu(), menu);
        // No application exists in this block, so there is no program icon to show and the item
        // stays an ordinary one.
        EXPECT_EQ(dynamic_cast<KBitmapMenuItem*>(item), nullptr);
        window->Quit();
    }
    KApp app(kSignature);
    auto* window = new KAppWindow(BRect(50, 50, 249, 149), "app");
    auto* menu = new BMenu("App");
    EXPECT_TRUE(window->AddApplicationMenu(menu));
    auto* item = dynamic_cast<KBitmapMenuItem*>(window->MainMenuBar()->ItemAt(0));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Submenu(), menu);
    EXPECT_STREQ(item->Label(), "");
    ASSERT_NE(item->Bitmap(), nullptr);
    // A BRect includes both edges, so 0 to 15 is the 16 x 16 mini icon.
    EXPECT_EQ(item->Bitmap()->Bounds(), BRect(0, 0, 15, 15));
    window->Quit();
}

} // namespace

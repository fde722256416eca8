// Quitting the application for real: the frame and the pane of the last
// browser window reach the settings file, which the next run reads, and the
// job team is stopped for good (so this runs in a process of its own).

#include <Entry.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <Rect.h>
#include <Window.h>

#include <gtest/gtest.h>

#include "BrowserCommands.h"
#include "CorvanePrefs.h"
#include "KMainTeam.h"
#include "KWTeam.h"
#include "MyApplicationFixture.h"
#include "MyWindow.h"
#include "PaneContainer.h"

namespace {

const BRect kMoved(300, 200, 1100, 800);

class ApplicationQuit : public ::testing::Test {
protected:
    void SetUp() override {
        // Room for the frames used here, whatever the test screen's size.
        KCorvanePrefs::SetScreenFrameForTesting(BRect(0, 0, 1599, 1199));
        ASSERT_EQ(main_prefs->GetPrefsFile(&fFile), B_OK);
        fFile.Remove();
        main_prefs->Reload();
        MyWindow::ResetCascade();
    }
    void TearDown() override { KCorvanePrefs::SetScreenFrameForTesting(BRect(0, 0, -1, -1)); }

    // What the user does before quitting: moves and sizes the window and
    // picks "Splitted" (handled before this returns).
    static void MoveAndSplit(app_test::TestApplication& app) {
        ASSERT_EQ(app.Windows().size(), 1u);
        BWindow* window = app.Windows().front();
        ASSERT_TRUE(window->Lock());
        window->MoveTo(kMoved.LeftTop());
        window->ResizeTo(kMoved.Width(), kMoved.Height());
        window->Unlock();
        BMessage split(K_SELECT_PANE);
        split.AddInt32("index", 1);
        BMessage reply;
        ASSERT_EQ(
            BMessenger(window).SendMessage(&split, &reply, app_test::kTimeout, app_test::kTimeout),
            B_OK);
    }

    // The first window of a new run on the settings file just written (the
    // application of the run before must be gone).
    static void ExpectNextRunTakes(BRect frame, int32 pane) {
        ASSERT_EQ(main_prefs->Reload(), B_OK);
        MyWindow::ResetCascade();
        app_test::TestApplication next;
        next.stopTeamAtQuit = true;
        BRect shownFrame;
        int32 shownPane = -1;
        next.script = [&](app_test::TestApplication& app) {
            EXPECT_EQ(app.Windows().size(), 1u);
            if (app.Windows().empty())
                return true;
            auto* window = dynamic_cast<MyWindow*>(app.Windows().front());
            if (window != nullptr && window->Lock()) {
                shownFrame = window->Frame();
                shownPane = window->Panes()->CurrentPaneIndex();
                window->Unlock();
            }
            return true;
        };
        app_test::RunApplication(next, {});
        EXPECT_EQ(shownFrame, frame);
        EXPECT_EQ(shownPane, pane);
    }

    BEntry fFile;
};

// The window's own "Quit" item (Command-Q): the application asks every
// window to quit, then saves.
TEST_F(ApplicationQuit, TheQuitItemSavesTheFrameAndPaneOfTheLastWindow) {
    {
        app_test::TestApplication app;
        app.stopTeamAtQuit = true;
        app.script = [](app_test::TestApplication& app) {
            MoveAndSplit(app);
            auto* window = dynamic_cast<MyWindow*>(app.Windows().front());
            EXPECT_NE(window, nullptr);
            if (window == nullptr || !window->Lock())
                return true;
            BMenuItem* quit = window->FileMenu()->FindItem("Quit");
            window->Unlock();
            EXPECT_NE(quit, nullptr);
            if (quit == nullptr)
                return true;
            quit->Invoke();
            return false;
        };
        app_test::RunApplication(app, {});
    }
    EXPECT_TRUE(KMainTeam::man_power().IsStopping());
    ASSERT_TRUE(fFile.Exists());
    ExpectNextRunTakes(kMoved, 1);
}

// Closing the last window quits the application, which saves.
TEST_F(ApplicationQuit, ClosingTheLastWindowSavesItsFrameAndPaneAndStopsTheTeam) {
    {
        app_test::TestApplication app;
        app.stopTeamAtQuit = true;
        app.script = [](app_test::TestApplication& app) {
            MoveAndSplit(app);
            return true;
        };
        app_test::RunApplication(app, {});
        EXPECT_EQ(app.folders, std::vector<std::string>{app_test::HomePath()});
    }
    EXPECT_TRUE(KMainTeam::man_power().IsStopping());
    ASSERT_TRUE(fFile.Exists());
    ExpectNextRunTakes(kMoved, 1);
}

} // namespace

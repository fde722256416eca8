// Quitting the application for real: the frame and the pane of the last
// browser window reach the settings file, which the next run reads, and the
// job team is stopped for good (so this runs in a process of its own). A
// settings file that cannot be written is reported, never passed over.

#include <Entry.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>
#include <Rect.h>
#include <Window.h>

#include <FindDirectory.h>
#include <Path.h>
#include <private/interface/AlertTesting.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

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

// Where the settings cannot go: the settings folder is a file, or a folder
// stands where the settings file belongs. Quitting says so on stderr, and
// while a browser window is up in an alert as well.
class UnwritableSettings : public ApplicationQuit, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ApplicationQuit::SetUp();
        BPath folder;
        ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &folder, true), B_OK);
        fFolder = folder.Path();
        fBlocked = GetParam() ? fFolder : fFolder + "/corvane_settings";
        std::filesystem::remove_all(fBlocked);
        if (GetParam())
            std::ofstream(fBlocked) << "not a folder";
        else
            std::filesystem::create_directories(fBlocked + "/inside");
    }
    void TearDown() override {
        std::filesystem::remove_all(fBlocked);
        std::filesystem::create_directories(fFolder);
        ApplicationQuit::TearDown();
    }

    std::string fFolder;
    std::string fBlocked;
};

TEST_P(UnwritableSettings, QuittingReportsTheFailedSaveOnStderr) {
    testing::internal::CaptureStderr();
    {
        app_test::TestApplication app;
        app.stopTeamAtQuit = true;
        app_test::RunApplication(app, {});
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        said.find("corvane: Cannot save the settings in \"" + fFolder + "/corvane_settings\": "),
        std::string::npos)
        << said;
}

TEST_P(UnwritableSettings, AFailedSaveWhileAWindowIsUpShowsAnAlert) {
    std::mutex lock;
    std::vector<std::string> texts;
    BPrivate::ScopedAlertAnswerer answerer([&](const BPrivate::AlertQuestion& question) {
        std::lock_guard<std::mutex> guard(lock);
        texts.push_back(question.text);
        return 0;
    });
    status_t saved = B_OK;
    app_test::TestApplication app;
    app.script = [&](app_test::TestApplication& app) {
        saved = app.SaveSettings();
        return true;
    };
    testing::internal::CaptureStderr();
    app_test::RunApplication(app, {});
    testing::internal::GetCapturedStderr();
    EXPECT_NE(saved, B_OK);
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].find("Cannot save the settings in \"" + fFolder + "/corvane_settings\": "),
              0u)
        << texts[0];
}

INSTANTIATE_TEST_SUITE_P(Blockers, UnwritableSettings, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FolderIsAFile" : "FileIsAFolder";
                         });

} // namespace

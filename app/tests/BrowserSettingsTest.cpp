// The browser window and the settings: the first window takes the saved
// frame and pane, "Save window settings" writes them (found again after the
// window quit), and a settings file that cannot be written is reported.
#include "BrowserWindowFixture.h"

#include <Entry.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Message.h>
#include <Path.h>
#include <private/interface/AlertTesting.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "CorvanePrefs.h"
#include "MyWindow.h"
#include "PaneContainer.h"

using namespace browser_test;

namespace {

// Each test starts from the default frame and pane 0, because main_prefs and the cascade position
// are shared by the tests of one process.
class BrowserSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        MyWindow::ResetCascade();
        main_prefs->SetWindowFrame(KCorvanePrefs::DefaultWindowFrame());
        main_prefs->SetViewMode(0);
    }
    // A failed EXPECT does not stop the caller: when the path cannot be resolved, it gets an empty
    // string.
    std::string SettingsPath() {
        BEntry entry;
        EXPECT_EQ(main_prefs->GetPrefsFile(&entry), B_OK);
        BPath path;
        entry.GetPath(&path);
        return path.Path() != nullptr ? path.Path() : "";
    }
    FixtureFolder fFolder;
};

TEST_F(BrowserSettingsTest, TheFirstWindowTakesTheSavedFrameAndPane) {
    // The position differs from the default frame's, so a window that ignored the saved settings
    // would fail here.
    main_prefs->SetWindowFrame(BRect(200, 150, 700, 450));
    main_prefs->SetViewMode(1);
    ShownBrowser first(fFolder.Path().c_str());
    ShownBrowser second(nullptr);
    first.Locked([&] {
        EXPECT_EQ(first->Frame(), BRect(200, 150, 700, 450));
        EXPECT_EQ(first->Panes()->CurrentPaneIndex(), 1);
        EXPECT_TRUE(first->MainMenuBar()->FindItem("Splitted")->IsMarked());
        EXPECT_FALSE(first->MainMenuBar()->FindItem("All in one")->IsMarked());
    });
    // Only the first window uses the saved frame. The second is one cascade step on: 200 + 25 =
    // 225 and 150 + 25 = 175.
    second.Locked([&] { EXPECT_EQ(second->Frame().LeftTop(), BPoint(225, 175)); });
}

TEST_F(BrowserSettingsTest, SavedSettingsOutliveTheWindow) {
    {
        ShownBrowser window(fFolder.Path().c_str());
        window.Locked([&] { window->MoveTo(BPoint(140, 120)); });
        BMessage pane(K_SELECT_PANE);
        pane.AddInt32("index", 1);
        window.Post(&pane);
        BMessage save(K_SAVE_PREFS);
        window.Post(&save);
        // The window handles its queue in order, so the pane is switched before the save runs, and
        // both are done when this returns.
        window.Sync();
    }
    ASSERT_TRUE(std::filesystem::exists(SettingsPath()));
    // A second prefs object, since main_prefs could hold the right values in memory even if
    // nothing had reached the disk.
    KCorvanePrefs reread;
    EXPECT_EQ(reread.WindowFrame().LeftTop(), BPoint(140, 120));
    EXPECT_EQ(reread.WindowFrame().Width(), KCorvanePrefs::DefaultWindowFrame().Width());
    EXPECT_EQ(reread.ViewMode(), 1);
}

TEST_F(BrowserSettingsTest, AFileThatCannotBeWrittenShowsTheAlert) {
    // A folder where the file belongs: the new file cannot replace it.
    const std::string path = SettingsPath();
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path + "/blocker");
    // The answerer may be called from another thread than the test's, so the texts are guarded.
    // Both are declared before the answerer, and the answerer before the window, so each outlives
    // what uses it.
    std::mutex lock;
    std::vector<std::string> texts;
    BPrivate::ScopedAlertAnswerer answerer([&](const BPrivate::AlertQuestion& question) {
        std::lock_guard<std::mutex> guard(lock);
        texts.push_back(question.title + "|" + question.text);
        return 0;
    });
    ShownBrowser window(nullptr);
    BMessage save(K_SAVE_PREFS);
    window.Post(&save);
    window.Sync();
    {
        std::lock_guard<std::mutex> guard(lock);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], "error|Cannot save prefs. Dunno why ?");
    }
    window.Locked([&] { EXPECT_NE(std::string(window->LastFailure()), ""); });
    std::filesystem::remove_all(path);
}

// The recent folders are saved as the user goes: when they cannot be, the
// user hears of it once, not at every folder.
TEST_F(BrowserSettingsTest, RecentFoldersThatCannotBeSavedAreReportedOnce) {
    const std::string folder = std::filesystem::path(SettingsPath()).parent_path();
    std::filesystem::remove_all(folder);
    // A plain file takes the folder's place, so nothing can be created below that path.
    std::ofstream(folder) << "not a folder";
    // The capture spans the window's whole life, from opening on the folder to quitting, so a
    // repeated report at any of these moments is counted.
    testing::internal::CaptureStderr();
    {
        ShownBrowser window(fFolder.Path().c_str());
        BMessage show(K_SET_ENTRY);
        show.AddString("path", fFolder.Path().c_str());
        window.Post(&show);
        window.Sync();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // Puts a real folder back, so that later tests can save their settings again.
    std::filesystem::remove(folder);
    std::filesystem::create_directories(folder);
    const std::string line =
        "corvane: cannot save the recent folders in \"" + folder + "/recent_folders\": ";
    const size_t first = said.find(line);
    EXPECT_NE(first, std::string::npos) << said;
    // The search resumes one character after the first hit. If there was none, npos + 1 wraps to 0
    // and the whole text is searched again, so only the check above fails.
    EXPECT_EQ(said.find(line, first + 1), std::string::npos) << said;
}

} // namespace

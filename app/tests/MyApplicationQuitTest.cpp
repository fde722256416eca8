// Quitting the application for real: the settings reach their file and the
// job team is stopped for good (so this runs in a process of its own).

#include <Entry.h>
#include <Rect.h>

#include <gtest/gtest.h>

#include "CorvanePrefs.h"
#include "KMainTeam.h"
#include "KWTeam.h"
#include "MyApplicationFixture.h"

TEST(ApplicationQuit, TheLastWindowQuitsSavesTheSettingsAndStopsTheTeam) {
    BEntry file;
    ASSERT_EQ(main_prefs->GetPrefsFile(&file), B_OK);
    file.Remove();
    app_test::TestApplication app;
    app.stopTeamAtQuit = true;
    app.script = [](app_test::TestApplication&) {
        main_prefs->SetViewMode(1);
        main_prefs->SetWindowFrame(BRect(30, 40, 330, 240));
        return true;
    };
    app_test::RunApplication(app, {});
    EXPECT_EQ(app.folders, std::vector<std::string>{app_test::HomePath()});
    EXPECT_TRUE(KMainTeam::man_power().IsStopping());

    ASSERT_TRUE(file.Exists());
    KCorvanePrefs saved;
    EXPECT_EQ(saved.ViewMode(), 1);
    EXPECT_EQ(saved.WindowFrame(), BRect(30, 40, 330, 240));
}

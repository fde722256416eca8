// The window's folder menus in a real window: Parents follows the shown
// folder and opens its parent, Volumes and Recent Folders open folders, and
// the application menu lists the desktop's application entries.

#include <Entry.h>
#include <FindDirectory.h>
#include <InterfaceDefs.h>
#include <Menu.h>
#include <MenuBar.h>
#include <MenuItem.h>
#include <Path.h>

#include <AncestorMenu.h>
#include <DirectoryMenu.h>
#include <EntryMenuItem.h>
#include <RecentFoldersMenu.h>
#include <VolumeRosterMenu.h>

#include "BrowserWindowFixture.h"
#include "MyWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace browser_test;

namespace {

// The top-level menu of the bar whose item has that label (the application
// menu's item has none, so it is found by its menu's name).
BMenu* bar_menu(MyWindow* window, const char* name) {
    // Callers hold the window's lock, since the bar and its menus belong to the window. The result
    // is null when no menu has that name, and callers assert on it or on the cast of it.
    BMenuBar* bar = window->MainMenuBar();
    for (int32 i = 0; i < bar->CountItems(); i++) {
        BMenu* menu = bar->ItemAt(i)->Submenu();
        if (menu != nullptr && std::string(menu->Name()) == name)
            return menu;
    }
    return nullptr;
}

// Takes the lock itself and copies the title out, so the text can still be used once the window is
// unlocked. The failure messages below call it outside any Locked block.
std::string title_of(ShownBrowser& window) {
    std::string title;
    window.Locked([&] { title = window->Title(); });
    return title;
}

class BrowserMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        MyWindow::ResetCascade();
        fFolder.Make("sub/");
        fFolder.Make("sub/deeper/");
    }
    FixtureFolder fFolder;
};

TEST_F(BrowserMenusTest, ParentsFollowTheShownFolderAndOpenTheParent) {
    // Starting one level down makes the fixture's own folder the parent to be opened.
    ShownBrowser window(fFolder.PathOf("sub").c_str());
    KEntryMenuItem* parent = nullptr;
    window.Locked([&] {
        auto* parents = dynamic_cast<KAncestorMenu*>(bar_menu(window.Get(), "Parents"));
        ASSERT_NE(parents, nullptr);
        ASSERT_TRUE(parents->IsEnabled());
        // The nearest ancestor comes first and the shown folder last: with "sub" open, item 0 is
        // the fixture folder and the last item is "sub" itself.
        parent = dynamic_cast<KEntryMenuItem*>(parents->ItemAt(0));
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(*parent->Ref(), fFolder.Ref());
        EXPECT_EQ(parent->Shortcut(), B_UP_ARROW);
        auto* self = dynamic_cast<KEntryMenuItem*>(parents->ItemAt(parents->CountItems() - 1));
        ASSERT_NE(self, nullptr);
        EXPECT_EQ(*self->Ref(), fFolder.Ref("sub"));
        parent->Invoke();
    });
    ASSERT_TRUE(window.WaitFor([&] { return std::string(window->Title()) == fFolder.Path(); }))
        << title_of(window);
    // Refilled for the folder now shown.
    window.Locked([&] {
        // The fixture folder, item 0 before the move, must now be the last item, because it has
        // become the shown folder.
        BMenu* parents = bar_menu(window.Get(), "Parents");
        auto* self = dynamic_cast<KEntryMenuItem*>(parents->ItemAt(parents->CountItems() - 1));
        ASSERT_NE(self, nullptr);
        EXPECT_EQ(*self->Ref(), fFolder.Ref());
    });
}

TEST_F(BrowserMenusTest, VolumesAndRecentFoldersOpenFolders) {
    // Opening "deeper" first puts it among the recent folders, which the second half of the test
    // relies on. Going home in between makes the return to it show as a change of title.
    ShownBrowser window(fFolder.PathOf("sub/deeper").c_str());
    window.Locked([&] {
        auto* volumes = dynamic_cast<KVolumeRosterMenu*>(bar_menu(window.Get(), "Volumes"));
        ASSERT_NE(volumes, nullptr);
        ASSERT_TRUE(volumes->IsEnabled());
        // The menu is never opened on screen here, so the test has it filled before counting and
        // choosing items.
        volumes->Rebuild();
        ASSERT_GT(volumes->CountItems(), 0);
        // The last item is home.
        volumes->ItemAt(volumes->CountItems() - 1)->Invoke();
    });
    // HOME must be set, as a std::string cannot be built from a null pointer.
    const std::string home = std::getenv("HOME");
    ASSERT_TRUE(window.WaitFor([&] { return std::string(window->Title()) == home; }))
        << title_of(window);

    window.Locked([&] {
        BMenuItem* item = window->MainMenuBar()->FindItem("Recent Folders");
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsEnabled());
        auto* recent = dynamic_cast<KRecentFoldersMenu*>(item->Submenu());
        ASSERT_NE(recent, nullptr);
        recent->Rebuild();
        // The item is labelled with the folder's last name, not its path; the title checked below
        // holds the full path.
        BMenuItem* deeper = recent->FindItem("deeper");
        ASSERT_NE(deeper, nullptr);
        deeper->Invoke();
    });
    ASSERT_TRUE(window.WaitFor([&] {
        return std::string(window->Title()) == fFolder.PathOf("sub/deeper");
    })) << title_of(window);
}

TEST_F(BrowserMenusTest, ApplicationMenuListsTheApplicationEntries) {
    BPath apps;
    // The last argument creates the directory if it is missing, so the entry_ref taken from its
    // path below can be resolved.
    ASSERT_EQ(find_directory(B_APPS_DIRECTORY, &apps, true), B_OK);
    ShownBrowser window(fFolder.Path().c_str());
    window.Locked([&] {
        auto* menu = dynamic_cast<KDirectoryMenu*>(bar_menu(window.Get(), "Corvane"));
        ASSERT_NE(menu, nullptr);
        entry_ref ref;
        ASSERT_EQ(get_ref_for_path(apps.Path(), &ref), B_OK);
        EXPECT_EQ(*menu->Folder(), ref);
        // Compared as a whole, so an extra flag would fail the test just as a missing one would.
        EXPECT_EQ(menu->Flags(), K_DIRECTORY_MENU_TRAVERSE);
        EXPECT_NE(menu->FindItem("About CorVane"), nullptr);
    });
}

} // namespace

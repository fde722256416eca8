// The saved-view-settings menu: its items follow the settings and carry the
// command, the opcode and the setting; they are aimed at the superitem's
// target.

#include <Looper.h>
#include <Menu.h>
#include <MenuItem.h>
#include <Message.h>
#include <Messenger.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CorvanePrefs.h"
#include "ListViewSettingMenu.h"

namespace {

constexpr uint32 kCommand = 'kPrf';

// Rebuild is run twice on unchanged settings, so a rebuild that appended to the old items would
// show up as a wrong count below.
TEST(ListViewSettingMenu, ItemsFollowTheSavedSettingsInOrder) {
    // The settings are global state shared by the tests. Reloading first drops what an earlier
    // test added, and the reload at the end does the same for the next one.
    main_prefs->Reload();
    BMessage docs('docs');
    main_prefs->AddListViewSetting("docs", &docs);
    BMessage pics('pics');
    main_prefs->AddListViewSetting("pics", &pics);
    BMessage unnamed('none');
    // A NULL name is accepted and stands for an empty one: its label comes out as " settings",
    // with the leading space kept.
    main_prefs->AddListViewSetting(NULL, &unnamed);

    KListViewSettingMenu menu("View settings", kCommand);
    menu.Rebuild();
    // Rebuilt twice, the menu still holds one item per setting.
    menu.Rebuild();

    struct Row {
        const char* label;
        int32 opcode;
        uint32 setting;
    };
    // Three saved settings give five items: the save item, a separator, then one restore item per
    // setting in the order they were added.
    const std::vector<Row> expected = {
        {"Save current view settings", KListViewSettingMenu::kSaveOpcode, 0},
        {NULL, 0, 0},
        {"docs settings", KListViewSettingMenu::kRestoreOpcode, 'docs'},
        {"pics settings", KListViewSettingMenu::kRestoreOpcode, 'pics'},
        {" settings", KListViewSettingMenu::kRestoreOpcode, 'none'},
    };
    // This has to stop the test on a mismatch, because the loop indexes the menu by the table's
    // size.
    ASSERT_EQ(menu.CountItems(), static_cast<int32>(expected.size()));
    for (size_t i = 0; i < expected.size(); i++) {
        BMenuItem* item = menu.ItemAt(static_cast<int32>(i));
        ASSERT_NE(item, nullptr);
        if (expected[i].label == NULL) {
            EXPECT_EQ(item->Message(), nullptr) << "separator at " << i;
            continue;
        }
        EXPECT_STREQ(item->Label(), expected[i].label);
        ASSERT_NE(item->Message(), nullptr) << i;
        EXPECT_EQ(item->Message()->what, kCommand);
        EXPECT_EQ(item->Message()->GetInt32("opcode", -1), expected[i].opcode);
        BMessage setting;
        // A setting of 0 marks the save item, which must carry no "setting" field at all.
        if (expected[i].setting == 0) {
            EXPECT_FALSE(item->Message()->HasMessage("setting"));
        } else {
            ASSERT_EQ(item->Message()->FindMessage("setting", &setting), B_OK);
            EXPECT_EQ(setting.what, expected[i].setting);
        }
    }
    main_prefs->Reload();
}

TEST(ListViewSettingMenu, ItemsAreAimedAtTheSuperitemsTarget) {
    main_prefs->Reload();
    // One setting makes three items, with the separator at index 1, so the targets are checked at
    // 0 and 2.
    main_prefs->AddListViewSetting("docs", NULL);
    BLooper* looper = new BLooper("menu target");
    looper->Run();

    BMenu parent("parent");
    KListViewSettingMenu* menu = new KListViewSettingMenu("View settings", kCommand);
    // Adding the menu to a parent is what gives it a superitem. The parent owns it from here on,
    // so the test never deletes it.
    parent.AddItem(menu);
    ASSERT_NE(menu->Superitem(), nullptr);
    // The target is set before Rebuild, since the new items take it over from the superitem.
    menu->Superitem()->SetTarget(looper, looper);
    menu->Rebuild();
    ASSERT_EQ(menu->CountItems(), 3);
    for (int32 i : {0, 2})
        EXPECT_EQ(menu->ItemAt(i)->Target(), looper) << i;

    // Quit must be called with the looper locked. It also deletes the looper, so there is no
    // delete here.
    looper->Lock();
    looper->Quit();
    main_prefs->Reload();
}

} // namespace

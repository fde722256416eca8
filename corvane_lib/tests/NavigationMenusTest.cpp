// The parent-folder, volume and recent-folder menus, built from a sandbox
// folder, the machine's mounts and the roster's recent list.

#include <AncestorMenu.h>
#include <DirectoryMenu.h>
#include <EntryMenuItem.h>
#include <RecentFoldersMenu.h>
#include <VolumeRosterMenu.h>

#include <Entry.h>
#include <InterfaceDefs.h>
#include <Message.h>
#include <Roster.h>
#include <SeparatorItem.h>
#include <Volume.h>
#include <VolumeRoster.h>

#include <KEncapsuledEntry.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint32 kOpen = 'Kopn';

// Turns a menu into a list of strings that can be compared in one go. A separator becomes "--"
// without its label being read, so its position can be checked like any other entry.
std::vector<std::string> labels(BMenu* menu) {
    std::vector<std::string> out;
    for (int32 i = 0; i < menu->CountItems(); i++) {
        BMenuItem* item = menu->ItemAt(i);
        out.push_back(dynamic_cast<BSeparatorItem*>(item) != NULL ? "--" : item->Label());
    }
    return out;
}

entry_ref ref_for(const fs::path& path) {
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
    return ref;
}

class NavigationMenusTest : public ::testing::Test {
protected:
    // HOME must be set, because a std::string cannot be made from the null that getenv gives
    // otherwise. The folders are really created, since references are looked up for them later.
    void SetUp() override {
        fHome = std::getenv("HOME");
        fDeep = fs::path(fHome) / "one" / "two";
        fs::create_directories(fDeep);
    }

    // The names from the parent up to the root, as the menu should list them.
    std::vector<std::string> Chain() const {
        std::vector<std::string> names;
        // With a home of /home/box, the deep folder is /home/box/one/two and the result is one,
        // box, home. The loop stops before the root, whose label the tests do not compare.
        for (fs::path p = fDeep.parent_path(); p != p.root_path(); p = p.parent_path())
            names.push_back(p.filename().string());
        return names;
    }

    std::string fHome;
    fs::path fDeep;
};

TEST_F(NavigationMenusTest, AncestorMenuListsParentsThenTheFolderWithTheirShortcuts) {
    KAncestorMenu menu("Parents", new BMessage(kOpen));
    BEntry deep(fDeep.c_str());
    KEncapsuledEntry holder(&deep);
    ASSERT_NE(holder.Entry(), nullptr);

    struct Form {
        const char* name;
        bool force;
    };
    // The same menu serves both rounds, so the second SetEntry() must replace the items of the
    // first; the size check fails if they pile up. Only the form given a pure entry marks its
    // message with force.
    for (const Form form : {Form{"entry", false}, Form{"pure entry", true}}) {
        SCOPED_TRACE(form.name);
        if (form.force)
            menu.SetEntry(holder.Entry());
        else
            menu.SetEntry(&deep);
        std::vector<std::string> want = Chain();
        const size_t ancestors = want.size() + 1; // the root folder too
        const std::vector<std::string> got = labels(&menu);
        // The ancestors, a separator and the folder itself. For a chain of three names that is 4 +
        // 2 = 6 items, with the separator at index 4 and the folder at 5.
        ASSERT_EQ(got.size(), ancestors + 2);
        for (size_t i = 0; i < want.size(); i++)
            EXPECT_EQ(got[i], want[i]);
        EXPECT_EQ(got[ancestors], "--");
        EXPECT_EQ(got[ancestors + 1], "two");

        // The nearest parent comes first and carries the up arrow; the root comes last among the
        // ancestors and has no shortcut.
        auto* parent = dynamic_cast<KEntryMenuItem*>(menu.ItemAt(0));
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(*parent->Ref(), ref_for(fDeep.parent_path()));
        EXPECT_EQ(parent->Shortcut(), B_UP_ARROW);
        auto* root = dynamic_cast<KEntryMenuItem*>(menu.ItemAt(static_cast<int32>(ancestors - 1)));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(*root->Ref(), ref_for("/"));
        EXPECT_EQ(root->Shortcut(), 0);
        auto* self = dynamic_cast<KEntryMenuItem*>(menu.ItemAt(static_cast<int32>(ancestors + 1)));
        ASSERT_NE(self, nullptr);
        EXPECT_EQ(*self->Ref(), ref_for(fDeep));
        EXPECT_EQ(self->Shortcut(), '.');
        EXPECT_EQ(self->Message()->what, kOpen);
        EXPECT_EQ(self->Message()->GetBool("force", false), form.force);
    }
}

// Walks the volume roster itself and expects the menu to show the same volumes in the same order,
// followed by a separator and the home folder.
TEST_F(NavigationMenusTest, VolumeMenuListsEachVolumeThenHome) {
    for (const uint32 persistentOnly : {0u, 1u}) {
        SCOPED_TRACE(persistentOnly);
        KVolumeRosterMenu menu("Volumes", new BMessage(kOpen), persistentOnly);
        menu.Rebuild();
        std::vector<device_t> devices;
        BVolumeRoster roster;
        BVolume volume;
        // The filter must match the menu's own: with persistentOnly at 0 each volume counts,
        // otherwise only the persistent ones.
        while (roster.GetNextVolume(&volume) == B_OK)
            if (persistentOnly == 0 || volume.IsPersistent())
                devices.push_back(volume.Device());
        ASSERT_EQ(menu.CountItems(), static_cast<int32>(devices.size()) + 2);
        for (size_t i = 0; i < devices.size(); i++) {
            auto* item = dynamic_cast<KEntryMenuItem*>(menu.ItemAt(static_cast<int32>(i)));
            ASSERT_NE(item, nullptr);
            // The default of -99 makes an item without a device field fail the comparison instead
            // of passing as some volume.
            EXPECT_EQ(item->Message()->GetInt32("device", -99), devices[i]);
        }
        const int32 last = menu.CountItems() - 1;
        EXPECT_NE(dynamic_cast<BSeparatorItem*>(menu.ItemAt(last - 1)), nullptr);
        auto* home = dynamic_cast<KEntryMenuItem*>(menu.ItemAt(last));
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(*home->Ref(), ref_for(fHome));
        entry_ref carried;
        EXPECT_EQ(home->Message()->FindRef("refs", &carried), B_OK);
        EXPECT_EQ(carried, ref_for(fHome));
        // Rebuilding replaces the items instead of adding to them.
        const int32 count = menu.CountItems();
        menu.Rebuild();
        EXPECT_EQ(menu.CountItems(), count);
    }
}

TEST_F(NavigationMenusTest, RecentFoldersCascadeIntoTheirContentsAndSkipWhatIsGone) {
    const fs::path gone = fs::path(fHome) / "gone";
    fs::create_directories(gone);
    // The folder that will vanish is added first and the deepest one last. The menu lists the
    // newest first, so two is expected before one. Each must still exist here, as its reference is
    // looked up.
    for (const fs::path& folder : {gone, fDeep.parent_path(), fDeep}) {
        entry_ref ref = ref_for(folder);
        be_roster->AddToRecentFolders(&ref, "application/x-test");
    }
    fs::remove(gone);

    KRecentFoldersMenu menu("Recent Folders", new BMessage(kOpen), 1);
    menu.Rebuild();
    // The whole list is compared, so it also fails if a folder from elsewhere is in the recent
    // list.
    EXPECT_EQ(labels(&menu), (std::vector<std::string>{"two", "one"}));
    auto* one = dynamic_cast<KEntryMenuItem*>(menu.ItemAt(1));
    ASSERT_NE(one, nullptr);
    auto* contents = dynamic_cast<KDirectoryMenu*>(one->Submenu());
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(contents->Flags(), K_DIRECTORY_MENU_TRAVERSE | 0x08u);
    EXPECT_EQ(*contents->Folder(), ref_for(fDeep.parent_path()));
    // Fills the submenu by hand the way a menu does when it opens: one initial call, then further
    // calls until one returns false. Its items cannot be read before that.
    ASSERT_TRUE(contents->AddDynamicItem(B_INITIAL_ADD));
    while (contents->AddDynamicItem(B_PROCESSING)) {
    }
    EXPECT_EQ(labels(contents), std::vector<std::string>{"two"});
    EXPECT_EQ(one->Message()->what, kOpen);
}

} // namespace

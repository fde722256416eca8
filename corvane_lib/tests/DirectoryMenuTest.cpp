// Directory menus filled the way the platform fills them while they open:
// the flags, the order, links that lead nowhere or loop, re-openings and a
// filling cut short.

#include <DirectoryMenu.h>
#include <EntryMenuItem.h>

#include <Entry.h>
#include <Message.h>
#include <SeparatorItem.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The template's what code, which the items' messages must carry on.
constexpr uint32 kOpen = 'Kopn';

// Gives each test a fresh folder "menu" under HOME: a subfolder A with one file, two plain files,
// a link to A and four links that never reach a folder. HOME must be set, because a path cannot be
// built from a null pointer.
class DirectoryMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        fRoot = fs::path(std::getenv("HOME")) / "menu";
        fs::create_directories(fRoot / "A");
        std::ofstream(fRoot / "A" / "inner");
        std::ofstream(fRoot / "b");
        std::ofstream(fRoot / "c");
        // The targets are relative and resolve inside fRoot. "nowhere" does not exist, loop points
        // to itself, and ping and pong point to each other.
        fs::create_symlink("A", fRoot / "toA");
        fs::create_symlink("nowhere", fRoot / "dangling");
        fs::create_symlink("loop", fRoot / "loop");
        fs::create_symlink("ping", fRoot / "pong");
        fs::create_symlink("pong", fRoot / "ping");
    }
    void TearDown() override { fs::remove_all(fRoot); }

    entry_ref Ref(const fs::path& path) {
        entry_ref ref;
        EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
        return ref;
    }

    // Runs one whole opening: the initial add, then one entry a call.
    static void Open(KDirectoryMenu* menu) {
        // A failed ASSERT leaves only this helper; the calling test runs on and then compares
        // whatever the menu holds.
        ASSERT_TRUE(menu->AddDynamicItem(B_INITIAL_ADD));
        // A false return marks the end of the listing. The bound turns an endless listing, for
        // instance one caught in a loop of links, into a failure rather than a hang.
        for (int calls = 0; menu->AddDynamicItem(B_PROCESSING); calls++)
            ASSERT_LT(calls, 1000) << "the listing never ends";
    }

    // Shows separators as "--", so one comparison of vectors covers labels, order and separators
    // together.
    static std::vector<std::string> Labels(BMenu* menu) {
        std::vector<std::string> labels;
        for (int32 i = 0; i < menu->CountItems(); i++) {
            BMenuItem* item = menu->ItemAt(i);
            labels.push_back(dynamic_cast<BSeparatorItem*>(item) != NULL ? "--" : item->Label());
        }
        return labels;
    }

    fs::path fRoot;
};

// What one listed item must look like.
struct Shown {
    const char* label;
    bool enabled;
    bool cascades;
    const char* refPath; // relative to the listed folder
};

// One set of flags with the complete list expected from it, in the order shown; the test compares
// by index.
struct FlagCase {
    const char* name;
    uint32 flags;
    std::vector<Shown> items;
};

// K_DIRECTORY_MENU_TRAVERSE affects only links that end at a folder: toA then cascades and carries
// the ref of A instead of its own. K_DIRECTORY_MENU_FILES_DISABLED disables whatever does not
// cascade, so toA is disabled when links are not followed and enabled when they are. Links that
// lead nowhere or loop are still listed and are treated like files.
TEST_F(DirectoryMenuTest, FlagsDecideWhatEachEntryBecomes) {
    const std::vector<FlagCase> cases = {
        {"plain",
         0,
         {{"A", true, true, "A"},
          {"b", true, false, "b"},
          {"c", true, false, "c"},
          {"dangling", true, false, "dangling"},
          {"loop", true, false, "loop"},
          {"ping", true, false, "ping"},
          {"pong", true, false, "pong"},
          {"toA", true, false, "toA"}}},
        {"files disabled",
         K_DIRECTORY_MENU_FILES_DISABLED,
         {{"A", true, true, "A"},
          {"b", false, false, "b"},
          {"c", false, false, "c"},
          {"dangling", false, false, "dangling"},
          {"loop", false, false, "loop"},
          {"ping", false, false, "ping"},
          {"pong", false, false, "pong"},
          {"toA", false, false, "toA"}}},
        {"links followed",
         K_DIRECTORY_MENU_TRAVERSE,
         {{"A", true, true, "A"},
          {"b", true, false, "b"},
          {"c", true, false, "c"},
          {"dangling", true, false, "dangling"},
          {"loop", true, false, "loop"},
          {"ping", true, false, "ping"},
          {"pong", true, false, "pong"},
          {"toA", true, true, "A"}}},
        {"links followed, files disabled",
         K_DIRECTORY_MENU_TRAVERSE | K_DIRECTORY_MENU_FILES_DISABLED,
         {{"A", true, true, "A"},
          {"b", false, false, "b"},
          {"c", false, false, "c"},
          {"dangling", false, false, "dangling"},
          {"loop", false, false, "loop"},
          {"ping", false, false, "ping"},
          {"pong", false, false, "pong"},
          {"toA", true, true, "A"}}},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        entry_ref folder = Ref(fRoot);
        KDirectoryMenu menu(&folder, new BMessage(kOpen), c.flags);
        EXPECT_STREQ(menu.Name(), "menu");
        EXPECT_EQ(menu.CountItems(), 0) << "nothing is listed before the menu opens";
        Open(&menu);
        // Must stop the test on a mismatch, since the loop uses the same index for both lists.
        ASSERT_EQ(menu.CountItems(), static_cast<int32>(c.items.size()));
        for (size_t i = 0; i < c.items.size(); i++) {
            const Shown& want = c.items[i];
            SCOPED_TRACE(want.label);
            auto* item = dynamic_cast<KEntryMenuItem*>(menu.ItemAt(static_cast<int32>(i)));
            ASSERT_NE(item, nullptr);
            EXPECT_STREQ(item->Label(), want.label);
            EXPECT_EQ(item->IsEnabled(), want.enabled);
            EXPECT_EQ(*item->Ref(), Ref(fRoot / want.refPath));
            ASSERT_NE(item->Message(), nullptr);
            EXPECT_EQ(item->Message()->what, kOpen);
            auto* sub = dynamic_cast<KDirectoryMenu*>(item->Submenu());
            EXPECT_EQ(sub != nullptr, want.cascades);
            if (sub != nullptr) {
                // No case here sets K_DIRECTORY_MENU_PARENT, so the submenu's flags equal the
                // menu's own.
                EXPECT_EQ(sub->Flags(), c.flags & ~K_DIRECTORY_MENU_PARENT);
                EXPECT_EQ(*sub->Folder(), Ref(fRoot / want.refPath));
                // A submenu needs an opening of its own before it has entries. Each one here leads
                // to A, directly or through toA, hence the single "inner".
                Open(sub);
                EXPECT_EQ(Labels(sub), std::vector<std::string>{"inner"});
            }
        }
    }
}

// The parent item's submenu keeps K_DIRECTORY_MENU_PARENT, so a user can climb further from there,
// while the submenus of listed folders are expected without it.
TEST_F(DirectoryMenuTest, ParentItemCascadesIntoTheParentAndKeepsTheFlag) {
    BEntry folder((fRoot / "A").c_str());
    const uint32 flags = K_DIRECTORY_MENU_PARENT | K_DIRECTORY_MENU_FILES_DISABLED;
    KDirectoryMenu menu("A", &folder, new BMessage(kOpen), flags);
    Open(&menu);
    EXPECT_EQ(Labels(&menu), (std::vector<std::string>{"menu", "--", "inner"}));
    auto* parent = dynamic_cast<KEntryMenuItem*>(menu.ItemAt(0));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(*parent->Ref(), Ref(fRoot));
    auto* sub = dynamic_cast<KDirectoryMenu*>(parent->Submenu());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Flags(), flags);
    Open(sub);
    // Entry 0 is the name of the folder that holds "menu", which depends on HOME, so only the
    // separator and the first listed entry are compared.
    EXPECT_EQ(Labels(sub).at(1), "--");
    EXPECT_EQ(Labels(sub).at(2), "A");

    // The root folder has no parent: no parent item, no separator.
    BEntry root("/");
    KDirectoryMenu top("/", &root, new BMessage(kOpen), K_DIRECTORY_MENU_PARENT);
    Open(&top);
    ASSERT_GT(top.CountItems(), 0);
    for (const std::string& label : Labels(&top))
        EXPECT_NE(label, "--");
}

// The second opening must replace the listed entries without touching the owner's item: "inner"
// appears once although it was listed twice, and the file created in between turns up.
TEST_F(DirectoryMenuTest, OwnerItemsStayOnTopAndTheListingIsRebuiltEachOpening) {
    BEntry folder((fRoot / "A").c_str());
    KDirectoryMenu menu("A", &folder, new BMessage(kOpen), 0);
    menu.AddItem(new BMenuItem("Static", new BMessage('stat')));
    Open(&menu);
    EXPECT_EQ(Labels(&menu), (std::vector<std::string>{"Static", "inner"}));
    std::ofstream(fRoot / "A" / "Extra");
    Open(&menu);
    EXPECT_EQ(Labels(&menu), (std::vector<std::string>{"Static", "Extra", "inner"}));
}

TEST_F(DirectoryMenuTest, AbortedFillingAddsNothingAndTheNextOpeningIsWhole) {
    entry_ref folder = Ref(fRoot);
    KDirectoryMenu menu(&folder, new BMessage(kOpen), 0);
    menu.AddItem(new BMenuItem("Static", new BMessage('stat')));
    ASSERT_TRUE(menu.AddDynamicItem(B_INITIAL_ADD));
    ASSERT_TRUE(menu.AddDynamicItem(B_PROCESSING));
    ASSERT_TRUE(menu.AddDynamicItem(B_PROCESSING));
    // The abort comes after the initial add and two processing calls, in the middle of the eight
    // entries. It answers true, yet none of the entries gathered so far may remain in the menu.
    EXPECT_TRUE(menu.AddDynamicItem(B_ABORT));
    EXPECT_EQ(Labels(&menu), std::vector<std::string>{"Static"});
    Open(&menu);
    // The owner's item plus the eight entries of fRoot; a listing resumed from where it was cut
    // short would give fewer.
    EXPECT_EQ(menu.CountItems(), 9);
}

TEST_F(DirectoryMenuTest, UnreadableFolderKeepsOnlyTheParentItem) {
    // "gone" is never created, yet Ref expects B_OK: a ref names an entry in a folder and does not
    // require it to exist. The parent item can therefore still be made, and Open must end
    // normally.
    entry_ref missing = Ref(fRoot / "gone");
    KDirectoryMenu menu(&missing, new BMessage(kOpen), K_DIRECTORY_MENU_PARENT);
    Open(&menu);
    EXPECT_EQ(Labels(&menu), (std::vector<std::string>{"menu", "--"}));
}

TEST_F(DirectoryMenuTest, InvokedItemAddsItsRefToACopyOfTheTemplate) {
    BEntry folder((fRoot / "A").c_str());
    BMessage* message = new BMessage(kOpen);
    // An extra field beside the what code, to show that the items' copies carry the template's
    // contents.
    message->AddInt32("device", 7);
    KDirectoryMenu menu("A", &folder, message, 0);
    Open(&menu);
    auto* item = dynamic_cast<KEntryMenuItem*>(menu.ItemAt(0));
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->Message(), message) << "each item owns its own copy";
    EXPECT_EQ(item->Message()->GetInt32("device", 0), 7);
    EXPECT_FALSE(item->Message()->HasRef("refs")) << "the ref is added only when invoked";
    entry_ref ref;
    // The entry is available through GetRef while the item's message still has no "refs".
    EXPECT_EQ(item->GetRef(&ref), B_OK);
    EXPECT_EQ(ref, Ref(fRoot / "A" / "inner"));
}

} // namespace

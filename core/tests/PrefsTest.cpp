// The settings base: first run, saving, damaged files and failed saves.
#include <Application.h>
#include <KMainResources.h>
#include <StandardPrefs.h>

#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <FindDirectory.h>
#include <Path.h>
#include <Resources.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// Two members moved through the hooks.
class TestPrefs : public StandardPrefs {
public:
    explicit TestPrefs(const char* name = "test_settings") : StandardPrefs(name) {}

    void DefaultPrefs() override {
        width = 640;
        title = "home";
        defaultsCalls++;
    }
    // Uses the present values as fallback, so a field missing from the file keeps its default.
    // This relies on DefaultPrefs() having run first.
    status_t AfterLoading() override {
        width = GetInt32("width", width);
        // FindString() yields a pointer into the message's own data, so the text is copied into
        // title.
        const char* found = nullptr;
        if (FindString("title", &found) == B_OK)
            title = found;
        return B_OK;
    }
    // AddInt32() and AddString() append to a field rather than replace it, so fields from an
    // earlier load or save must be gone before this runs. Otherwise a second save would write each
    // value twice.
    void BeforeSaving() override {
        AddInt32("width", width);
        AddString("title", title.c_str());
    }

    int32 width = 0;
    std::string title;
    int defaultsCalls = 0;
};

// Passing true creates the settings folder when it is missing, so tests can write a file there
// before any Save().
std::string SettingsPath(const char* leaf) {
    BPath path;
    EXPECT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
    path.Append(leaf);
    return path.Path();
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TEST(PrefsTest, FirstRunLoadsDefaultsAndFirstSaveCreatesTheFile) {
    TestPrefs prefs("first_run");
    // Without a file Load() answers -1, but the members hold usable defaults all the same.
    EXPECT_EQ(prefs.Load(), -1);
    EXPECT_EQ(prefs.width, 640);
    EXPECT_EQ(prefs.title, "home");
    // Loading alone must not create the file.
    EXPECT_FALSE(BEntry(SettingsPath("first_run").c_str()).Exists());

    prefs.width = 800;
    prefs.title = "work";
    ASSERT_EQ(prefs.Save(), B_OK);
    EXPECT_TRUE(BEntry(SettingsPath("first_run").c_str()).Exists());

    TestPrefs again("first_run");
    EXPECT_EQ(again.Load(), B_OK);
    EXPECT_EQ(again.width, 800);
    EXPECT_EQ(again.title, "work");
    // The defaults are set once even when the file loads: they come first and the stored values go
    // over them.
    EXPECT_EQ(again.defaultsCalls, 1);
}

TEST(PrefsTest, SavingTwiceWritesTheSameFileAndLeavesNoTemporary) {
    TestPrefs prefs("twice");
    prefs.Load();
    ASSERT_EQ(prefs.Save(), B_OK);
    const std::string first = ReadFile(SettingsPath("twice"));
    ASSERT_EQ(prefs.Save(), B_OK);
    // Equal bytes show that the second save replaced the fields instead of adding to them.
    EXPECT_EQ(ReadFile(SettingsPath("twice")), first);

    BPath folder;
    ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &folder), B_OK);
    BDirectory directory(folder.Path());
    BEntry entry;
    char name[B_FILE_NAME_LENGTH];
    while (directory.GetNextEntry(&entry) == B_OK) {
        entry.GetName(name);
        // Temporary files carry ".saving" in their name, as in .twice.saving- followed by a thread
        // id, so any left behind would show up in this scan.
        EXPECT_EQ(std::string(name).find(".saving"), std::string::npos) << name;
    }
}

TEST(PrefsTest, UnknownFieldsLoadAndAreDroppedAtTheNextSave) {
    // Flattened by hand to give a file with one known and one unknown field and no title. The
    // title therefore has to come from the defaults.
    BMessage stored;
    stored.AddInt32("width", 1024);
    stored.AddString("stranger", "left over");
    const ssize_t size = stored.FlattenedSize();
    std::string bytes(static_cast<size_t>(size), '\0');
    ASSERT_EQ(stored.Flatten(bytes.data(), size), B_OK);
    WriteFile(SettingsPath("unknown_fields"), bytes);

    TestPrefs prefs("unknown_fields");
    EXPECT_EQ(prefs.Load(), B_OK);
    EXPECT_EQ(prefs.width, 1024);
    EXPECT_EQ(prefs.title, "home");
    // The settings object is itself the loaded message, so the unknown field can be found in it
    // until Save() rebuilds the fields.
    EXPECT_TRUE(prefs.HasString("stranger"));
    ASSERT_EQ(prefs.Save(), B_OK);
    EXPECT_FALSE(prefs.HasString("stranger"));

    BMessage reread;
    // Reads the file itself, since the object in memory says nothing about what was written.
    const std::string saved = ReadFile(SettingsPath("unknown_fields"));
    ASSERT_EQ(reread.Unflatten(saved.data(), saved.size()), B_OK);
    EXPECT_FALSE(reread.HasString("stranger"));
    EXPECT_EQ(reread.GetInt32("width", 0), 1024);
}

TEST(PrefsTest, DamagedFileLoadsTheDefaults) {
    TestPrefs good("damaged");
    good.Load();
    // Differs from the default 640, so a value taken from a damaged file would be noticed below.
    good.width = 999;
    ASSERT_EQ(good.Save(), B_OK);
    const std::string whole = ReadFile(SettingsPath("damaged"));
    // Makes sure the cuts below leave real pieces: 9 bytes would still give a half of 4.
    ASSERT_GT(whole.size(), 8u);

    const std::vector<std::pair<const char*, std::string>> rows = {
        {"empty", ""},
        {"truncated", whole.substr(0, whole.size() / 2)},
        {"garbage", std::string(300, '\x5a')},
        {"one byte short", whole.substr(0, whole.size() - 1)},
    };
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        WriteFile(SettingsPath("damaged"), bytes);
        TestPrefs prefs("damaged");
        EXPECT_EQ(prefs.Load(), -1);
        EXPECT_EQ(prefs.width, 640);
        EXPECT_EQ(prefs.title, "home");
        // Fields read before the damage was met must not stay in the message.
        EXPECT_TRUE(prefs.IsEmpty());
    }
}

TEST(PrefsTest, FailedSaveKeepsThePreviousSettings) {
    TestPrefs prefs("kept");
    prefs.Load();
    prefs.width = 111;
    ASSERT_EQ(prefs.Save(), B_OK);
    const std::string before = ReadFile(SettingsPath("kept"));

    // The new file cannot take the old one's place: a folder of that name
    // stands in its way. Every error is answered and nothing stays behind.
    TestPrefs blocked("blocked");
    blocked.Load();
    ASSERT_EQ(create_directory(SettingsPath("blocked").c_str(), 0755), B_OK);
    // With a file inside, the folder cannot simply be replaced by a rename, so the save has to
    // fail at its last step.
    WriteFile(SettingsPath("blocked") + "/inside", "x");
    EXPECT_NE(blocked.Save(), B_OK);
    EXPECT_TRUE(BEntry((SettingsPath("blocked") + "/inside").c_str()).Exists());

    // The temporary file cannot be made: the old settings stay whole.
    const std::string temp =
        SettingsPath((".kept.saving-" + std::to_string(find_thread(NULL))).c_str());
    // The temporary name ends in the id of the saving thread, which is this one. A folder of
    // exactly that name keeps the file from being created.
    ASSERT_EQ(create_directory(temp.c_str(), 0755), B_OK);
    prefs.width = 222;
    EXPECT_NE(prefs.Save(), B_OK);
    EXPECT_EQ(ReadFile(SettingsPath("kept")), before);
    TestPrefs reread("kept");
    EXPECT_EQ(reread.Load(), B_OK);
    // The 222 existed only in memory; the file still holds 111.
    EXPECT_EQ(reread.width, 111);
}

TEST(PrefsTest, NameThatIsNoLeafCannotBeSaved) {
    TestPrefs prefs("a/b");
    EXPECT_EQ(prefs.Load(), -1);
    EXPECT_NE(prefs.Save(), B_OK);
    // The name is kept as given even though the slash makes saving fail.
    EXPECT_STREQ(prefs.LeafName(), "a/b");
}

TEST(PrefsTest, MainResourcesAreTheProgramsOwn) {
    BResources* resources = main_resources;
    EXPECT_EQ(resources, BApplication::AppResources());
    EXPECT_EQ(k_init_resources("application/x-vnd.test-none"), -1);

    // Cleared, the handle binds again; no image carries this signature.
    main_resources = nullptr;
    EXPECT_EQ(k_init_resources("application/x-vnd.test-none"), -1);
    ASSERT_NE(main_resources.Get(), nullptr);
    // The handle gives an object even when no image matched, but one without any resources loaded.
    EXPECT_EQ(main_resources->InitCheck(), B_NO_INIT);
    // The handle is shared by the whole process, so the program's own resources are put back for
    // whatever runs next.
    main_resources = BApplication::AppResources();
}

} // namespace

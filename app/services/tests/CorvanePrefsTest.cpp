// The browser's settings: defaults without a file, the round trip through
// the file, values out of range in the file, and concurrent use.

#include <Entry.h>
#include <File.h>
#include <Message.h>
#include <OS.h>
#include <Path.h>
#include <Rect.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "CorvanePrefs.h"

namespace {

// BRect edges are inclusive, so this is a screen of 1024 by 768 pixels.
const BRect kScreen(0, 0, 1023, 767);

// Each test starts and ends without a settings file or a damaged copy, and with a fixed screen, so
// results depend neither on the order of the tests nor on the display.
class CorvanePrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        KCorvanePrefs::SetScreenFrameForTesting(kScreen);
        RemoveFile();
    }
    void TearDown() override {
        // The inverted rect is invalid, which brings the main screen back.
        KCorvanePrefs::SetScreenFrameForTesting(BRect(0, 0, -1, -1));
        RemoveFile();
    }

    // StandardPrefs works out the location itself, so the tests need no path of their own. A
    // failure here is only recorded, because ASSERT_ macros need a function that returns void.
    static BEntry FileEntry() {
        StandardPrefs locator("corvane_settings");
        BEntry entry;
        EXPECT_EQ(locator.GetPrefsFile(&entry), B_OK);
        return entry;
    }
    static std::string FilePath() {
        BPath path;
        EXPECT_EQ(FileEntry().GetPath(&path), B_OK);
        return path.Path() != NULL ? path.Path() : "";
    }
    static void RemoveFile() {
        // The result is ignored because the file is often absent; the remove below likewise just
        // returns false for a missing path.
        FileEntry().Remove();
        std::filesystem::remove(FilePath() + ".damaged");
    }
    static void WriteBytes(const std::string& path, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before the caller goes on.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Flattens the message straight into the file, past the setters and their checks, so that a
    // test can store values the setters would replace. A failed ASSERT_ leaves this helper only,
    // not the calling test.
    static void WriteFile(const BMessage& message) {
        BEntry entry = FileEntry();
        // Erasing matters when a test writes several files in turn: a shorter message must not
        // keep the tail of a longer one.
        BFile file(&entry, B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
        ASSERT_EQ(file.InitCheck(), B_OK);
        const ssize_t size = message.FlattenedSize();
        ASSERT_GT(size, 0);
        std::string bytes(static_cast<size_t>(size), '\0');
        ASSERT_EQ(message.Flatten(bytes.data(), size), B_OK);
        ASSERT_EQ(file.Write(bytes.data(), bytes.size()), size);
    }

    static BMessage ReadFile() {
        BEntry entry = FileEntry();
        BFile file(&entry, B_READ_ONLY);
        BMessage message;
        EXPECT_EQ(file.InitCheck(), B_OK);
        off_t size = 0;
        EXPECT_EQ(file.GetSize(&size), B_OK);
        std::string bytes(static_cast<size_t>(size), '\0');
        EXPECT_EQ(file.Read(bytes.data(), bytes.size()), size);
        EXPECT_EQ(message.Unflatten(bytes.data(), bytes.size()), B_OK);
        return message;
    }
};

TEST_F(CorvanePrefsTest, WithoutAFileTheDefaultsAreSavedAsFiveFields) {
    KCorvanePrefs prefs;
    // The constructor has already tried the file but cannot report the result, so Load is called
    // again to see the error.
    EXPECT_NE(prefs.Load(), B_OK);
    EXPECT_EQ(prefs.WindowFrame(), BRect(100, 100, 600, 400));
    EXPECT_EQ(prefs.ViewMode(), 0);
    EXPECT_EQ(prefs.InfoOrientation(), 0);
    ASSERT_EQ(prefs.Save(), B_OK);

    const BMessage saved = ReadFile();
    EXPECT_EQ(saved.CountNames(B_ANY_TYPE), 5);
    const char* names[] = {"window_frame", "view_mode", "info_orientation", "list_view_setting",
                           "get_info_setting"};
    const type_code types[] = {B_RECT_TYPE, B_INT32_TYPE, B_INT32_TYPE, B_MESSAGE_TYPE,
                               B_MESSAGE_TYPE};
    for (int32 i = 0; i < 5; i++) {
        const char* name = NULL;
        type_code type = 0;
        ASSERT_EQ(saved.GetInfo(B_ANY_TYPE, i, &name, &type), B_OK);
        // Comparing by index pins the order of the saved fields as well as their names and types.
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(type, types[i]) << names[i];
    }
    EXPECT_EQ(saved.GetRect("window_frame", BRect()), BRect(100, 100, 600, 400));
    BMessage list;
    ASSERT_EQ(saved.FindMessage("list_view_setting", &list), B_OK);
    // An empty list is still written as an empty message, which is why five fields are expected
    // and not four.
    EXPECT_TRUE(list.IsEmpty());
}

TEST_F(CorvanePrefsTest, SavedValuesComeBack) {
    {
        // This object is gone before the second one is made, so the values checked below can only
        // have come through the file. The view mode, orientation and frame all differ from the
        // defaults, so a field that was not saved or not loaded would show.
        KCorvanePrefs prefs;
        prefs.SetWindowFrame(BRect(10, 20, 410, 320));
        prefs.SetViewMode(1);
        prefs.SetInfoOrientation(3);
        BMessage setting('set1');
        setting.AddInt32("columns", 4);
        prefs.AddListViewSetting("docs", &setting);
        // A NULL setting must still add a message, or the "name" and "setting" fields would no
        // longer match index for index.
        prefs.AddListViewSetting("docs", NULL);
        BMessage info;
        info.AddInt32("get_info::mode", 2);
        prefs.SetInfoSettings(info);
        ASSERT_EQ(prefs.Save(), B_OK);
    }
    KCorvanePrefs prefs;
    EXPECT_EQ(prefs.Load(), B_OK);
    EXPECT_EQ(prefs.WindowFrame(), BRect(10, 20, 410, 320));
    EXPECT_EQ(prefs.ViewMode(), 1);
    EXPECT_EQ(prefs.InfoOrientation(), 3);
    const BMessage list = prefs.ListViewSettings();
    BMessage setting;
    ASSERT_EQ(list.FindMessage("setting", 0, &setting), B_OK);
    EXPECT_EQ(setting.what, 'set1');
    EXPECT_EQ(setting.GetInt32("columns", -1), 4);
    // Saving twice for one folder keeps both entries.
    EXPECT_STREQ(list.GetString("name", 1, NULL), "docs");
    EXPECT_EQ(list.FindMessage("setting", 1, &setting), B_OK);
    EXPECT_EQ(prefs.InfoSettings().GetInt32("get_info::mode", -1), 2);
}

TEST_F(CorvanePrefsTest, AFileWithMissingKeysLoadsAndKeepsTheDefaults) {
    BMessage file;
    file.AddInt32("view_mode", 1);
    WriteFile(file);
    KCorvanePrefs prefs;
    EXPECT_EQ(prefs.Load(), B_OK);
    EXPECT_EQ(prefs.ViewMode(), 1);
    EXPECT_EQ(prefs.InfoOrientation(), 0);
    EXPECT_EQ(prefs.WindowFrame(), KCorvanePrefs::DefaultWindowFrame());
    ASSERT_EQ(prefs.Save(), B_OK);
    // The fallback of -1 tells a missing field from a saved default of 0.
    EXPECT_EQ(ReadFile().GetInt32("info_orientation", -1), 0);
}

TEST_F(CorvanePrefsTest, ADamagedFileLoadsTheDefaults) {
    BEntry entry = FileEntry();
    BFile out(&entry, B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE);
    ASSERT_EQ(out.Write("not a message", 13), 13);
    // Closes the file before the settings object opens it.
    out.Unset();
    KCorvanePrefs prefs;
    EXPECT_NE(prefs.Load(), B_OK);
    EXPECT_EQ(prefs.WindowFrame(), KCorvanePrefs::DefaultWindowFrame());
    EXPECT_EQ(prefs.ViewMode(), 0);
}

// The next save puts the defaults in the damaged file's place: the first
// damaged file is kept beside it, and a later one does not replace it.
TEST_F(CorvanePrefsTest, TheFirstDamagedFileIsKeptAndStderrSaysWhere) {
    const std::string damaged = FilePath() + ".damaged";
    const struct {
        const char* bytes;
        const char* said;
    } runs[] = {
        {"first damage", "a copy is kept in"},
        {"second damage", "an earlier damaged copy stays in"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.bytes);
        // In the second round this overwrites the good file that the first round's save left, so
        // the load meets new damage while the earlier copy is still there.
        WriteBytes(FilePath(), run.bytes);
        testing::internal::CaptureStderr();
        // The constructor does the loading, so the message appears here and the capture must
        // surround it.
        KCorvanePrefs prefs;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("the settings file \"" + FilePath() + "\" is damaged"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find(std::string(run.said) + " \"" + damaged + "\""), std::string::npos)
            << said;
        EXPECT_EQ(ReadBytes(damaged), "first damage");
        ASSERT_EQ(prefs.Save(), B_OK);
        // Saving replaces the settings file but must leave the kept copy alone.
        EXPECT_EQ(ReadBytes(damaged), "first damage");
    }
    // A pipe in the file's place has nothing to keep and never blocks.
    std::filesystem::remove(damaged);
    RemoveFile();
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a
    // blocking open would hang the test.
    ASSERT_EQ(mkfifo(FilePath().c_str(), 0600), 0);
    {
        testing::internal::CaptureStderr();
        KCorvanePrefs prefs;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("no copy could be kept"), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(damaged));
    }
    RemoveFile();
    // Leaves a valid file for the first pass of the loop below; the second pass removes it.
    ASSERT_EQ(KCorvanePrefs().Save(), B_OK);
    // A file that loads, or none at all, is no damage.
    for (bool present : {true, false}) {
        std::filesystem::remove(damaged);
        if (!present)
            RemoveFile();
        testing::internal::CaptureStderr();
        KCorvanePrefs prefs;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_FALSE(std::filesystem::exists(damaged));
    }
}

// A link planted at the temporary file's name is never written through,
// and the settings are readable by the user alone.
TEST_F(CorvanePrefsTest, TheSaveNeverWritesThroughALinkAndKeepsTheFilePrivate) {
    KCorvanePrefs prefs;
    const std::string folder = std::filesystem::path(FilePath()).parent_path();
    const std::string victim = folder + "/victim";
    WriteBytes(victim, "untouched");
    // The temporary name ends in the id of the saving thread. Save runs on this same thread, so
    // the link sits exactly where the save wants to create its file.
    const std::string temp =
        folder + "/.corvane_settings.saving-" + std::to_string(find_thread(NULL));
    std::filesystem::create_symlink(victim, temp);
    // The save has to fail as a whole: the link and its target stay as they were, and no settings
    // file appears.
    EXPECT_NE(prefs.Save(), B_OK);
    EXPECT_EQ(ReadBytes(victim), "untouched");
    EXPECT_TRUE(std::filesystem::is_symlink(temp));
    EXPECT_FALSE(std::filesystem::exists(FilePath()));
    std::filesystem::remove(temp);
    std::filesystem::remove(victim);

    // With the link gone the same object can save, so the earlier failure leaves no lasting state.
    ASSERT_EQ(prefs.Save(), B_OK);
    struct stat st;
    // lstat does not follow links, so a link in the file's place would fail the regular-file
    // check.
    ASSERT_EQ(lstat(FilePath().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask keeps the set-id and sticky bits too, so none of them may be set beside owner read
    // and write.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(CorvanePrefsTest, AViewModeOutOfRangeTakesTheDefault) {
    // Valid modes are 0 and 1, so -1 and 2 are the nearest values outside the range.
    for (int32 mode : {-1, 2, 99, std::numeric_limits<int32>::min()}) {
        BMessage file;
        file.AddInt32("view_mode", mode);
        WriteFile(file);
        KCorvanePrefs prefs;
        EXPECT_EQ(prefs.Load(), B_OK) << mode;
        EXPECT_EQ(prefs.ViewMode(), 0) << mode;
        // Starting from 1 shows that a bad mode resets the value: a setter that merely ignored it
        // would leave 1.
        prefs.SetViewMode(1);
        prefs.SetViewMode(mode);
        EXPECT_EQ(prefs.ViewMode(), 0) << mode;
    }
}

// One row serves both ways in: the stored frame goes through the file and then through the setter,
// and both must give the loaded frame.
struct FrameCase {
    const char* what;
    BRect stored;
    BRect loaded;
};

TEST_F(CorvanePrefsTest, AFrameFromTheFileIsClampedToTheScreen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // An infinite right edge still passes a left <= right comparison, so a validity check alone
    // would let it through.
    const float inf = std::numeric_limits<float>::infinity();
    // A frame that fits keeps its size and is only moved: 2000 to 2400 is 400 wide, so its right
    // edge goes to 1023 and its left to 623. From -500 and -300 the frame moves to 0, 0 and stays
    // 400 by 300. The empty row has equal left and right edges, which BRect itself counts as
    // valid.
    const std::vector<FrameCase> cases = {
        {"inside", BRect(50, 60, 450, 360), BRect(50, 60, 450, 360)},
        {"off to the right", BRect(2000, 100, 2400, 400), BRect(623, 100, 1023, 400)},
        {"above and left", BRect(-500, -300, -100, 0), BRect(0, 0, 400, 300)},
        {"larger than the screen", BRect(-10, -10, 5000, 4000), kScreen},
        {"inverted", BRect(400, 400, 100, 100), KCorvanePrefs::DefaultWindowFrame()},
        {"empty", BRect(100, 100, 100, 300), KCorvanePrefs::DefaultWindowFrame()},
        {"not a number", BRect(nan, 0, 100, 100), KCorvanePrefs::DefaultWindowFrame()},
        {"infinite", BRect(0, 0, inf, 100), KCorvanePrefs::DefaultWindowFrame()},
    };
    for (const FrameCase& row : cases) {
        BMessage file;
        file.AddRect("window_frame", row.stored);
        WriteFile(file);
        KCorvanePrefs prefs;
        EXPECT_EQ(prefs.Load(), B_OK) << row.what;
        EXPECT_EQ(prefs.WindowFrame(), row.loaded) << row.what;
        prefs.SetWindowFrame(row.stored);
        EXPECT_EQ(prefs.WindowFrame(), row.loaded) << row.what;
    }
}

TEST_F(CorvanePrefsTest, ReloadReadsTheFileIntoTheSameObject) {
    KCorvanePrefs prefs;
    // This entry exists in memory only, and the file written below has no list, so Reload must
    // clear it by applying the defaults before it reads.
    prefs.AddListViewSetting("old", NULL);
    BMessage file;
    file.AddInt32("view_mode", 1);
    WriteFile(file);
    EXPECT_EQ(prefs.Reload(), B_OK);
    EXPECT_EQ(prefs.ViewMode(), 1);
    EXPECT_TRUE(prefs.ListViewSettings().IsEmpty());
}

// Four threads add 50 settings each while a fifth saves ten times. Finding all 200, first in
// memory and then in the file, shows that no append was lost to another writer or to a save.
TEST_F(CorvanePrefsTest, ConcurrentWritersAndASaveLoseNothing) {
    KCorvanePrefs prefs;
    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) {
        // t is captured by value because the loop goes on changing it; prefs can be captured by
        // reference because the threads are joined before it goes.
        threads.emplace_back([&prefs, t] {
            for (int i = 0; i < kEach; i++) {
                BMessage setting;
                setting.AddInt32("i", i);
                prefs.AddListViewSetting(std::to_string(t).c_str(), &setting);
                // The frames reach at most (3, 49, 303, 249), well inside the screen, so clamping
                // does not alter them.
                prefs.SetWindowFrame(BRect(t, i, t + 300, i + 200));
                prefs.SetViewMode(i % 2);
                (void)prefs.WindowFrame();
            }
        });
    }
    threads.emplace_back([&prefs] {
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(prefs.Save(), B_OK);
    });
    for (std::thread& thread : threads)
        thread.join();
    int32 count = 0;
    type_code type = 0;
    ASSERT_EQ(prefs.ListViewSettings().GetInfo("name", &type, &count), B_OK);
    EXPECT_EQ(count, kThreads * kEach);
    // The concurrent saves may have run before the last appends, so one more save after the joins
    // is needed for a complete file.
    ASSERT_EQ(prefs.Save(), B_OK);
    KCorvanePrefs reloaded;
    ASSERT_EQ(reloaded.ListViewSettings().GetInfo("setting", &type, &count), B_OK);
    EXPECT_EQ(count, kThreads * kEach);
}

// Runs outside the fixture, so the shared object loads whatever settings file is present; the
// checks therefore look only at its identity and file name, and change nothing.
TEST(CorvanePrefsAccess, TheOneObjectIsMadeOnceAndLoaded) {
    KCorvanePrefs* first = main_prefs;
    ASSERT_NE(first, nullptr);
    // The implicit conversion above and the arrow operator must lead to the same object.
    EXPECT_EQ(main_prefs.operator->(), first);
    EXPECT_STREQ(main_prefs->LeafName(), "corvane_settings");
}

} // namespace

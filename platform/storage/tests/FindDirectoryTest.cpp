// find_directory: XDG variables set, unset and not absolute; creation;
// user-dirs.dirs; errors.

#include "StorageScratchFixture.h"

#include <Errors.h>
#include <FindDirectory.h>
#include <Path.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace {

// Sets the XDG variables for one test and restores them afterwards.
class FindDirectory : public StorageScratch {
protected:
    // Saves the current values before HOME is changed. The other order would save the scratch
    // path, and TearDown would then put that back instead of the real one.
    void SetUp() override {
        StorageScratch::SetUp();
        for (const char* name : kVariables) {
            const char* value = getenv(name);
            fSaved.emplace_back(name, value != nullptr ? value : "");
        }
        setenv("HOME", MakeFolder("home").c_str(), 1);
    }

    // Puts the saved pairs back whatever the test set or unset in between. gtest runs this even
    // when an ASSERT ended the test body early.
    void TearDown() override {
        for (const auto& [name, value] : fSaved)
            setenv(name.c_str(), value.c_str(), 1);
        StorageScratch::TearDown();
    }

    // Folds any failure into "<error>". That is not an absolute path, so it can't equal an
    // expected folder and the EXPECT_EQ fails with both texts shown. Tests that care about the
    // status call find_directory themselves.
    static std::string Find(directory_which which, bool create = false) {
        char path[B_PATH_NAME_LENGTH];
        if (find_directory(which, -1, create, path, sizeof(path)) != B_OK)
            return "<error>";
        return path;
    }

    // The variables the fixture saves and restores. A test that changes another one, such as
    // XDG_RUNTIME_DIR, has to restore it itself.
    static constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                                                 "XDG_CACHE_HOME", "TMPDIR"};
    std::vector<std::pair<std::string, std::string>> fSaved;
};

// One folder constant with its place when the XDG variables are set and when they are not. Desktop
// and home hang on HOME alone, so both of their columns lead to the same folder.
struct FolderCase {
    const char* label;
    directory_which which;
    const char* withVariables;    // below the scratch folder
    const char* withoutVariables; // below the scratch home
};

class FindDirectoryTable : public FindDirectory,
                           public ::testing::WithParamInterface<FolderCase> {};

// The settings row expects At("config/corvane") first, then At("home/.config/corvane") once the
// variable is gone. In the second half the cache variable stays set but relative, so the cache row
// must still fall back to home/.cache/corvane.
TEST_P(FindDirectoryTable, FollowsXdgVariables) {
    const FolderCase& row = GetParam();
    setenv("XDG_CONFIG_HOME", At("config").c_str(), 1);
    setenv("XDG_DATA_HOME", At("data").c_str(), 1);
    setenv("XDG_CACHE_HOME", At("cache").c_str(), 1);
    EXPECT_EQ(Find(row.which), At(row.withVariables));

    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    setenv("XDG_CACHE_HOME", "relative/cache", 1); // not absolute: ignored
    const std::string below = row.withoutVariables;
    // The home row has an empty second path. Joining it would give "home/" with a trailing slash,
    // so it is compared with the bare folder.
    EXPECT_EQ(Find(row.which), below.empty() ? At("home") : At("home/" + below));
}

// The label becomes the end of the test's name, so labels must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FindDirectoryTable,
    ::testing::Values(
        FolderCase{"settings", B_USER_SETTINGS_DIRECTORY, "config/corvane", ".config/corvane"},
        FolderCase{"config", B_USER_CONFIG_DIRECTORY, "config", ".config"},
        FolderCase{"data", B_USER_DATA_DIRECTORY, "data/corvane", ".local/share/corvane"},
        FolderCase{"cache", B_USER_CACHE_DIRECTORY, "cache/corvane", ".cache/corvane"},
        FolderCase{"addons", B_USER_ADDONS_DIRECTORY, "data/corvane/add-ons",
                   ".local/share/corvane/add-ons"},
        FolderCase{"trash", B_TRASH_DIRECTORY, "data/Trash/files", ".local/share/Trash/files"},
        FolderCase{"desktop", B_DESKTOP_DIRECTORY, "home/Desktop", "Desktop"},
        FolderCase{"home", B_USER_DIRECTORY, "home", ""}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return info.param.label; });

TEST_F(FindDirectory, FixedFolders) {
    setenv("TMPDIR", At("tmp").c_str(), 1);
    EXPECT_EQ(Find(B_COMMON_TEMP_DIRECTORY), At("tmp"));
    unsetenv("TMPDIR");
    EXPECT_EQ(Find(B_SYSTEM_TEMP_DIRECTORY), "/tmp");
    EXPECT_EQ(Find(B_APPS_DIRECTORY), "/usr/share/applications");
    EXPECT_EQ(Find(B_SYSTEM_ADDONS_DIRECTORY), "/usr/lib/corvane/add-ons");
    EXPECT_EQ(Find(B_BEOS_ADDONS_DIRECTORY), "/usr/lib/corvane/add-ons");
}

// Nothing below "fresh" is made beforehand, so creation has to make the missing parents as well as
// the leaf.
TEST_F(FindDirectory, CreatesPrivateFolders) {
    setenv("XDG_CONFIG_HOME", At("fresh/config").c_str(), 1);
    BPath path;
    ASSERT_EQ(find_directory(B_USER_SETTINGS_DIRECTORY, &path, true), B_OK);
    EXPECT_STREQ(path.Path(), At("fresh/config/corvane").c_str());
    struct stat st;
    ASSERT_EQ(stat(path.Path(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type bits of st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    setenv("XDG_DATA_HOME", At("fresh/data").c_str(), 1);
    // The path answered names only files/, but info/ must be made along with it, since the record
    // of each trashed entry goes there.
    ASSERT_EQ(find_directory(B_TRASH_DIRECTORY, &path, true), B_OK);
    EXPECT_TRUE(Exists(At("fresh/data/Trash/files")));
    EXPECT_TRUE(Exists(At("fresh/data/Trash/info")));
}

// This run's private folder: made once, open to no one else, under
// XDG_RUNTIME_DIR when set, else under TMPDIR; made again should it go.
TEST_F(FindDirectory, PrivateTempFolderIsOneOfThisRun) {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = runtime != nullptr ? runtime : "";
    setenv("XDG_RUNTIME_DIR", MakeFolder("run").c_str(), 1);
    setenv("TMPDIR", MakeFolder("tmp").c_str(), 1);
    const std::string first = Find(B_PRIVATE_TEMP_DIRECTORY);
    const std::string again = Find(B_PRIVATE_TEMP_DIRECTORY);
    const std::string folder = first.substr(0, first.rfind('/'));
    // True only when this process had no private folder yet: one that exists is answered again, as
    // the second lookup shows.
    const bool inRuntime = folder == At("run");
    EXPECT_EQ(again, first);
    struct stat st;
    // lstat reports a link as a link, so a link to a folder would fail the check below where stat
    // would let it pass.
    ASSERT_EQ(lstat(first.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Gone (or replaced by a link): a new one, under TMPDIR once the runtime
    // folder is no longer named.
    rmdir(first.c_str());
    // The link leads to a real folder, so a lookup that followed it would take it for the old one.
    // It can be made only after the rmdir, because symlink fails on a name in use.
    ASSERT_EQ(symlink(At("tmp").c_str(), first.c_str()), 0);
    unsetenv("XDG_RUNTIME_DIR");
    const std::string second = Find(B_PRIVATE_TEMP_DIRECTORY);
    EXPECT_NE(second, first);
    EXPECT_EQ(second.substr(0, second.rfind('/')), At("tmp"));
    unlink(first.c_str());
    if (savedRuntime.empty())
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    EXPECT_TRUE(inRuntime) << first << " made in another process's first call";
}

// The file is rewritten between lookups and each answer follows the new text. The first version
// also has a comment, another key and an indented line to get past, and $HOME to expand.
TEST_F(FindDirectory, DesktopFromUserDirs) {
    setenv("XDG_CONFIG_HOME", At("config").c_str(), 1);
    MakeFile("config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                      "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                                      "  XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    EXPECT_EQ(Find(B_DESKTOP_DIRECTORY), At("home/Bureau"));
    MakeFile("config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"/srv/desk\"\n");
    EXPECT_EQ(Find(B_DESKTOP_DIRECTORY), "/srv/desk");
    // A value without quotes is not taken, so the answer falls back to Desktop in the home folder.
    MakeFile("config/user-dirs.dirs", "XDG_DESKTOP_DIR=unquoted\n");
    EXPECT_EQ(Find(B_DESKTOP_DIRECTORY), At("home/Desktop"));
}

TEST_F(FindDirectory, Errors) {
    char small[4];
    // Four bytes cannot hold the scratch home's path and its closing NUL. The call has to report
    // that rather than cut the path short.
    EXPECT_EQ(find_directory(B_USER_DIRECTORY, -1, false, small, sizeof(small)), B_NAME_TOO_LONG);
    char path[B_PATH_NAME_LENGTH];
    EXPECT_EQ(find_directory(static_cast<directory_which>(12345), -1, false, path, sizeof(path)),
              B_BAD_VALUE);
    EXPECT_EQ(find_directory(B_USER_DIRECTORY, -1, false, nullptr, 10), B_BAD_VALUE);
    EXPECT_EQ(find_directory(B_USER_DIRECTORY, nullptr), B_BAD_VALUE);
}

} // namespace

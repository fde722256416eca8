// BPath: lexical joining and cleaning, normalising links, leaves and parents.

#include "StorageScratchFixture.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <Path.h>

#include <cstdlib>
#include <unistd.h>

namespace {

// A row feeds path and leaf straight to the BPath constructor. A null leaf means there is no
// second part; result is compared only when status is B_OK, so refused rows leave it null.
struct PathCase {
    const char* label;
    const char* path;
    const char* leaf;
    status_t status;
    const char* result;
};

class PathLexical : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathLexical, JoinsAndCleans) {
    const PathCase& row = GetParam();
    BPath path(row.path, row.leaf);
    // A wrong status stops the row here, before Path() is compared with a result that does not
    // apply.
    ASSERT_EQ(path.InitCheck(), row.status);
    if (row.status == B_OK)
        EXPECT_STREQ(path.Path(), row.result);
    else
        EXPECT_EQ(path.Path(), nullptr);
}

// Cleaning works on the text alone; the rows create none of the folders they name. Going up past
// the root stays at "/", and a leaf of ".." takes the last part off, so "/a/b" gives "/a". The
// label becomes part of the test's name, so labels must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, PathLexical,
    ::testing::Values(PathCase{"plain", "/a/b", nullptr, B_OK, "/a/b"},
                      PathCase{"leaf", "/a", "b", B_OK, "/a/b"},
                      PathCase{"leaf_path", "/a", "b/c", B_OK, "/a/b/c"},
                      PathCase{"double_slash", "/a//b/", nullptr, B_OK, "/a/b"},
                      PathCase{"dot", "/a/./b/.", nullptr, B_OK, "/a/b"},
                      PathCase{"dotdot", "/a/b/../c", nullptr, B_OK, "/a/c"},
                      PathCase{"dotdot_past_root", "/../..", nullptr, B_OK, "/"},
                      PathCase{"leaf_dotdot", "/a/b", "..", B_OK, "/a"},
                      PathCase{"root", "/", nullptr, B_OK, "/"},
                      PathCase{"virtual", "/ftp:host/dir", "file", B_OK, "/ftp:host/dir/file"},
                      PathCase{"absolute_leaf", "/a", "/b", B_BAD_VALUE, nullptr},
                      PathCase{"empty", "", nullptr, B_BAD_VALUE, nullptr},
                      PathCase{"null", nullptr, nullptr, B_BAD_VALUE, nullptr}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.label; });

class Path : public StorageScratch {};

TEST_F(Path, RelativeComesFromTheCurrentFolder) {
    char* saved = getcwd(nullptr, 0);
    // The current folder belongs to the whole process, so it is changed only around the
    // constructor. Checking after the return shows that BPath took the folder when it was built,
    // not when Path() is called.
    ASSERT_EQ(chdir(fRoot.c_str()), 0);
    BPath path("child/x");
    ASSERT_EQ(chdir(saved), 0);
    free(saved);
    EXPECT_STREQ(path.Path(), At("child/x").c_str());
}

TEST_F(Path, NormalizeResolvesLinksOfTheExistingPart) {
    MakeFolder("real/inner");
    ASSERT_EQ(symlink(At("real").c_str(), At("link").c_str()), 0);
    BPath lexical(At("link/inner/missing").c_str());
    EXPECT_STREQ(lexical.Path(), At("link/inner/missing").c_str());
    // With true as third argument "link/inner" is resolved to "real/inner", and "missing", which
    // is not on disk, is kept as the last part.
    BPath normal(At("link/inner/missing").c_str(), nullptr, true);
    EXPECT_STREQ(normal.Path(), At("real/inner/missing").c_str());
}

TEST_F(Path, LeafParentAppendAndCompare) {
    BPath path("/a/b/c");
    EXPECT_STREQ(path.Leaf(), "c");
    BPath parent;
    ASSERT_EQ(path.GetParent(&parent), B_OK);
    EXPECT_STREQ(parent.Path(), "/a/b");
    // Append changes the object in place, from "/a/b" to "/a/b/d/e".
    ASSERT_EQ(parent.Append("d/e"), B_OK);
    EXPECT_STREQ(parent.Path(), "/a/b/d/e");
    EXPECT_EQ(parent.Append("/abs"), B_BAD_VALUE);

    BPath root("/");
    // The root has an empty leaf, while an unset path further down answers null.
    EXPECT_STREQ(root.Leaf(), "");
    EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);

    EXPECT_EQ(BPath("/x/y"), BPath("/x//y/"));
    EXPECT_NE(BPath("/x/y"), BPath("/x/z"));
    EXPECT_TRUE(BPath("/x") == "/x");
    EXPECT_EQ(BPath(), BPath());
    BPath unset;
    EXPECT_EQ(unset.Leaf(), nullptr);
    EXPECT_EQ(unset.Append("x"), B_NO_INIT);
}

TEST_F(Path, FromEntriesRefsAndFolders) {
    MakeFile("dir/file");
    BEntry entry(At("dir/file").c_str());
    EXPECT_STREQ(BPath(&entry).Path(), At("dir/file").c_str());
    entry_ref ref;
    ASSERT_EQ(entry.GetRef(&ref), B_OK);
    EXPECT_STREQ(BPath(&ref).Path(), At("dir/file").c_str());
    BDirectory dir(At("dir").c_str());
    EXPECT_STREQ(BPath(&dir, "file").Path(), At("dir/file").c_str());
    const entry_ref virtualRef(-2, 1, "x");
    EXPECT_EQ(BPath(&virtualRef).InitCheck(), B_BAD_VALUE);
}

} // namespace

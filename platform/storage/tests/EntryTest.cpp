// BEntry: places that may not exist, links, rename and move without and with
// clobber, parents, removal and refs.

#include "StorageScratchFixture.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <Path.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Adds nothing to the scratch fixture; TEST_F takes the suite's name from the class, so the cases
// are reported under Entry.
class Entry : public StorageScratch {};

TEST_F(Entry, NamesAPlaceThatNeedNotExist) {
    // Only the parent folder has to exist for an entry to be set up; the leaf may be missing.
    BEntry entry(At("not-yet").c_str());
    ASSERT_EQ(entry.InitCheck(), B_OK);
    EXPECT_FALSE(entry.Exists());
    struct stat st;
    EXPECT_EQ(entry.GetStat(&st), B_ENTRY_NOT_FOUND);
    char name[B_FILE_NAME_LENGTH];
    ASSERT_EQ(entry.GetName(name), B_OK);
    EXPECT_STREQ(name, "not-yet");
    MakeFile("not-yet");
    // The same object now sees the file, so existence is looked up at each call and not remembered
    // from construction.
    EXPECT_TRUE(entry.Exists());
    EXPECT_TRUE(entry.IsFile());

    // Here the parent is missing too, and that makes the set-up itself fail, unlike the missing
    // leaf above.
    BEntry orphan(At("missing-folder/file").c_str());
    EXPECT_EQ(orphan.InitCheck(), B_ENTRY_NOT_FOUND);
    BEntry none;
    EXPECT_EQ(none.InitCheck(), B_NO_INIT);
    EXPECT_FALSE(none.Exists());
}

TEST_F(Entry, RefsRoundTripThroughPathsAndDirectories) {
    const std::string file = MakeFile("folder/file");
    BEntry entry(file.c_str());
    entry_ref ref;
    ASSERT_EQ(entry.GetRef(&ref), B_OK);
    EXPECT_STREQ(ref.name, "file");
    EXPECT_STREQ(ref.parent_path(), At("folder").c_str());

    BEntry fromRef(&ref);
    EXPECT_EQ(fromRef, entry);
    BPath path;
    ASSERT_EQ(fromRef.GetPath(&path), B_OK);
    EXPECT_STREQ(path.Path(), file.c_str());

    BDirectory folder(At("folder").c_str());
    BEntry relative(&folder, "file");
    EXPECT_EQ(relative, entry);
    // Cleaned against the folder, ".." climbs to the scratch root, "folder" goes back down and "."
    // drops out, which leaves the same path as file.
    BEntry dotted(&folder, "../folder/./file");
    EXPECT_EQ(dotted, entry);

    entry_ref viaCall;
    ASSERT_EQ(get_ref_for_path(file.c_str(), &viaCall), B_OK);
    EXPECT_EQ(viaCall, ref);

    // The root has no leaf of its own, so its ref uses "." as the name, its path comes back as "/"
    // without a trailing dot, and it has no parent to give.
    BEntry root("/");
    ASSERT_EQ(root.GetRef(&ref), B_OK);
    EXPECT_STREQ(ref.name, ".");
    ASSERT_EQ(root.GetPath(&path), B_OK);
    EXPECT_STREQ(path.Path(), "/");
    BEntry parent;
    EXPECT_EQ(root.GetParent(&parent), B_ENTRY_NOT_FOUND);
}

TEST_F(Entry, ParentsWalkUp) {
    MakeFile("a/b/c");
    BEntry entry(At("a/b/c").c_str());
    BEntry parent;
    ASSERT_EQ(entry.GetParent(&parent), B_OK);
    EXPECT_EQ(parent.PathString(), At("a/b"));
    BDirectory dir;
    // GetParent can also fill a BDirectory, which saves opening the folder from an entry.
    ASSERT_EQ(parent.GetParent(&dir), B_OK);
    EXPECT_EQ(dir.PathString(), At("a"));
}

TEST_F(Entry, TraverseFollowsLinkChainsAndStopsOnLoops) {
    const std::string target = MakeFile("target");
    // One link is relative, and so resolved against the folder it lies in; the next is absolute.
    // Following two leads to one and then to target, so both kinds are met in a single chain.
    ASSERT_EQ(symlink("target", At("one").c_str()), 0);
    ASSERT_EQ(symlink(At("one").c_str(), At("two").c_str()), 0);
    BEntry followed(At("two").c_str(), true);
    ASSERT_EQ(followed.InitCheck(), B_OK);
    EXPECT_EQ(followed.PathString(), target);

    // Without traversal the entry stays on the link itself, and a link to a file does not count as
    // a file.
    BEntry link(At("two").c_str(), false);
    EXPECT_TRUE(link.IsSymLink());
    EXPECT_FALSE(link.IsFile());

    // symlink() does not check its target, so loop-a can be made before loop-b exists. Following
    // the pair would go round without end; the entry has to give up with B_LINK_LIMIT.
    ASSERT_EQ(symlink("loop-b", At("loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", At("loop-b").c_str()), 0);
    BEntry loop(At("loop-a").c_str(), true);
    EXPECT_EQ(loop.InitCheck(), B_LINK_LIMIT);

    // A dangling link leads to a place that does not exist.
    ASSERT_EQ(symlink("nowhere", At("dangling").c_str()), 0);
    BEntry dangling(At("dangling").c_str(), true);
    ASSERT_EQ(dangling.InitCheck(), B_OK);
    EXPECT_EQ(dangling.PathString(), At("nowhere"));
    EXPECT_FALSE(dangling.Exists());
}

TEST_F(Entry, RenameWithoutClobberKeepsTheExistingFile) {
    MakeFile("a", "from a");
    MakeFile("b", "from b");
    BEntry entry(At("a").c_str());
    EXPECT_EQ(entry.Rename("b"), B_FILE_EXISTS);
    EXPECT_EQ(ReadFile(At("b")), "from b");
    // A refused rename leaves the entry naming its old place, so the object can be used for the
    // next attempt.
    EXPECT_EQ(entry.PathString(), At("a"));

    ASSERT_EQ(entry.Rename("c"), B_OK);
    EXPECT_EQ(entry.PathString(), At("c")); // names the new place
    EXPECT_TRUE(entry.Exists());
    EXPECT_FALSE(Exists(At("a")));

    // With clobber the file at b is replaced: its text is now that of the file that began as a.
    ASSERT_EQ(entry.Rename("b", true), B_OK);
    EXPECT_EQ(ReadFile(At("b")), "from a");
}

TEST_F(Entry, MoveToWithoutClobberKeepsTheExistingFile) {
    MakeFile("src/file", "new");
    MakeFile("dst/file", "old");
    BEntry entry(At("src/file").c_str());
    BDirectory destination(At("dst").c_str());
    // With no name given the leaf is kept, so the move aims at dst/file and meets the old file
    // there.
    EXPECT_EQ(entry.MoveTo(&destination), B_FILE_EXISTS);
    EXPECT_EQ(ReadFile(At("dst/file")), "old");
    ASSERT_EQ(entry.MoveTo(&destination, "other"), B_OK);
    EXPECT_EQ(entry.PathString(), At("dst/other"));
    EXPECT_EQ(ReadFile(At("dst/other")), "new");
    // The entry names dst/other by now, so this is a move within one folder, replacing the old
    // file.
    ASSERT_EQ(entry.MoveTo(&destination, "file", true), B_OK);
    EXPECT_EQ(ReadFile(At("dst/file")), "new");
}

// One row of the table below. The label becomes part of the test's name, where googletest allows
// no dots or slashes, so the tested name itself cannot serve.
struct BadName {
    const char* label;
    const char* name;
};

// TEST_P needs a fixture that also provides GetParam(), hence the second base.
class EntryBadNames : public StorageScratch, public ::testing::WithParamInterface<BadName> {};

TEST_P(EntryBadNames, RenameAndMoveRefuseNonLeafNames) {
    MakeFile("file");
    BEntry entry(At("file").c_str());
    BDirectory folder(fRoot.c_str());
    EXPECT_EQ(entry.Rename(GetParam().name), B_BAD_VALUE);
    if (GetParam().name != nullptr) { // MoveTo takes NULL for "the same name"
        EXPECT_EQ(entry.MoveTo(&folder, GetParam().name), B_BAD_VALUE);
    }
    // After the refusals the file still lies under its first name.
    EXPECT_TRUE(Exists(At("file")));
}

INSTANTIATE_TEST_SUITE_P(Table, EntryBadNames,
                         ::testing::Values(BadName{"empty", ""}, BadName{"dot", "."},
                                           BadName{"dotdot", ".."}, BadName{"slash", "x/y"},
                                           BadName{"null", nullptr}),
                         [](const ::testing::TestParamInfo<BadName>& info) {
                             return info.param.label;
                         });

TEST_F(Entry, RemoveFilesLinksAndEmptyFolders) {
    MakeFile("file");
    MakeFolder("empty");
    MakeFile("full/child");
    ASSERT_EQ(symlink("file", At("link").c_str()), 0);

    BEntry link(At("link").c_str());
    ASSERT_EQ(link.Remove(), B_OK);
    EXPECT_TRUE(Exists(At("file"))); // the link went, not its target
    BEntry file(At("file").c_str());
    ASSERT_EQ(file.Remove(), B_OK);
    EXPECT_FALSE(file.Exists());
    BEntry empty(At("empty").c_str());
    EXPECT_EQ(empty.Remove(), B_OK);
    BEntry full(At("full").c_str());
    EXPECT_EQ(full.Remove(), B_DIRECTORY_NOT_EMPTY);
    // The root is refused outright, before the question of whether it is empty matters.
    EXPECT_EQ(BEntry("/").Remove(), B_NOT_ALLOWED);
}

TEST_F(Entry, StatSettersWork) {
    MakeFile("file");
    BEntry entry(At("file").c_str());
    ASSERT_EQ(entry.SetPermissions(0640), B_OK);
    mode_t mode = 0;
    ASSERT_EQ(entry.GetPermissions(&mode), B_OK);
    // Only the permission bits come back; with the file type bits of st_mode left in, the
    // comparison would fail.
    EXPECT_EQ(mode, 0640u);
    ASSERT_EQ(entry.SetModificationTime(1000000), B_OK);
    time_t mtime = 0;
    ASSERT_EQ(entry.GetModificationTime(&mtime), B_OK);
    EXPECT_EQ(mtime, 1000000);
    time_t created = 0;
    EXPECT_EQ(entry.GetCreationTime(&created), B_OK);
    EXPECT_GT(created, 0);
    // Starts at a value no file can have, so a call that leaves it untouched is noticed.
    off_t size = -1;
    ASSERT_EQ(entry.GetSize(&size), B_OK);
    // The file was made without giving a text, so this is the length of MakeFile's default content
    // and changes with it.
    EXPECT_EQ(size, 4);
    node_ref node;
    ASSERT_EQ(entry.GetNodeRef(&node), B_OK);
    struct stat st;
    ASSERT_EQ(stat(At("file").c_str(), &st), 0);
    // The node number is the inode number, checked against a direct stat().
    EXPECT_EQ(node.node, static_cast<node_t>(st.st_ino));
}

} // namespace

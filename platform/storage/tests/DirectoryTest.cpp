// BDirectory: the walk, refs without stats, dirents, counting, creating, and
// create_directory.

#include "StorageScratchFixture.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <File.h>
#include <Path.h>
#include <SymLink.h>

#include <set>
#include <sys/stat.h>
#include <vector>

namespace {

// Gives each case a folder walk/ with two plain files, a hidden file and a subfolder. The counts
// of 4 and 3 in the cases below rest on this set, so a change here has to be carried into kNames
// and those numbers.
class Directory : public StorageScratch {
protected:
    void SetUp() override {
        StorageScratch::SetUp();
        for (const char* name : {"a", "b", ".hidden"})
            MakeFile(std::string("walk/") + name);
        MakeFolder("walk/sub");
    }

    // A set, because the file system promises no order for a folder's entries. It also swallows
    // duplicates, so comparing against it does not show that a name came only once.
    const std::set<std::string> kNames = {"a", "b", ".hidden", "sub"};
};

TEST_F(Directory, WalksRefsEntriesAndDirentsAlike) {
    BDirectory dir(At("walk").c_str());
    ASSERT_EQ(dir.InitCheck(), B_OK);
    EXPECT_EQ(dir.CountEntries(), 4);

    std::set<std::string> names;
    entry_ref ref;
    std::vector<entry_ref> refs;
    while (dir.GetNextRef(&ref) == B_OK) {
        names.insert(ref.name);
        refs.push_back(ref);
    }
    EXPECT_EQ(names, kNames);
    // The children share one parent path and open without any other help.
    for (const entry_ref& child : refs) {
        EXPECT_EQ(child.shared_parent_path(), refs.front().shared_parent_path());
        EXPECT_TRUE(BEntry(&child).Exists()) << child.name;
    }

    // The loop above ran to the end of the folder; without the rewind the next walk would find
    // nothing.
    ASSERT_EQ(dir.Rewind(), B_OK);
    names.clear();
    BEntry entry;
    while (dir.GetNextEntry(&entry) == B_OK) {
        char name[B_FILE_NAME_LENGTH];
        entry.GetName(name);
        names.insert(name);
    }
    EXPECT_EQ(names, kNames);
    // The call that ended the loop also reset entry, so it does not go on naming the last child.
    EXPECT_EQ(entry.InitCheck(), B_NO_INIT);

    ASSERT_EQ(dir.Rewind(), B_OK);
    names.clear();
    // The bytes are read as dirent records, so the plain char array needs that type's alignment.
    alignas(struct dirent) char buffer[4096];
    int32 count;
    // The last argument caps a call at two records, so four entries take at least two calls. Zero
    // means the end and a negative value an error; both stop the loop, and the check after it
    // tells them apart.
    while ((count = dir.GetNextDirents(reinterpret_cast<struct dirent*>(buffer), sizeof(buffer),
                                       2)) > 0) {
        EXPECT_LE(count, 2);
        size_t offset = 0;
        for (int32 i = 0; i < count; ++i) {
            const struct dirent* record = reinterpret_cast<struct dirent*>(buffer + offset);
            names.insert(record->d_name);
            // Records vary in length with their names, so the next one is found through d_reclen,
            // not sizeof(struct dirent).
            offset += record->d_reclen;
        }
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(names, kNames);

    // A buffer too small for one record is refused without losing the entry.
    ASSERT_EQ(dir.Rewind(), B_OK);
    EXPECT_EQ(dir.GetNextDirents(reinterpret_cast<struct dirent*>(buffer), 8), B_BAD_VALUE);
    // All four entries still arrive, including the one that did not fit into 8 bytes. With no cap
    // given, one call may fill the whole buffer.
    EXPECT_EQ(dir.GetNextDirents(reinterpret_cast<struct dirent*>(buffer), sizeof(buffer)), 4);
}

TEST_F(Directory, CountingDoesNotDisturbTheWalk) {
    BDirectory dir(At("walk").c_str());
    entry_ref ref;
    ASSERT_EQ(dir.GetNextRef(&ref), B_OK);
    // Counted in the middle of a walk, after one ref was taken: the count is still the full 4, and
    // the walk goes on with the remaining 4 - 1 = 3.
    EXPECT_EQ(dir.CountEntries(), 4);
    int remaining = 0;
    while (dir.GetNextRef(&ref) == B_OK)
        ++remaining;
    EXPECT_EQ(remaining, 3);
}

TEST_F(Directory, OpensByNodeRefThroughTheFolderTable) {
    node_ref node;
    {
        // The inner block destroys this object before the node_ref is used, so the reopening below
        // has only the device and node numbers to go by.
        BDirectory dir(At("walk").c_str());
        ASSERT_EQ(dir.GetNodeRef(&node), B_OK);
    }
    BDirectory again(&node);
    ASSERT_EQ(again.InitCheck(), B_OK);
    EXPECT_EQ(again.PathString(), At("walk"));

    struct stat st;
    ASSERT_EQ(stat("/", &st), 0);
    // A node_ref carries the kit's device id, not the raw st_dev, so the value from stat() has to
    // be converted first.
    const node_ref root(BPrivate::device_for_st_dev(st.st_dev), static_cast<node_t>(st.st_ino));
    BDirectory rootDir(&root);
    ASSERT_EQ(rootDir.InitCheck(), B_OK);
    EXPECT_TRUE(rootDir.IsRootDirectory());
    EXPECT_FALSE(again.IsRootDirectory());

    // The device is a real one and only the node number is made up, so the error comes from the
    // node not being found.
    const node_ref unknown(node.device, 999999999);
    BDirectory none(&unknown);
    EXPECT_EQ(none.InitCheck(), B_ENTRY_NOT_FOUND);
}

TEST_F(Directory, FindContainsAndStat) {
    BDirectory dir(At("walk").c_str());
    BEntry entry;
    EXPECT_EQ(dir.FindEntry("a", &entry), B_OK);
    EXPECT_EQ(dir.FindEntry("missing", &entry), B_ENTRY_NOT_FOUND);
    EXPECT_TRUE(dir.Contains("a"));
    EXPECT_TRUE(dir.Contains("sub", B_DIRECTORY_NODE));
    EXPECT_FALSE(dir.Contains("sub", B_FILE_NODE));
    EXPECT_FALSE(dir.Contains("missing"));
    // Contains takes absolute paths as well as leaf names.
    EXPECT_TRUE(dir.Contains(At("walk/a").c_str()));
    EXPECT_FALSE(dir.Contains(At("other").c_str()));
    struct stat st;
    EXPECT_EQ(dir.GetStatFor("a", &st), B_OK);
    EXPECT_EQ(dir.GetStatFor("missing", &st), B_ENTRY_NOT_FOUND);

    BDirectory notAFolder(At("walk/a").c_str());
    EXPECT_EQ(notAFolder.InitCheck(), B_NOT_A_DIRECTORY);
}

TEST_F(Directory, CreatesFilesFoldersAndLinks) {
    BDirectory dir(fRoot.c_str());
    BFile file;
    ASSERT_EQ(dir.CreateFile("new", &file), B_OK);
    ASSERT_EQ(file.Write("abc", 3), 3);
    EXPECT_EQ(ReadFile(At("new")), "abc");
    // The third argument decides what happens to an existing file: true refuses it, false opens it
    // and cuts it to nothing, as the next two lines show.
    EXPECT_EQ(dir.CreateFile("new", &file, true), B_FILE_EXISTS);
    ASSERT_EQ(dir.CreateFile("new", nullptr, false), B_OK);
    EXPECT_EQ(ReadFile(At("new")), ""); // emptied

    BDirectory sub;
    ASSERT_EQ(dir.CreateDirectory("folder", &sub), B_OK);
    EXPECT_EQ(sub.PathString(), At("folder"));
    EXPECT_EQ(dir.CreateDirectory("folder", nullptr), B_FILE_EXISTS);

    BSymLink link;
    ASSERT_EQ(dir.CreateSymLink("link", "new", &link), B_OK);
    char text[B_PATH_NAME_LENGTH];
    // ReadLink returns the length of the link's text, 3 for "new", not a status.
    EXPECT_EQ(link.ReadLink(text, sizeof(text)), 3);
    EXPECT_STREQ(text, "new");
    EXPECT_FALSE(link.IsAbsolute());
    BPath resolved;
    // A length on success and a negative error otherwise, hence the comparison with zero. The
    // relative text "new" is resolved against dir.
    EXPECT_GT(link.MakeLinkedPath(&dir, &resolved), 0);
    EXPECT_STREQ(resolved.Path(), At("new").c_str());

    // Names have to be a single leaf: the empty name, the two dot names and anything with a slash
    // are refused by all three creators.
    for (const char* bad : {"", ".", "..", "a/b"}) {
        EXPECT_EQ(dir.CreateFile(bad, nullptr), B_BAD_VALUE) << bad;
        EXPECT_EQ(dir.CreateDirectory(bad, nullptr), B_BAD_VALUE) << bad;
        EXPECT_EQ(dir.CreateSymLink(bad, "x", nullptr), B_BAD_VALUE) << bad;
    }
}

TEST_F(Directory, CreateDirectoryMakesEveryLevel) {
    EXPECT_EQ(create_directory(At("x/y/z").c_str(), 0755), B_OK);
    EXPECT_TRUE(BEntry(At("x/y/z").c_str()).IsDirectory());
    // Repeating the call on a folder that exists is a success, so callers need not check first.
    EXPECT_EQ(create_directory(At("x/y/z").c_str(), 0755), B_OK);
    MakeFile("file");
    // A plain file is in the way, once as a middle level and once as the last one; both give the
    // same error.
    EXPECT_EQ(create_directory(At("file/sub").c_str(), 0755), B_NOT_A_DIRECTORY);
    EXPECT_EQ(create_directory(At("file").c_str(), 0755), B_NOT_A_DIRECTORY);
}

} // namespace

// The freedesktop trash: .trashinfo records on moves in and out, taken names,
// removal inside the trash, emptying with overflow attributes.

#include "AttributeStore.h"
#include "StorageScratchFixture.h"
#include "TrashPlaces.h"
#include "Utf8Testing.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <Node.h>
#include <Trash.h>
#include <TypeConstants.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>

namespace {

using testing_utf8::IsValidUtf8;
using testing_utf8::Repeated;

using BPrivate::FSEmptyTrash;
using BPrivate::FSGetTrashDir;
using BPrivate::FSInTrashDir;
using BPrivate::FSIsTrashDir;

// Starts each test with the home trash deleted, so taken names and is_empty checks depend only on
// what that test moved in. SetUp removes the folder but does not rebuild it; a test first points a
// BDirectory at the trash with FSGetTrashDir, directly or through TrashIt, and then moves entries
// into it. Running these tests deletes whatever home_trash_path() names, and they all share that
// one folder.
class Trash : public StorageScratch {
protected:
    void SetUp() override {
        StorageScratch::SetUp();
        std::error_code ignored;
        // The error_code overload keeps a failed removal from throwing; a folder that does not
        // exist is no error for remove_all.
        std::filesystem::remove_all(BPrivate::home_trash_path(), ignored);
        fTrashPath = BPrivate::home_trash_path();
    }

    // The device is read from path before the move, while path still names the file. A failed
    // ASSERT here returns from this helper only, so the calling test runs on.
    void TrashIt(const std::string& path, BDirectory* trash) {
        BEntry entry(path.c_str());
        ASSERT_EQ(FSGetTrashDir(trash, dev_of(path)), B_OK);
        ASSERT_EQ(entry.MoveTo(trash), B_OK);
    }

    static device_t dev_of(const std::string& path) {
        node_ref node;
        BEntry(path.c_str()).GetNodeRef(&node);
        return node.device;
    }

    // The suffix adds 10 bytes to the trashed name, so a name of up to 245 bytes keeps its record
    // within the 255-byte limit.
    std::string Info(const std::string& name) const {
        return fTrashPath + "/info/" + name + ".trashinfo";
    }

    std::string fTrashPath;
};

TEST_F(Trash, MovingInWritesAValidRecord) {
    const std::string original = MakeFile("my file%.txt");
    BDirectory trash;
    TrashIt(original, &trash);
    EXPECT_EQ(trash.PathString(), fTrashPath + "/files");
    EXPECT_TRUE(Exists(fTrashPath + "/files/my file%.txt"));
    EXPECT_FALSE(Exists(original));

    // [Trash Info], Path=<encoded original>, DeletionDate=YYYY-MM-DDThh:mm:ss
    const std::string record = ReadFile(Info("my file%.txt"));
    const std::string head =
        "[Trash Info]\nPath=" + BPrivate::trash_encode_path(original) + "\nDeletionDate=";
    ASSERT_EQ(record.compare(0, head.size(), head), 0) << record;
    // The head above was built with trash_encode_path itself, so a wrong encoding could agree with
    // it. This literal pins the result: the space becomes %20 and the percent sign %25.
    EXPECT_NE(record.find("my%20file%25.txt"), std::string::npos);
    const std::string date = record.substr(head.size());
    // 19 characters of date and time plus the newline. This must be an ASSERT because the loop
    // below indexes date by position; it also proves that nothing follows the date.
    ASSERT_EQ(date.size(), 20u) << date;
    for (size_t i = 0; i < 19; ++i) {
        // '0' stands for any digit here, while the other characters must match exactly. Only the
        // shape is checked, not the time.
        const char expected = i == 4 || i == 7     ? '-'
                              : i == 10            ? 'T'
                              : i == 13 || i == 16 ? ':'
                                                   : '0';
        if (expected == '0')
            EXPECT_TRUE(isdigit(static_cast<unsigned char>(date[i]))) << date;
        else
            EXPECT_EQ(date[i], expected) << date;
    }
    EXPECT_EQ(date.back(), '\n');

    BEntry trashEntry(trash.PathString().c_str());
    EXPECT_TRUE(FSIsTrashDir(&trashEntry));
    BEntry plain(fRoot.c_str());
    EXPECT_FALSE(FSIsTrashDir(&plain));
    BEntry inside((fTrashPath + "/files/my file%.txt").c_str());
    entry_ref ref;
    ASSERT_EQ(inside.GetRef(&ref), B_OK);
    EXPECT_TRUE(FSInTrashDir(&ref));
}

TEST_F(Trash, ATakenNameAnswersFileExistsSoCallersCanRetry) {
    BDirectory trash;
    TrashIt(MakeFile("a/name", "first"), &trash);
    // The same leaf name in another folder, so the two files clash only once they meet in the
    // trash.
    const std::string second = MakeFile("b/name", "second");
    BEntry entry(second.c_str());
    EXPECT_EQ(entry.MoveTo(&trash), B_FILE_EXISTS);
    EXPECT_EQ(ReadFile(fTrashPath + "/files/name"), "first");
    EXPECT_TRUE(Exists(second));
    EXPECT_EQ(entry.MoveTo(&trash, "name", true), B_FILE_EXISTS); // never replaces

    // The caller's " copy" loop lands on the next free name.
    ASSERT_EQ(entry.MoveTo(&trash, "name copy"), B_OK);
    EXPECT_EQ(ReadFile(fTrashPath + "/files/name copy"), "second");
    EXPECT_TRUE(Exists(Info("name copy")));

    // A stale record alone also blocks the name.
    MakeFile("stale", "x");
    // Only the record is made: files/stale does not exist, so the refusal below can come only from
    // info/stale.trashinfo.
    std::filesystem::copy_file(Info("name"), Info("stale"));
    BEntry stale(At("stale").c_str());
    EXPECT_EQ(stale.MoveTo(&trash), B_FILE_EXISTS);
}

// A name whose record "NAME.trashinfo" would pass 255 bytes is trashed like
// any other, under a shortened unique name; its record keeps the original
// path, so restoring puts the original name back.
TEST_F(Trash, ANameTooLongForItsRecordTakesAShortenedName) {
    // Each leaf must be a legal file name and yet too long with the suffix, so 246 to 255 bytes:
    // "just over" is 243 + 3 = 246, which gives 256 with its record, and the others are exactly
    // 255. The two shared prefix rows differ only in their 250th byte, which shortening is likely
    // to cut off.
    const struct {
        const char* label;
        std::string leaf;
        std::string extension;
    } rows[] = {
        {"ascii", std::string(251, 'a') + ".txt", ".txt"},
        {"two-byte", Repeated("\xc3\xa9", 125) + "a.txt", ".txt"},
        {"four-byte", Repeated("\xf0\x9f\xa6\x8a", 63) + "abc", ""},
        {"shared prefix 1", std::string(249, 'p') + "1.jpeg", ".jpeg"},
        {"shared prefix 2", std::string(249, 'p') + "2.jpeg", ".jpeg"},
        {"just over", std::string(243, 'j') + ".md", ".md"},
    };
    // Kept across all rows: a failed insert means two originals were given the same shortened
    // name.
    std::set<std::string> names;
    BDirectory trash;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        ASSERT_LE(row.leaf.size(), 255u);
        ASSERT_GT(row.leaf.size() + 10, 255u);
        // The label is the file's content, which lets the restore step below find a row's file
        // without knowing its shortened name.
        const std::string original = MakeFile(row.leaf, row.label);
        BEntry entry(original.c_str());
        ASSERT_EQ(FSGetTrashDir(&trash, dev_of(original)), B_OK);
        ASSERT_EQ(entry.MoveTo(&trash), B_OK);
        EXPECT_FALSE(Exists(original));

        entry_ref ref;
        // After a successful move the entry refers to its new place, so its ref gives the name the
        // trash chose.
        ASSERT_EQ(entry.GetRef(&ref), B_OK);
        const std::string name = ref.name;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_LE(name.size() + 10, 255u) << name;
        // Catches a cut in the middle of a character, which the two-byte and four-byte rows are
        // there to provoke.
        EXPECT_TRUE(IsValidUtf8(name)) << name;
        // No leaf in the table holds a '~', so the last one was added by shortening. Everything
        // before it must be an unchanged beginning of the original name.
        const size_t mark = name.rfind('~');
        ASSERT_NE(mark, std::string::npos) << name;
        EXPECT_EQ(row.leaf.compare(0, mark, name, 0, mark), 0) << name;
        EXPECT_EQ(name.substr(name.size() - row.extension.size()), row.extension) << name;
        EXPECT_EQ(ReadFile(fTrashPath + "/files/" + name), row.label);
        const std::string record = ReadFile(Info(name));
        const std::string head =
            "[Trash Info]\nPath=" + BPrivate::trash_encode_path(original) + "\nDeletionDate=";
        EXPECT_EQ(record.compare(0, head.size(), head), 0) << record;
    }

    // Back to where the record says, under the original name.
    const std::string leaf = rows[3].leaf;
    std::string shortened;
    for (const std::string& name : names) {
        if (ReadFile(fTrashPath + "/files/" + name) == rows[3].label)
            shortened = name;
    }
    ASSERT_FALSE(shortened.empty());
    BEntry restored((fTrashPath + "/files/" + shortened).c_str());
    BDirectory home(fRoot.c_str());
    ASSERT_EQ(restored.MoveTo(&home, leaf.c_str()), B_OK);
    EXPECT_EQ(ReadFile(At(leaf)), rows[3].label);
    EXPECT_FALSE(Exists(Info(shortened)));
}

// " copy" pushes a name that fits over the limit: the copy is trashed too.
TEST_F(Trash, ACopyNamePushedOverTheLimitIsTrashed) {
    // 243 + 10 = 253 bytes fits, so the first file keeps its name. With " copy" it is 248 + 10 =
    // 258, which does not.
    const std::string leaf = std::string(243, 'c');
    BDirectory trash;
    TrashIt(MakeFile("a/" + leaf, "first"), &trash);
    EXPECT_EQ(ReadFile(fTrashPath + "/files/" + leaf), "first");
    const std::string second = MakeFile("b/" + leaf, "second");
    BEntry entry(second.c_str());
    ASSERT_EQ(entry.MoveTo(&trash), B_FILE_EXISTS);
    ASSERT_EQ(entry.MoveTo(&trash, (leaf + " copy").c_str()), B_OK);
    entry_ref ref;
    ASSERT_EQ(entry.GetRef(&ref), B_OK);
    EXPECT_EQ(ReadFile(fTrashPath + "/files/" + ref.name), "second");
    const std::string record = ReadFile(Info(ref.name));
    // The record must hold the path the file came from, without " copy". The newlines on both
    // sides make the whole line match, not just a part of it.
    EXPECT_NE(record.find("\nPath=" + BPrivate::trash_encode_path(second) + "\n"),
              std::string::npos)
        << record;
}

TEST_F(Trash, FailedMoveLeavesNoRecord) {
    BDirectory trash;
    ASSERT_EQ(FSGetTrashDir(&trash, dev_of(fRoot)), B_OK);
    const std::string path = MakeFile("vanishing");
    BEntry entry(path.c_str());
    // The file goes away after the entry was set up, so the failure comes from the move itself. A
    // record left behind would block the name for later files, as a stale one does.
    std::filesystem::remove(path);
    EXPECT_EQ(entry.MoveTo(&trash), B_ENTRY_NOT_FOUND);
    EXPECT_FALSE(Exists(Info("vanishing")));
}

TEST_F(Trash, RestoringOrRemovingDropsTheRecord) {
    BDirectory trash;
    TrashIt(MakeFile("restore-me"), &trash);
    TrashIt(MakeFile("remove-me"), &trash);
    TrashIt(MakeFile("rename-me"), &trash);

    BEntry restored((fTrashPath + "/files/restore-me").c_str());
    BDirectory home(fRoot.c_str());
    ASSERT_EQ(restored.MoveTo(&home), B_OK);
    EXPECT_TRUE(Exists(At("restore-me")));
    EXPECT_FALSE(Exists(Info("restore-me")));

    BEntry removed((fTrashPath + "/files/remove-me").c_str());
    ASSERT_EQ(removed.Remove(), B_OK);
    EXPECT_FALSE(Exists(Info("remove-me")));

    // A rename within the trash must carry the record along, since a record is found only by the
    // name of its file.
    BEntry renamed((fTrashPath + "/files/rename-me").c_str());
    ASSERT_EQ(renamed.Rename("renamed"), B_OK);
    EXPECT_FALSE(Exists(Info("rename-me")));
    EXPECT_TRUE(Exists(Info("renamed")));
}

TEST_F(Trash, EmptyingRemovesEverythingWithOverflowValues) {
    const std::string folder = MakeFolder("tree");
    MakeFile("tree/inner/deep", "x");
    ASSERT_EQ(symlink("/etc", At("tree/link-out").c_str()), 0);
    {
        BNode node(At("tree/inner/deep").c_str());
        // 128 KiB is more than the 64 KiB Linux allows for one extended attribute, so the value
        // has to go to the attribute store.
        const std::string big(128 * 1024, 'v');
        ASSERT_GE(node.WriteAttr("thumb", B_RAW_TYPE, 0, big.data(), big.size()), 0);
    }
    const std::string store = BPrivate::AttributeStore::StoreFolder();
    // Without this check the last look at the store could pass although nothing was ever put
    // there. The file with the attribute lies two folders deep, so emptying has to clean up for
    // nested files as well.
    ASSERT_FALSE(std::filesystem::is_empty(store));

    BDirectory trash;
    TrashIt(folder, &trash);
    TrashIt(MakeFile("loose"), &trash);
    ASSERT_EQ(FSEmptyTrash(), B_OK);
    EXPECT_TRUE(std::filesystem::is_empty(fTrashPath + "/files"));
    EXPECT_TRUE(std::filesystem::is_empty(fTrashPath + "/info"));
    EXPECT_TRUE(std::filesystem::is_empty(store));
    EXPECT_TRUE(Exists("/etc")); // links inside were not followed
}

TEST_F(Trash, VolumeTrashesAreKnownAndRecordRelativePaths) {
    const std::string uid = std::to_string(getuid());
    BPrivate::TrashPlace place;
    // "/" is a mount point, so its trash folders are recognised by name alone.
    ASSERT_TRUE(BPrivate::trash_place_for_files_dir("/.Trash-" + uid + "/files", &place));
    EXPECT_EQ(place.topdir, "/");
    ASSERT_TRUE(BPrivate::trash_place_for_files_dir("/.Trash/" + uid + "/files", &place));
    EXPECT_EQ(place.trash, "/.Trash/" + uid);
    EXPECT_FALSE(BPrivate::trash_place_for_files_dir("/.Trash-99999/files", &place));
    // The folder name is right, but it lies in the scratch folder instead of at the top of a
    // volume.
    EXPECT_FALSE(BPrivate::trash_place_for_files_dir(At(".Trash-" + uid + "/files"), &place));

    // A volume trash records the path relative to the volume's top folder.
    place.trash = MakeFolder(".Trash-" + uid);
    place.topdir = fRoot;
    MakeFolder(".Trash-" + uid + "/files");
    std::string info;
    ASSERT_EQ(BPrivate::write_trash_info(place, "doc", At("docs/doc"), &info), B_OK);
    EXPECT_NE(ReadFile(info).find("\nPath=docs/doc\n"), std::string::npos) << ReadFile(info);
    // No file named doc is in the trash's files folder; the record from the first call is enough
    // to claim the name.
    EXPECT_EQ(BPrivate::write_trash_info(place, "doc", At("docs/doc"), &info), B_FILE_EXISTS);
}

TEST_F(Trash, VolumesWithoutATrash) {
    BDirectory trash;
    // Negative numbers belong to virtual volumes, and 100000 is far above the small ids handed out
    // in order of first use, so neither leads to a mounted volume.
    EXPECT_EQ(FSGetTrashDir(&trash, -4), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(FSGetTrashDir(&trash, 100000), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(FSGetTrashDir(nullptr, 0), B_BAD_VALUE);
}

} // namespace

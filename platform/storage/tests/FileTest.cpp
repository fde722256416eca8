// BFile: open modes, positioned and sequential I/O, sizes and errors.

#include "StorageScratchFixture.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <File.h>
#include <private/storage/FileCopy.h>

#include <unistd.h>

namespace {

// Adds nothing to the fixture; it gives the plain tests a suite name of their own beside the
// table-driven FileModes.
class File : public StorageScratch {};

// One row is one open of the same path: exists decides whether a file holding "old" is there
// beforehand, and status is what InitCheck() must report.
struct ModeCase {
    const char* label;
    bool exists;
    uint32 mode;
    status_t status;
    std::string contentAfter; // of the file after opening ("-" when none)
};

class FileModes : public StorageScratch, public ::testing::WithParamInterface<ModeCase> {};

// The constructor is the operation under test. The content is looked at while the BFile is still
// open, so erasing has to happen at open and not at close. With "-" the test also proves that a
// failed open did not create the file.
TEST_P(FileModes, OpenAsAsked) {
    const ModeCase& row = GetParam();
    if (row.exists)
        MakeFile("file", "old");
    BFile file(At("file").c_str(), row.mode);
    EXPECT_EQ(file.InitCheck(), row.status);
    if (row.contentAfter == "-")
        EXPECT_FALSE(Exists(At("file")));
    else
        EXPECT_EQ(ReadFile(At("file")), row.contentAfter);
}

// Two refused opens, fail_if_exists and bad_access, still expect "old": an error must leave the
// data alone. The labels become test names, so googletest needs them unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, FileModes,
    ::testing::Values(
        ModeCase{"read_existing", true, B_READ_ONLY, B_OK, "old"},
        ModeCase{"read_missing", false, B_READ_ONLY, B_ENTRY_NOT_FOUND, "-"},
        ModeCase{"create_missing", false, B_WRITE_ONLY | B_CREATE_FILE, B_OK, ""},
        ModeCase{"create_keeps", true, B_READ_WRITE | B_CREATE_FILE, B_OK, "old"},
        ModeCase{"erase", true, B_WRITE_ONLY | B_CREATE_FILE | B_ERASE_FILE, B_OK, ""},
        ModeCase{"fail_if_exists", true, B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS,
                 B_FILE_EXISTS, "old"},
        ModeCase{"fail_if_exists_new", false, B_READ_WRITE | B_CREATE_FILE | B_FAIL_IF_EXISTS, B_OK,
                 ""},
        ModeCase{"bad_access", true, 0x3, B_BAD_VALUE, "old"}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return info.param.label; });

TEST_F(File, ReadWriteSeekAndSize) {
    BFile file(At("file").c_str(), B_READ_WRITE | B_CREATE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);
    EXPECT_TRUE(file.IsReadable());
    EXPECT_TRUE(file.IsWritable());
    ASSERT_EQ(file.Write("hello world", 11), 11);
    EXPECT_EQ(file.Position(), 11);
    ASSERT_EQ(file.WriteAt(0, "J", 1), 1);
    EXPECT_EQ(file.Position(), 11); // positioned calls leave the position
    // From 6 to the end at 11 there are five bytes, so the read below asks for 16 and gets 5. A
    // short read is no error, and the next one answers 0 for the end.
    EXPECT_EQ(file.Seek(6, SEEK_SET), 6);
    // Zeroed so that the five bytes read are followed by a terminator, which the string comparison
    // needs.
    char buffer[16] = {};
    ASSERT_EQ(file.Read(buffer, sizeof(buffer)), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0);
    ASSERT_EQ(file.ReadAt(0, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), "Jello");
    // Seek() returns either the new position or a negative status, so a target before the start
    // must come back as the error itself.
    EXPECT_EQ(file.Seek(-1, SEEK_SET), B_BAD_VALUE);
    EXPECT_EQ(file.Seek(0, 99), B_BAD_VALUE);
    // Cuts the 11 bytes of "Jello world" to "Jello".
    ASSERT_EQ(file.SetSize(5), B_OK);
    off_t size = 0;
    ASSERT_EQ(file.GetSize(&size), B_OK);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(file.SetSize(-1), B_BAD_VALUE);
}

TEST_F(File, DataCopiesInsideTheKernelFromPositionToPosition) {
    BFile source(At("source").c_str(), B_READ_WRITE | B_CREATE_FILE);
    ASSERT_EQ(source.Write("0123456789", 10), 10);
    ASSERT_EQ(source.Seek(2, SEEK_SET), 2);
    BFile target(At("target").c_str(), B_WRITE_ONLY | B_CREATE_FILE);
    ASSERT_EQ(target.Write("ab", 2), 2);

    // Copies "23456" from offset 2 to offset 2 behind "ab". Both files move on by the five bytes,
    // hence position 7 on either side.
    EXPECT_EQ(BPrivate::copy_file_data(&source, &target, 5), 5);
    EXPECT_EQ(source.Position(), 7);
    EXPECT_EQ(target.Position(), 7);
    // Asks for 100 while just "789" is left: the count is what was really copied, not an error.
    EXPECT_EQ(BPrivate::copy_file_data(&source, &target, 100), 3);
    EXPECT_EQ(BPrivate::copy_file_data(&source, &target, 100), 0); // the end
    // The target is write-only, so its content is read through a second BFile: 2 bytes written
    // plus 5 and 3 copied make 10. This read-only object also serves as the refused target at the
    // end.
    BFile check(At("target").c_str(), B_READ_ONLY);
    char buffer[16] = {};
    ASSERT_EQ(check.Read(buffer, sizeof(buffer)), 10);
    EXPECT_STREQ(buffer, "ab23456789");

    BFile closed;
    EXPECT_EQ(BPrivate::copy_file_data(&closed, &target, 1), B_NO_INIT);
    EXPECT_EQ(BPrivate::copy_file_data(nullptr, &target, 1), B_BAD_VALUE);
    // A target opened read-only cannot take the data: the caller falls back
    // to its own loop, which reports the real error.
    EXPECT_EQ(BPrivate::copy_file_data(&source, &check, 1), B_NOT_SUPPORTED);
}

TEST_F(File, AccessModesAreEnforced) {
    MakeFile("file", "content");
    BFile reader(At("file").c_str(), B_READ_ONLY);
    EXPECT_FALSE(reader.IsWritable());
    EXPECT_EQ(reader.Write("x", 1), B_NOT_ALLOWED);
    EXPECT_EQ(reader.SetSize(0), B_NOT_ALLOWED);
    // B_OPEN_AT_END starts at position 7, behind "content". Without it the "!" would replace the
    // "c".
    BFile writer(At("file").c_str(), B_WRITE_ONLY | B_OPEN_AT_END);
    char c;
    EXPECT_EQ(writer.Read(&c, 1), B_NOT_ALLOWED);
    ASSERT_EQ(writer.Write("!", 1), 1);
    EXPECT_EQ(ReadFile(At("file")), "content!");
}

TEST_F(File, OpensThroughRefsEntriesAndFoldersNotFolders) {
    MakeFile("dir/file", "x");
    BDirectory dir(At("dir").c_str());
    BFile viaDir(&dir, "file", B_READ_ONLY);
    EXPECT_EQ(viaDir.InitCheck(), B_OK);
    BEntry entry(At("dir/file").c_str());
    entry_ref ref;
    ASSERT_EQ(entry.GetRef(&ref), B_OK);
    BFile viaRef(&ref, B_READ_ONLY);
    EXPECT_EQ(viaRef.InitCheck(), B_OK);
    BFile viaEntry(&entry, B_READ_ONLY);
    EXPECT_EQ(viaEntry.InitCheck(), B_OK);
    BFile folder(At("dir").c_str(), B_READ_ONLY);
    EXPECT_EQ(folder.InitCheck(), B_IS_A_DIRECTORY);
    // The cast picks the path constructor; a bare nullptr would fit the ref and entry overloads as
    // well.
    BFile nothing(static_cast<const char*>(nullptr), B_READ_ONLY);
    EXPECT_EQ(nothing.InitCheck(), B_BAD_VALUE);
    // Reading after a failed open repeats the status of the constructor. The ref is merely some
    // writable memory here.
    EXPECT_EQ(nothing.Read(&ref, 1), B_BAD_VALUE);

    // Write permission missing: a clear error, not a crash.
    if (getuid() != 0) {
        // Root is left out because permission bits do not stop it from opening the file for
        // writing.
        MakeFile("locked", "x");
        ASSERT_EQ(chmod(At("locked").c_str(), 0444), 0);
        BFile locked(At("locked").c_str(), B_WRITE_ONLY);
        EXPECT_EQ(locked.InitCheck(), B_PERMISSION_DENIED);
    }
}

} // namespace

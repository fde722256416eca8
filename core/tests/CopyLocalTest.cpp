// The local sides of a copy (KActualReader, KActualWriter) and CopyFile,
// on real files with real attributes.

#include "CopyFixture.h"

#include <CopyFile.h>
#include <KActualReader.h>
#include <KActualWriter.h>
#include <KBuffer.h>
#include <Node.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace copy_test;

namespace {

struct Attribute {
    std::string name;
    type_code type;
    std::string data;
};

// Lengths are given outright because the data holds zero bytes: "A title" counts 8 with its
// terminator, and the four bytes of the width would be cut to two if read as a C string. The empty
// attribute checks that one without data is copied too.
const std::vector<Attribute>& SampleAttributes() {
    static const std::vector<Attribute> attributes = {
        {"META:title", B_STRING_TYPE, std::string("A title", 8)},
        {"Media:Width", B_INT32_TYPE, std::string("\x40\x01\x00\x00", 4)},
        // Too large to sit beside the inode: goes to the overflow store.
        {"thumbnail", B_RAW_TYPE, std::string(9000, '\x5a')},
        {"empty", B_RAW_TYPE, std::string()},
    };
    return attributes;
}

// A failing ASSERT leaves this helper but not the test that called it; the test goes on and is
// marked as failed.
void WriteAttributes(const std::string& path) {
    BNode node(path.c_str());
    ASSERT_EQ(node.InitCheck(), B_OK);
    for (const Attribute& attribute : SampleAttributes())
        ASSERT_EQ(node.WriteAttr(attribute.name.c_str(), attribute.type, 0, attribute.data.data(),
                                 attribute.data.size()),
                  static_cast<ssize_t>(attribute.data.size()))
            << attribute.name;
}

void ExpectAttributes(const std::string& path) {
    BNode node(path.c_str());
    ASSERT_EQ(node.InitCheck(), B_OK);
    for (const Attribute& attribute : SampleAttributes()) {
        attr_info info{};
        ASSERT_EQ(node.GetAttrInfo(attribute.name.c_str(), &info), B_OK) << attribute.name;
        EXPECT_EQ(info.type, attribute.type) << attribute.name;
        // The size must match before the read, because the buffer below is made from the expected
        // length. For the empty attribute both the size and the bytes read are 0.
        ASSERT_EQ(info.size, static_cast<off_t>(attribute.data.size())) << attribute.name;
        std::string data(attribute.data.size(), '\0');
        EXPECT_EQ(
            node.ReadAttr(attribute.name.c_str(), attribute.type, 0, data.data(), data.size()),
            static_cast<ssize_t>(data.size()));
        EXPECT_EQ(data, attribute.data) << attribute.name;
    }
}

// Drives a local reader and writer by hand, the way a copy thread does.
class LocalSides {
public:
    LocalSides(const std::string& from, const std::string& to)
        : source(RefFor(from)), target(RefFor(to)), reader(&source), writer(&target),
          buffer(&reader, &writer) {}

    // Each side's Init receives the other side, and the buffer is set up once both have succeeded.
    // The reader opens before the writer. The first failure skips the remaining steps and is
    // returned.
    status_t Start() {
        status_t status = reader.Init(&writer);
        if (status == B_OK)
            status = writer.Init(&reader);
        if (status == B_OK)
            status = buffer.Init();
        if (status == B_OK)
            status = reader.Open(-1);
        if (status == B_OK)
            status = writer.Open(-1);
        return status;
    }

    // Answers 0, which is B_OK, when the reader has no more data, and otherwise the error of the
    // side that failed.
    status_t Move() {
        for (;;) {
            const int32 got = reader.Exchange(&buffer);
            if (got <= 0)
                return got;
            // One read may take several writes: if 1000 bytes were read and the writer takes 600,
            // it is called again for the other 400.
            for (int64 written = 0; written < got;) {
                const int32 put = writer.Exchange(&buffer);
                // A write of 0 bytes becomes B_IO_ERROR, since otherwise written would not grow
                // and the loop would not end.
                if (put <= 0)
                    return put < 0 ? put : B_IO_ERROR;
                written += put;
            }
        }
    }

    // The order of these members matters. The sides get pointers to the refs and the buffer gets
    // pointers to the sides, so each must be built after what it points to; destruction runs in
    // reverse, buffer first.
    entry_ref source;
    entry_ref target;
    KActualReader reader;
    KActualWriter writer;
    KBuffer buffer;
};

// Follows one copy over an existing file step by step. The old contents must still be there after
// Start() and after Move(); Close() is what puts the new file in place, with its attributes.
TEST(LocalSides, TargetIsReplacedOnlyByACompleteCopy) {
    ScratchFolder folder;
    const std::string data(1500000, 'q'); // several buffers
    WriteFile(folder / "source", data);
    WriteAttributes(folder / "source");
    WriteFile(folder / "target", "old contents");

    LocalSides sides(folder / "source", folder / "target");
    ASSERT_EQ(sides.Start(), B_OK);
    // The data goes to a hidden file of its own; the old file is untouched.
    EXPECT_EQ(ReadFile(folder / "target"), "old contents");
    ASSERT_FALSE(sides.writer.TemporaryPath().empty());
    // rfind with position 0 compares at the start alone, so 0 means that the temporary file is in
    // the target's own folder and that its name begins with a dot.
    EXPECT_EQ(sides.writer.TemporaryPath().rfind(folder.Path() + "/.", 0), 0u);
    struct stat reserved {};
    ASSERT_EQ(stat(sides.writer.TemporaryPath().c_str(), &reserved), 0);
    EXPECT_EQ(reserved.st_size, static_cast<off_t>(data.size())); // reserved at open

    ASSERT_EQ(sides.Move(), B_OK);
    EXPECT_EQ(ReadFile(folder / "target"), "old contents");
    EXPECT_EQ(sides.reader.Close(), B_OK);
    ASSERT_EQ(sides.writer.Close(), B_OK);

    EXPECT_EQ(ReadFile(folder / "target"), data);
    ExpectAttributes(folder / "target");
    // ListFolder() shows hidden names, so this also proves that the temporary file is gone.
    EXPECT_EQ(ListFolder(folder.Path()), (std::vector<std::string>{"source", "target"}));
}

// Both passes move all the data but do not call Close(). One aborts, the other just destroys the
// sides; either way the old target stays and the temporary file goes.
TEST(LocalSides, AbortAndDestructionLeaveTheOldTarget) {
    for (const bool abort : {true, false}) {
        SCOPED_TRACE(abort ? "abort" : "destroyed unfinished");
        ScratchFolder folder;
        WriteFile(folder / "source", std::string(100000, 'n'));
        WriteFile(folder / "target", "keep me");
        {
            // The inner block destroys the sides before the folder is checked, so the cleanup done
            // by their destructors is included.
            LocalSides sides(folder / "source", folder / "target");
            ASSERT_EQ(sides.Start(), B_OK);
            ASSERT_EQ(sides.Move(), B_OK);
            if (abort) {
                EXPECT_EQ(sides.writer.Abort(), B_OK);
            }
        }
        EXPECT_EQ(ReadFile(folder / "target"), "keep me");
        EXPECT_EQ(ListFolder(folder.Path()), (std::vector<std::string>{"source", "target"}));
    }
}

// No target existed at Start(), so a file found there at Close() belongs to someone else and must
// win. The sides are still alive when the folder is listed, so Close() itself has to remove the
// temporary file when it fails.
TEST(LocalSides, AFileThatAppearedDuringTheCopyIsNotReplaced) {
    ScratchFolder folder;
    WriteFile(folder / "source", "copy");
    LocalSides sides(folder / "source", folder / "target");
    ASSERT_EQ(sides.Start(), B_OK);
    ASSERT_EQ(sides.Move(), B_OK);
    WriteFile(folder / "target", "written by someone else meanwhile");
    EXPECT_EQ(sides.writer.Close(), B_FILE_EXISTS);
    EXPECT_EQ(ReadFile(folder / "target"), "written by someone else meanwhile");
    EXPECT_EQ(ListFolder(folder.Path()), (std::vector<std::string>{"source", "target"}));
}

// Opening the target by name would follow the link and overwrite the victim. The finished copy has
// to take the place of the link itself.
TEST(LocalSides, NeverWritesThroughALinkAtTheTargetName) {
    ScratchFolder folder;
    WriteFile(folder / "source", "new");
    WriteFile(folder / "victim", "precious");
    ASSERT_EQ(symlink((folder / "victim").c_str(), (folder / "target").c_str()), 0);

    LocalSides sides(folder / "source", folder / "target");
    ASSERT_EQ(sides.Start(), B_OK);
    ASSERT_EQ(sides.Move(), B_OK);
    ASSERT_EQ(sides.writer.Close(), B_OK);

    EXPECT_EQ(ReadFile(folder / "victim"), "precious");
    struct stat st {};
    // lstat looks at the name itself; stat would follow a surviving link and report a regular file
    // as well.
    ASSERT_EQ(lstat((folder / "target").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(ReadFile(folder / "target"), "new");
}

// The link points to nothing, so a reader that followed it would fail. The copy must carry the
// text of the link unchanged.
TEST(LocalSides, ALinkIsCopiedAsALink) {
    ScratchFolder folder;
    ASSERT_EQ(symlink("somewhere/else", (folder / "link").c_str()), 0);
    LocalSides sides(folder / "link", folder / "copy");
    ASSERT_EQ(sides.Start(), B_OK);
    EXPECT_TRUE(sides.reader.IsSymLink());
    ASSERT_EQ(sides.Move(), B_OK);
    ASSERT_EQ(sides.writer.Close(), B_OK);
    char text[64] = {};
    // readlink adds no terminator; reading at most 63 bytes into a zeroed array of 64 leaves one.
    ASSERT_GT(readlink((folder / "copy").c_str(), text, sizeof(text) - 1), 0);
    EXPECT_STREQ(text, "somewhere/else");
}

// With no data the writer's Exchange is not called at all, so Close() alone must produce the file.
// The mode has execute bits, which a file made by WriteFile() does not get, so 0750 on the target
// must come from the source.
TEST(LocalSides, ZeroByteFileKeepsItsAttributesAndMode) {
    ScratchFolder folder;
    WriteFile(folder / "source", "");
    WriteAttributes(folder / "source");
    ASSERT_EQ(chmod((folder / "source").c_str(), 0750), 0);
    LocalSides sides(folder / "source", folder / "target");
    ASSERT_EQ(sides.Start(), B_OK);
    EXPECT_EQ(sides.reader.Exchange(&sides.buffer), 0);
    ASSERT_EQ(sides.writer.Close(), B_OK);
    struct stat st {};
    ASSERT_EQ(stat((folder / "target").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    ExpectAttributes(folder / "target");
}

// Opening a fifo for reading normally waits for a writer, and none comes here, so a reader that
// opened it that way would hang the test.
TEST(LocalSides, SpecialFilesAreNotOpened) {
    ScratchFolder folder;
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    entry_ref ref = RefFor(folder / "fifo");
    KActualReader reader(&ref);
    EXPECT_NE(reader.Open(-1), B_OK); // and does not block
}

TEST(CopyFile, CopiesDataAttributesAndMode) {
    ScratchFolder folder;
    WriteFile(folder / "source", std::string(70000, 'c'));
    WriteAttributes(folder / "source");
    ASSERT_EQ(chmod((folder / "source").c_str(), 0700), 0);
    WriteFile(folder / "target", "old");
    // A tiny caller buffer moves data and attributes in many pieces.
    char buffer[7];
    ASSERT_EQ(CopyFile(RefFor(folder / "source"), RefFor(folder / "target"), nullptr, buffer,
                       sizeof(buffer), false, false),
              B_OK);
    EXPECT_EQ(ReadFile(folder / "target"), std::string(70000, 'c'));
    ExpectAttributes(folder / "target");
    struct stat st {};
    ASSERT_EQ(stat((folder / "target").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ListFolder(folder.Path()), (std::vector<std::string>{"source", "target"}));
}

// The source does not exist, so the failure must come without touching the target or leaving a
// temporary file.
TEST(CopyFile, FailureLeavesTheOldTargetAndNoLeftovers) {
    ScratchFolder folder;
    WriteFile(folder / "target", "old");
    EXPECT_NE(CopyFile(RefFor(folder / "missing"), RefFor(folder / "target"), nullptr, nullptr, 0,
                       false, false),
              B_OK);
    EXPECT_EQ(ReadFile(folder / "target"), "old");
    EXPECT_EQ(ListFolder(folder.Path()), (std::vector<std::string>{"target"}));
}

TEST(CopyFile, RefusesBadArguments) {
    ScratchFolder folder;
    WriteFile(folder / "source", "x");
    char buffer[4];
    // A buffer is given with size 0, with which no data could be moved.
    EXPECT_EQ(copy_data(RefFor(folder / "source"), RefFor(folder / "t"), nullptr, buffer, 0),
              B_BAD_VALUE);
    EXPECT_EQ(CopyFile(RefFor(folder / "source"), RefFor(folder / "source"), nullptr, nullptr, 0,
                       false, false),
              B_NOT_ALLOWED);
    // A hard link is the same file under another name, so comparing refs or paths is not enough to
    // notice it. The last check shows that the source was not emptied by either attempt.
    ASSERT_EQ(link((folder / "source").c_str(), (folder / "hard").c_str()), 0);
    EXPECT_EQ(CopyFile(RefFor(folder / "source"), RefFor(folder / "hard"), nullptr, nullptr, 0,
                       false, false),
              B_NOT_ALLOWED);
    EXPECT_EQ(ReadFile(folder / "source"), "x");
}

// The link points to nothing and must still be copied as a link, here with the last argument set
// to true where the other tests pass false.
TEST(CopyFile, LinkStaysALinkAndPreflightPasses) {
    ScratchFolder folder;
    ASSERT_EQ(symlink("target-of-link", (folder / "link").c_str()), 0);
    ASSERT_EQ(CopyFile(RefFor(folder / "link"), RefFor(folder / "copy"), nullptr, nullptr, 0, false,
                       true),
              B_OK);
    char text[64] = {};
    ASSERT_GT(readlink((folder / "copy").c_str(), text, sizeof(text) - 1), 0);
    EXPECT_STREQ(text, "target-of-link");
}

} // namespace

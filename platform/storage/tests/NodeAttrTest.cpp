// BNode attributes: typed round trips, the overflow store, writes at an
// offset, moves, removal, foreign xattrs and file systems without xattrs.

#include "AttributeStore.h"
#include "StorageScratchFixture.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <File.h>
#include <Node.h>
#include <String.h>
#include <TypeConstants.h>
#include <fs_attr.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using BPrivate::AttributeStore;

// Fills byte i with the low eight bits of i * 131 + i / 7, so the content depends on the position:
// byte 0 is 0, byte 1 is 131 and byte 7 is 918 & 0xFF = 150. The i / 7 term stretches the repeat
// from 256 to 1792 bytes, so the 64 KiB pieces written further down start with different bytes,
// and a piece stored at the wrong offset fails the comparison.
std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

// Counts the entries in the overflow store's folder. With the error_code overload a folder that
// cannot be opened gives an end iterator, so the result is 0 and not an exception; the tests
// depend on this, because SetUp() removes the folder.
size_t store_files() {
    std::error_code error;
    size_t count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(AttributeStore::StoreFolder(), error)) {
        (void)entry;
        ++count;
    }
    return count;
}

// Asks for size and type first, then reads that many bytes under the stored type. Failures come
// back as marker strings, so an EXPECT_EQ on the result prints what went wrong and the caller
// needs no status of its own.
std::string read_whole(const BNode& node, const char* name) {
    attr_info info;
    if (node.GetAttrInfo(name, &info) != B_OK)
        return "<missing>";
    std::string value(static_cast<size_t>(info.size), '\0');
    const ssize_t got = node.ReadAttr(name, info.type, 0, value.data(), value.size());
    if (got < 0)
        return "<error>";
    // Cuts the string to what was really read, so a short read shows up as a different length and
    // not as trailing zero bytes.
    value.resize(static_cast<size_t>(got));
    return value;
}

// Gives each test a scratch file with an open node on it, and an overflow store that starts out
// empty.
class NodeAttr : public StorageScratch {
protected:
    void SetUp() override {
        StorageScratch::SetUp();
        std::error_code ignored;
        // store_files() is compared with absolute counts, so files left by an earlier test must go
        // before this one writes its first attribute.
        std::filesystem::remove_all(AttributeStore::StoreFolder(), ignored);
        fPath = MakeFile("file");
        ASSERT_EQ(fNode.SetTo(fPath.c_str()), B_OK);
    }

    std::string fPath;
    BNode fNode;
};

// One value to write and read back. The overflow flag says whether the value is expected in a
// store file of its own (true) or inside the xattr (false).
struct TypeCase {
    const char* label;
    type_code type;
    std::string value;
    bool overflow;
};

class AttrRoundTrip : public NodeAttr, public ::testing::WithParamInterface<TypeCase> {};

// Writes one attribute on the fresh file and checks it through the writing node, through the store
// folder and through a second node. The write must return the full length, which is 0 for the
// empty row.
TEST_P(AttrRoundTrip, ReadsBackTypeSizeAndBytes) {
    const TypeCase& row = GetParam();
    ASSERT_EQ(fNode.WriteAttr("test:value", row.type, 0, row.value.data(), row.value.size()),
              static_cast<ssize_t>(row.value.size()));
    attr_info info;
    ASSERT_EQ(fNode.GetAttrInfo("test:value", &info), B_OK);
    EXPECT_EQ(info.type, row.type);
    EXPECT_EQ(info.size, static_cast<off_t>(row.value.size()));
    EXPECT_EQ(read_whole(fNode, "test:value"), row.value);
    // Checks both directions: a large value makes exactly one store file, and a small one makes
    // none.
    EXPECT_EQ(store_files(), row.overflow ? 1u : 0u);

    // A fresh node (another descriptor) sees the same value.
    BNode again(fPath.c_str());
    EXPECT_EQ(read_whole(again, "test:value"), row.value);
    // The new node's walk starts at the first attribute. One name and then B_ENTRY_NOT_FOUND
    // proves that an overflowing value shows no helper attribute beside its own.
    char name[B_ATTR_NAME_LENGTH];
    ASSERT_EQ(again.GetNextAttrName(name), B_OK);
    EXPECT_STREQ(name, "test:value");
    EXPECT_EQ(again.GetNextAttrName(name), B_ENTRY_NOT_FOUND);
}

// Copies the value's memory in the host's byte order. That is enough here, since the bytes are
// compared with themselves after the round trip and not with a fixed layout.
std::string int32_bytes(int32 value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

std::string double_bytes(double value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

// The switch to a store file lies somewhere between 4000 bytes and 64 KiB, and the rows stay clear
// of the exact limit. The string row passes length 11 to keep the terminating zero, which the
// constructor without a length would drop. Labels become part of the test names, so they must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, AttrRoundTrip,
    ::testing::Values(TypeCase{"int32", B_INT32_TYPE, int32_bytes(-123456), false},
                      TypeCase{"double", B_DOUBLE_TYPE, double_bytes(3.25), false},
                      TypeCase{"bool", B_BOOL_TYPE, std::string(1, '\1'), false},
                      TypeCase{"string", B_STRING_TYPE, std::string("text/plain\0", 11), false},
                      TypeCase{"mime", B_MIME_STRING_TYPE, "image/png", false},
                      TypeCase{"empty", B_RAW_TYPE, "", false},
                      TypeCase{"raw_4k", B_RAW_TYPE, pattern(4000), false},
                      TypeCase{"message_64k", B_MESSAGE_TYPE, pattern(64 * 1024), true},
                      TypeCase{"raw_1m", B_RAW_TYPE, pattern(1024 * 1024), true}),
    [](const ::testing::TestParamInfo<TypeCase>& info) { return info.param.label; });

// Follows the store through replacement and removal: 200 KiB gives one file, 300 KiB over it still
// one, five bytes over that none, 200 KiB again one, and RemoveAttr() none.
TEST_F(NodeAttr, OverflowLinkIsSmallAndReplacedValuesLeaveNoStoreFile) {
    const std::string big = pattern(200 * 1024);
    ASSERT_EQ(fNode.WriteAttr("big", B_RAW_TYPE, 0, big.data(), big.size()),
              static_cast<ssize_t>(big.size()));
    // A zero size makes getxattr() return the length without copying. The xattr carries the
    // attribute's name behind "user." and stays below 64 bytes although the value has 204800.
    EXPECT_LT(getxattr(fPath.c_str(), "user.big", nullptr, 0), 64);
    EXPECT_EQ(store_files(), 1u);

    const std::string bigger = pattern(300 * 1024);
    ASSERT_GE(fNode.WriteAttr("big", B_RAW_TYPE, 0, bigger.data(), bigger.size()), 0);
    EXPECT_EQ(store_files(), 1u); // the old value's file is gone
    EXPECT_EQ(read_whole(fNode, "big"), bigger);

    // The type changes together with the size here, so the replacement must not hold on to
    // anything of the old raw value.
    ASSERT_EQ(fNode.WriteAttr("big", B_STRING_TYPE, 0, "small", 5), 5);
    EXPECT_EQ(store_files(), 0u);
    EXPECT_EQ(read_whole(fNode, "big"), "small");

    ASSERT_GE(fNode.WriteAttr("big", B_RAW_TYPE, 0, big.data(), big.size()), 0);
    ASSERT_EQ(fNode.RemoveAttr("big"), B_OK);
    EXPECT_EQ(store_files(), 0u);
}

// An offset above zero changes the stored value in place or extends it, while offset zero starts a
// new value and drops the old tail.
TEST_F(NodeAttr, WriteAtOffsetPatchesAndOffsetZeroReplaces) {
    ASSERT_EQ(fNode.WriteAttr("t", B_STRING_TYPE, 0, "hello world", 11), 11);
    ASSERT_EQ(fNode.WriteAttr("t", B_STRING_TYPE, 6, "WORLD", 5), 5);
    EXPECT_EQ(read_whole(fNode, "t"), "hello WORLD");
    // The value has 11 bytes, so writing at 13 leaves a gap at 11 and 12. The gap reads back as
    // zeros and the new length is 14.
    ASSERT_EQ(fNode.WriteAttr("t", B_STRING_TYPE, 13, "!", 1), 1);
    EXPECT_EQ(read_whole(fNode, "t"), std::string("hello WORLD\0\0!", 14));
    // Three bytes at offset 0 leave a value of three bytes. Were this a patch, the result would
    // still be 14 bytes long and begin with "byelo".
    ASSERT_EQ(fNode.WriteAttr("t", B_STRING_TYPE, 0, "bye", 3), 3);
    EXPECT_EQ(read_whole(fNode, "t"), "bye");

    // A piecewise copy of a large value, as the copy engine writes it.
    const std::string big = pattern(300 * 1024);
    const size_t piece = 64 * 1024;
    // 307200 bytes go out as four pieces of 65536 and a last one of 45056. The piece at offset 0
    // creates the value and the later ones append, so they have to be written in ascending order.
    for (size_t offset = 0; offset < big.size(); offset += piece) {
        const size_t length = std::min(piece, big.size() - offset);
        ASSERT_EQ(fNode.WriteAttr("pieces", B_RAW_TYPE, static_cast<off_t>(offset),
                                  big.data() + offset, length),
                  static_cast<ssize_t>(length));
    }
    EXPECT_EQ(read_whole(fNode, "pieces"), big);
    // The value grew in five steps, yet the intermediate versions must not leave files behind.
    EXPECT_EQ(store_files(), 1u);

    // Reads at an offset, in and beyond the value.
    char buffer[8];
    // Offset 100000 lies inside the second piece, so this read does not begin at a border between
    // pieces.
    ASSERT_EQ(fNode.ReadAttr("pieces", B_RAW_TYPE, 100000, buffer, sizeof(buffer)), 8);
    EXPECT_EQ(std::string(buffer, 8), big.substr(100000, 8));
    // Reading exactly at the end is no error: it returns 0 bytes, as read() does at the end of a
    // file.
    EXPECT_EQ(fNode.ReadAttr("pieces", B_RAW_TYPE, static_cast<off_t>(big.size()), buffer, 8), 0);
    // The value is "bye", so from offset 1 two bytes are left although the buffer has room for
    // eight.
    ASSERT_EQ(fNode.ReadAttr("t", B_STRING_TYPE, 1, buffer, sizeof(buffer)), 2);
    EXPECT_EQ(std::string(buffer, 2), "ye");
    EXPECT_EQ(fNode.ReadAttr("t", B_STRING_TYPE, -1, buffer, 1), B_BAD_VALUE);
}

// Uses one value small enough for the xattr and one that goes to the store, because a move has to
// keep both the xattr and its tie to the store file.
TEST_F(NodeAttr, RenameAndMoveKeepAttributes) {
    const std::string big = pattern(100 * 1024);
    ASSERT_GE(fNode.WriteAttr("small", B_INT32_TYPE, 0, "abcd", 4), 0);
    ASSERT_GE(fNode.WriteAttr("large", B_RAW_TYPE, 0, big.data(), big.size()), 0);
    // The node gives up the file before the moves, so the later reads have to come through a node
    // opened at the new place.
    fNode.Unset();

    BEntry entry(fPath.c_str());
    ASSERT_EQ(entry.Rename("renamed"), B_OK);
    BDirectory other(MakeFolder("other").c_str());
    ASSERT_EQ(entry.MoveTo(&other), B_OK);
    // The entry follows its own rename and move; it can be used to open the node without building
    // the new path by hand.
    EXPECT_EQ(entry.PathString(), At("other/renamed"));

    BNode moved(&entry);
    ASSERT_EQ(moved.InitCheck(), B_OK);
    EXPECT_EQ(read_whole(moved, "small"), "abcd");
    EXPECT_EQ(read_whole(moved, "large"), big);
}

TEST_F(NodeAttr, RemovedFileTakesItsValuesAlong) {
    const std::string big = pattern(100 * 1024);
    ASSERT_GE(fNode.WriteAttr("large", B_RAW_TYPE, 0, big.data(), big.size()), 0);
    ASSERT_GE(fNode.WriteAttr("small", B_RAW_TYPE, 0, "x", 1), 0);
    // An open descriptor would keep the inode alive after the last unlink. The store file might
    // then stay, and the new file below could not get the same inode number.
    fNode.Unset();
    ASSERT_EQ(store_files(), 1u);

    // A second link keeps the values alive; the last removal drops them.
    ASSERT_EQ(link(fPath.c_str(), At("second").c_str()), 0);
    BEntry first(fPath.c_str());
    ASSERT_EQ(first.Remove(), B_OK);
    EXPECT_EQ(store_files(), 1u);
    BEntry second(At("second").c_str());
    ASSERT_EQ(second.Remove(), B_OK);
    EXPECT_EQ(store_files(), 0u);

    // A new file (the kernel may hand it the same inode) starts bare.
    MakeFile("file");
    BNode fresh(fPath.c_str());
    attr_info info;
    EXPECT_EQ(fresh.GetAttrInfo("large", &info), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(fresh.GetAttrInfo("small", &info), B_ENTRY_NOT_FOUND);
    char name[B_ATTR_NAME_LENGTH];
    EXPECT_EQ(fresh.GetNextAttrName(name), B_ENTRY_NOT_FOUND);
}

// A rename onto an existing name unlinks the old file without a Remove() call, so the move itself
// has to clear that file's store file.
TEST_F(NodeAttr, ClobberingMoveDropsTheReplacedFilesValues) {
    const std::string victim = MakeFile("victim");
    {
        // The scope closes the node on the victim before the rename, so no descriptor keeps the
        // replaced file alive.
        BNode node(victim.c_str());
        const std::string big = pattern(100 * 1024);
        ASSERT_GE(node.WriteAttr("large", B_RAW_TYPE, 0, big.data(), big.size()), 0);
    }
    ASSERT_EQ(store_files(), 1u);
    BEntry entry(fPath.c_str());
    // The second argument allows the existing entry to be replaced.
    ASSERT_EQ(entry.Rename("victim", true), B_OK);
    EXPECT_EQ(store_files(), 0u);
}

// Both xattrs are set through the system call, so BNode recorded no type for them and has to
// answer with one of its own: string for the text, raw for the bytes with 0 and 0xFF.
TEST_F(NodeAttr, ForeignXattrsReadAsStringOrRaw) {
    // The length 20 leaves out the terminating zero. The size must be reported as 20, and
    // ReadAttrString() still has to hand back a terminated string.
    ASSERT_EQ(setxattr(fPath.c_str(), "user.xdg.origin.url", "https://example.org/", 20, 0), 0);
    const char raw[] = {0, 1, 2, static_cast<char>(0xFF)};
    ASSERT_EQ(setxattr(fPath.c_str(), "user.blob", raw, sizeof(raw), 0), 0);
    attr_info info;
    ASSERT_EQ(fNode.GetAttrInfo("xdg.origin.url", &info), B_OK);
    EXPECT_EQ(info.type, static_cast<uint32>(B_STRING_TYPE));
    EXPECT_EQ(info.size, 20);
    EXPECT_EQ(read_whole(fNode, "xdg.origin.url"), "https://example.org/");
    ASSERT_EQ(fNode.GetAttrInfo("blob", &info), B_OK);
    EXPECT_EQ(info.type, static_cast<uint32>(B_RAW_TYPE));
    EXPECT_EQ(read_whole(fNode, "blob"), std::string(raw, sizeof(raw)));
    BString text;
    ASSERT_EQ(fNode.ReadAttrString("xdg.origin.url", &text), B_OK);
    EXPECT_STREQ(text.String(), "https://example.org/");
}

// Walks one string attribute through write, rename and removal, then checks which error belongs to
// which bad call.
TEST_F(NodeAttr, StringsRenameRemoveAndErrors) {
    const BString value("application/x-vnd.test");
    ASSERT_EQ(fNode.WriteAttrString("BEOS:TYPE", &value), B_OK);
    BString back;
    ASSERT_EQ(fNode.ReadAttrString("BEOS:TYPE", &back), B_OK);
    EXPECT_STREQ(back.String(), "application/x-vnd.test");

    // A rename takes the value along and frees the old name, so looking up the old name afterwards
    // must fail.
    ASSERT_EQ(fNode.RenameAttr("BEOS:TYPE", "META:type"), B_OK);
    attr_info info;
    EXPECT_EQ(fNode.GetAttrInfo("BEOS:TYPE", &info), B_ENTRY_NOT_FOUND);
    ASSERT_EQ(fNode.ReadAttrString("META:type", &back), B_OK);
    EXPECT_STREQ(back.String(), "application/x-vnd.test");
    EXPECT_EQ(fNode.RemoveAttr("META:type"), B_OK);
    EXPECT_EQ(fNode.RemoveAttr("META:type"), B_ENTRY_NOT_FOUND);

    char buffer[4];
    EXPECT_EQ(fNode.ReadAttr("missing", B_RAW_TYPE, 0, buffer, 4), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(fNode.WriteAttr("", B_RAW_TYPE, 0, "x", 1), B_BAD_VALUE);
    // 300 characters exceed the 255 bytes that Linux allows for an xattr name, and the answer must
    // be the specific error for that.
    EXPECT_EQ(fNode.WriteAttr(std::string(300, 'n').c_str(), B_RAW_TYPE, 0, "x", 1),
              B_NAME_TOO_LONG);
    // A node that was never set to a file answers B_NO_INIT, which callers can tell from a missing
    // attribute.
    BNode unset;
    EXPECT_EQ(unset.ReadAttr("x", B_RAW_TYPE, 0, buffer, 4), B_NO_INIT);
}

TEST_F(NodeAttr, WalkRewinds) {
    for (const char* name : {"a", "b", "c"})
        ASSERT_GE(fNode.WriteAttr(name, B_RAW_TYPE, 0, "1", 1), 0);
    // Collected in a set because the file system may list xattrs in any order.
    std::set<std::string> names;
    char name[B_ATTR_NAME_LENGTH];
    while (fNode.GetNextAttrName(name) == B_OK)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"a", "b", "c"}));
    // The loop ended at the end of the list, so without the rewind the next call would have no
    // name left to give.
    ASSERT_EQ(fNode.RewindAttrs(), B_OK);
    EXPECT_EQ(fNode.GetNextAttrName(name), B_OK);
}

TEST_F(NodeAttr, NoXattrsMeansNotSupported) {
    // procfs has no user xattrs.
    BNode proc("/proc/self/status");
    ASSERT_EQ(proc.InitCheck(), B_OK);
    char buffer[4];
    attr_info info;
    EXPECT_EQ(proc.WriteAttr("x", B_RAW_TYPE, 0, "1", 1), B_NOT_SUPPORTED);
    EXPECT_EQ(proc.ReadAttr("x", B_RAW_TYPE, 0, buffer, 4), B_NOT_SUPPORTED);
    EXPECT_EQ(proc.GetAttrInfo("x", &info), B_NOT_SUPPORTED);

    // Linux refuses user xattrs on links.
    ASSERT_EQ(symlink(fPath.c_str(), At("link").c_str()), 0);
    // Opens the link itself and does not follow it. The target is a regular file that takes
    // attributes, so the refusal shows that the node stands for the link.
    BNode link(At("link").c_str());
    ASSERT_EQ(link.InitCheck(), B_OK);
    EXPECT_TRUE(link.IsSymLink());
    EXPECT_EQ(link.WriteAttr("x", B_RAW_TYPE, 0, "1", 1), B_NOT_SUPPORTED);
    EXPECT_EQ(link.GetNextAttrName(buffer), B_NOT_SUPPORTED);
}

// The errors tell two cases apart: locking again through the holder is a misuse (B_BAD_VALUE),
// while a lock held by another node is B_BUSY. Unlocking needs the lock too, so the last Unlock()
// fails once the other node holds it.
TEST_F(NodeAttr, LockIsExclusive) {
    BNode other(fPath.c_str());
    ASSERT_EQ(fNode.Lock(), B_OK);
    EXPECT_EQ(fNode.Lock(), B_BAD_VALUE);
    EXPECT_EQ(other.Lock(), B_BUSY);
    ASSERT_EQ(fNode.Unlock(), B_OK);
    EXPECT_EQ(other.Lock(), B_OK);
    EXPECT_EQ(fNode.Unlock(), B_BAD_VALUE);
}

TEST_F(NodeAttr, DescriptorCalls) {
    // Read-only is enough, because Linux checks xattr writes against the file's permissions and
    // not against the mode of the descriptor.
    const int fd = open(fPath.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fs_write_attr(fd, "fd", B_INT32_TYPE, 0, "abcd", 4), 4);
    attr_info info;
    ASSERT_EQ(fs_stat_attr(fd, "fd", &info), B_OK);
    EXPECT_EQ(info.type, static_cast<uint32>(B_INT32_TYPE));
    char buffer[4];
    EXPECT_EQ(fs_read_attr(fd, "fd", B_INT32_TYPE, 0, buffer, 4), 4);
    EXPECT_EQ(fs_remove_attr(fd, "fd"), B_OK);
    close(fd);
    // Reads through the fixture's node, so the removal made on the raw descriptor has to be
    // visible through another one.
    EXPECT_EQ(read_whole(fNode, "fd"), "<missing>");
}

} // namespace

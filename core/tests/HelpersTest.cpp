// Small shared helpers: sizes as text, attribute-info records, constant
// names, attribute copies and the folder-size walk.
#include <KAttrCache.h>
#include <KComputeDirectorySize.h>
#include <KConstantNames.h>
#include <KRecord.h>
#include <KSizeFormat.h>
#include <extended_attr_info.h>

#include "ThreadsTestSupport.h"

#include <AppDefs.h>
#include <Directory.h>
#include <Entry.h>
#include <File.h>
#include <Message.h>
#include <Node.h>
#include <SymLink.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using threads_test::RecordingLooper;
using threads_test::RunningLooper;

namespace {

// A size moves to the next unit only when it exceeds 1024 of the current one: 1024 stays in bytes
// and 1048576 stays "1024 K". K values are cut to whole numbers, so 2047 gives 1. MB values keep
// up to three rounded decimals: 1049600 / 1048576 = 1.00098 becomes "1.001". GB is the largest
// unit, which makes five times 1024 GB "5120 GB". Negative sizes stay in bytes.
TEST(HelpersTest, ShortSizeText) {
    const std::vector<std::pair<off_t, const char*>> rows = {
        {1024, "1024 bytes"},
        {1025, "1 K"},
        {2047, "1 K"},
        {2048, "2 K"},
        {1048576, "1024 K"},
        {1049600, "1.001 MB"},
        {-5, "-5 bytes"},
        {0, "0 bytes"},
        {1073741824LL, "1024 MB"},
        {1099511627776LL, "1024 GB"},
        {5LL * 1099511627776LL, "5120 GB"},
    };
    for (const auto& [size, text] : rows) {
        SCOPED_TRACE(size);
        char buffer[64];
        const int32 length = strfsizeshort(buffer, sizeof(buffer), size);
        EXPECT_STREQ(buffer, text);
        // The returned length leaves out the terminating zero.
        EXPECT_EQ(length, static_cast<int32>(strlen(text)));
    }
}

// The exact byte count follows in parentheses only when the short form uses a larger unit, so 100
// is not written twice. A file count of zero or less drops the "for" part, and a count of 1 takes
// the singular.
TEST(HelpersTest, LongSizeText) {
    struct Row {
        off_t size;
        int32 files;
        const char* text;
    };
    const std::vector<Row> rows = {
        {3072, 1, "3 K (3072 bytes) for 1 file"},
        {100, 2, "100 bytes for 2 files"},
        {100, 0, "100 bytes"},
        {100, -3, "100 bytes"},
        {1049600, 40, "1.001 MB (1049600 bytes) for 40 files"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        char buffer[64];
        EXPECT_EQ(strfsize(buffer, sizeof(buffer), row.size, row.files),
                  static_cast<int32>(strlen(row.text)));
        EXPECT_STREQ(buffer, row.text);
    }
}

TEST(HelpersTest, SizeTextStaysInsideItsBuffer) {
    char buffer[16];
    // The filler shows whether anything is written past the size passed in, which is smaller than
    // the real array.
    memset(buffer, '#', sizeof(buffer));
    // A size of 8 leaves room for 7 characters and the terminator. The full text "3 K (3072 bytes)
    // for 1 file" is cut to "3 K (30", the result is the length really written, and `buffer[8]`
    // keeps its filler.
    EXPECT_EQ(strfsize(buffer, 8, 3072, 1), 7);
    EXPECT_STREQ(buffer, "3 K (30");
    EXPECT_EQ(buffer[8], '#');
    // With a size of 1 only the terminator fits. A null buffer or a size of 0 also gives a length
    // of 0.
    EXPECT_EQ(strfsizeshort(buffer, 1, 5000), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(strfsizeshort(nullptr, 10, 5000), 0);
    EXPECT_EQ(strfsize(buffer, 0, 5000, 1), 0);
}

// Adds two records to the same message, found later at index 0 and index 1. Both records are gone
// when the function returns, the first already at the end of its statement, so the message has to
// carry its own copies of their values.
BMessage AttrInfo() {
    BMessage info;
    add_attr_info(&info, std::make_unique<extended_attr_info>("META:a", "A", B_STRING_TYPE, true,
                                                              true, 120, 1)
                             .get());
    const extended_attr_info second("META:b", "B", B_INT32_TYPE, false, false, 50, 2);
    add_attr_info(&info, &second);
    return info;
}

TEST(HelpersTest, AttrInfoRoundTripAndBounds) {
    BMessage info = AttrInfo();
    extended_attr_info record;
    // The second record differs from the first in every field, so a read at the wrong index would
    // show.
    ASSERT_EQ(extract_attr_info(&info, 1, &record), 0);
    EXPECT_EQ(record.name, "META:b");
    EXPECT_EQ(record.public_name, "B");
    EXPECT_EQ(record.type, static_cast<int32>(B_INT32_TYPE));
    EXPECT_FALSE(record.viewable);
    EXPECT_FALSE(record.editable);
    EXPECT_EQ(record.width, 50);
    EXPECT_EQ(record.alignment, 2);

    // Past the last name nothing is read.
    extended_attr_info untouched("keep", "Keep", 7, true, true, 9, 1);
    EXPECT_EQ(extract_attr_info(&info, 2, &untouched), -1);
    EXPECT_EQ(extract_attr_info(&info, -1, &untouched), -1);
    EXPECT_EQ(untouched.name, "keep");
    EXPECT_EQ(untouched.width, 9);

    // A field missing at the index keeps the record's value.
    BMessage partial;
    // The name alone decides whether a record exists at an index. The other fields fall back to
    // what the default constructor set, such as a width of 60.
    partial.AddString("attr:name", "META:c");
    extended_attr_info defaults;
    ASSERT_EQ(extract_attr_info(&partial, 0, &defaults), 0);
    EXPECT_EQ(defaults.name, "META:c");
    EXPECT_EQ(defaults.public_name, "");
    EXPECT_EQ(defaults.type, 0);
    EXPECT_TRUE(defaults.viewable);
    EXPECT_EQ(defaults.width, 60);
}

TEST(HelpersTest, AttrInfoRecordsOutliveTheirMessage) {
    extended_attr_info extracted;
    {
        // The message is destroyed before the record is read, which shows that the extracted
        // strings do not point into it.
        auto info = std::make_unique<BMessage>(AttrInfo());
        ASSERT_EQ(extract_attr_info(info.get(), 0, &extracted), 0);
    }
    // Changing the source after the copy shows that the two records share no text.
    const extended_attr_info copy(&extracted);
    extracted.name = "changed";
    EXPECT_EQ(copy.name, "META:a");
    EXPECT_EQ(copy.public_name, "A");
    EXPECT_EQ(copy.width, 120);
    EXPECT_TRUE(copy.editable);
}

TEST(HelpersTest, ConstantNames) {
    EXPECT_STREQ(name_of_command(B_REFS_RECEIVED), "B_REFS_RECEIVED");
    EXPECT_STREQ(name_of_command(B_GET_SUPPORTED_SUITES), "B_GET_SUPPORTED_SUITES");
    EXPECT_STREQ(name_of_command(B_NAME_SPECIFIER), "B_NAME_SPECIFIER");
    // Unknown codes give a fixed text and not null, so callers can print the result directly. The
    // data type lookup uses a different text from the other two.
    EXPECT_STREQ(name_of_command('zzzz'), "???");
    EXPECT_STREQ(name_of_specifier(B_NO_SPECIFIER), "B_NO_SPECIFIER");
    EXPECT_STREQ(name_of_specifier(B_ID_SPECIFIER), "B_ID_SPECIFIER");
    // B_ID_SPECIFIER is 7, so 8 and -1 lie just outside the named range on either side.
    EXPECT_STREQ(name_of_specifier(8), "???");
    EXPECT_STREQ(name_of_specifier(-1), "???");
    EXPECT_STREQ(name_of_data_type(B_STRING_TYPE), "B_STRING_TYPE");
    EXPECT_STREQ(name_of_data_type(B_UINT16_TYPE), "B_UINT16_TYPE");
    EXPECT_STREQ(name_of_data_type(B_MIME_STRING_TYPE), "B_MIME_STRING_TYPE");
    EXPECT_STREQ(name_of_data_type('zzzz'), "unknown data type");

    char buffer[16];
    // A code made of four printable characters is written as those characters. Any other code
    // becomes eight hexadecimal digits, with leading zeros kept.
    EXPECT_EQ(seewhat('kFbk', buffer, sizeof(buffer)), 4);
    EXPECT_STREQ(buffer, "kFbk");
    EXPECT_EQ(seewhat(0x01020304, buffer, sizeof(buffer)), 8);
    EXPECT_STREQ(buffer, "01020304");
    // Four characters need five bytes with the terminator. Unlike the size texts, a code that does
    // not fit is not cut: the buffer becomes empty and the length is 0.
    EXPECT_EQ(seewhat('kFbk', buffer, 4), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(HelpersTest, FieldValuesAsText) {
    BMessage message;
    message.AddInt32("count", -12);
    message.AddString("label", "hello");
    message.AddBool("flag", true);
    message.AddInt64("big", 1LL << 40);
    message.AddData("blob", B_RAW_TYPE, "xy", 2);
    struct Row {
        int32 type;
        const char* name;
        const char* text;
    };
    const std::vector<Row> rows = {
        {static_cast<int32>(B_INT32_TYPE), "count", "-12"},
        {static_cast<int32>(B_STRING_TYPE), "label", "hello"},
        {static_cast<int32>(B_BOOL_TYPE), "flag", "true"},
        {static_cast<int32>(B_INT64_TYPE), "big", "1099511627776"},
        {static_cast<int32>(B_RAW_TYPE), "blob", "???"},
        {static_cast<int32>(B_INT32_TYPE), "missing", "???"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char buffer[32];
        EXPECT_EQ(sprint_data(buffer, sizeof(buffer), row.type, &message, row.name, 0),
                  static_cast<int32>(strlen(row.text)));
        EXPECT_STREQ(buffer, row.text);
    }
    char tiny[4];
    // A text that is too long is cut to fit: four bytes hold "hel" and the terminator, and the
    // result is 3.
    EXPECT_EQ(sprint_data(tiny, sizeof(tiny), B_STRING_TYPE, &message, "label", 0), 3);
    EXPECT_STREQ(tiny, "hel");
}

TEST(HelpersTest, RecordsAndAttributeCache) {
    // Nine bytes are "Song", a zero and "junk". Size counts all of them, while Text stops at the
    // first zero.
    const KRecord text("META:title", B_STRING_TYPE, "Song\0junk", 9);
    EXPECT_STREQ(text.Name(), "META:title");
    EXPECT_EQ(text.Size(), 9u);
    EXPECT_EQ(text.Text(), "Song");
    const int32 number = 5;
    const KRecord raw("META:n", B_INT32_TYPE, &number, sizeof(number));
    EXPECT_EQ(raw.Text(), "???");
    EXPECT_EQ(memcmp(raw.Data(), &number, sizeof(number)), 0);

    const std::string path = ::testing::TempDir() + "/with_attributes";
    BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
    ASSERT_EQ(file.InitCheck(), B_OK);
    // The length of 5 includes the terminating zero, so it is stored with the attribute.
    ASSERT_EQ(file.WriteAttr("META:title", B_STRING_TYPE, 0, "Song", 5), 5);
    ASSERT_EQ(file.WriteAttr("META:n", B_INT32_TYPE, 0, &number, sizeof(number)),
              static_cast<ssize_t>(sizeof(number)));
    entry_ref ref;
    ASSERT_EQ(BEntry(path.c_str()).GetRef(&ref), B_OK);

    KAttrCache cache;
    // A field from before the call shows that CacheAttr empties the cache first. Without that,
    // attributes of the previous file would mix with those of the new one.
    cache.AddInt32("stale", 1);
    ASSERT_EQ(cache.CacheAttr(&ref), B_OK);
    EXPECT_FALSE(cache.HasInt32("stale"));
    const char* title = nullptr;
    EXPECT_EQ(cache.FindString("META:title", &title), B_OK);
    EXPECT_STREQ(title, "Song");
    EXPECT_EQ(cache.GetInt32("META:n", 0), 5);

    // Device and folder are those of the real file, so only the name makes this reference fail.
    entry_ref missing(ref.device, ref.directory, "no_such_file");
    EXPECT_NE(cache.CacheAttr(&missing), B_OK);
    EXPECT_NE(cache.CacheAttr(nullptr), B_OK);
}

// A small tree: 3 + 5 bytes of files, a link, and an empty folder.
struct SizeTree {
    // The counter gives each tree built in this process a folder of its own. create_directory also
    // makes missing parents, so the first call creates the root and "sub" as well. The references
    // are taken last, once the entries they name exist.
    SizeTree() {
        root = ::testing::TempDir() + "/size_tree_" + std::to_string(counter++);
        EXPECT_EQ(create_directory((root + "/sub/empty").c_str(), 0755), B_OK);
        EXPECT_EQ(create_directory((root + "/empty").c_str(), 0755), B_OK);
        Write(root + "/a", "abc");
        Write(root + "/sub/b", "hello");
        BDirectory directory(root.c_str());
        BSymLink link;
        EXPECT_EQ(directory.CreateSymLink("link", "sub/b", &link), B_OK);
        EXPECT_EQ(BEntry(root.c_str()).GetRef(&ref), B_OK);
        EXPECT_EQ(BEntry((root + "/empty").c_str()).GetRef(&emptyRef), B_OK);
    }
    static void Write(const std::string& path, const char* text) {
        BFile file(path.c_str(), B_WRITE_ONLY | B_CREATE_FILE);
        EXPECT_EQ(file.Write(text, strlen(text)), static_cast<ssize_t>(strlen(text)));
    }
    // The files, plus the link counted with its own size (its target's path).
    static constexpr off_t kTotal = 3 + 5 + 5;
    // The two files and the link. Folders are walked but not counted, and the link is not
    // followed, or the 5 bytes of "sub/b" would come in twice under the name of a file.
    static constexpr int32 kCount = 3;
    static inline int counter = 0;
    std::string root;
    entry_ref ref;
    entry_ref emptyRef;
};

TEST(HelpersTest, FolderSizeWalkOnTheCallersThread) {
    SizeTree tree;
    // Starting values other than zero tell adding from assigning: 100 + 13 gives 113 bytes and 1 +
    // 3 gives 4 entries. A caller that wants one folder's size has to reset both first, as is done
    // below.
    off_t total = 100;
    int32 count = 1;
    ASSERT_EQ(compute_directory_size(&tree.ref, &total, &count), B_OK);
    EXPECT_EQ(total, 100 + SizeTree::kTotal) << "adds to the caller's values";
    EXPECT_EQ(count, 1 + SizeTree::kCount);

    total = 0;
    count = 0;
    ASSERT_EQ(compute_directory_size(&tree.emptyRef, &total, &count), B_OK);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(compute_directory_size(nullptr, &total, &count), B_BAD_VALUE);
}

TEST(HelpersTest, FolderSizeThreadReportsTheFolderItWalked) {
    RunningLooper<RecordingLooper> owner("attribute list");
    SizeTree tree;
    // Declared after the looper and therefore destroyed before it, so the target outlives the
    // object that sends to it.
    KComputeDirectorySize computation(new BMessage('cdsz'), nullptr, owner.get());
    EXPECT_FALSE(computation.IsRunning());
    ASSERT_EQ(computation.RequestComputation(&tree.ref), B_OK);
    auto result = owner->Next();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->what, static_cast<uint32>('cdsz'));
    // -1 is no possible result, so a value that ExtractResult failed to set would show.
    off_t total = -1;
    int32 count = -1;
    KComputeDirectorySize::ExtractResult(result.get(), &total, &count);
    EXPECT_EQ(total, SizeTree::kTotal);
    EXPECT_EQ(count, SizeTree::kCount);
    entry_ref walked;
    ASSERT_EQ(result->FindRef("refs", &walked), B_OK);
    EXPECT_EQ(walked, tree.ref);

    // The same object takes another request once its walk is done. The values left from the first
    // result become 0, so ExtractResult assigns where compute_directory_size adds.
    ASSERT_EQ(computation.RequestComputation(&tree.emptyRef), B_OK);
    result = owner->Next();
    ASSERT_NE(result, nullptr);
    KComputeDirectorySize::ExtractResult(result.get(), &total, &count);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(computation.RequestComputation(nullptr), B_BAD_VALUE);
}

TEST(HelpersTest, NewRequestStopsTheRunningWalkWhichSendsNothing) {
    RunningLooper<RecordingLooper> owner("attribute list");
    // Large enough that the first walk is still going when the second comes.
    const std::string big = ::testing::TempDir() + "/big_tree";
    ASSERT_EQ(create_directory(big.c_str(), 0755), B_OK);
    // Makes 40 folders with 50 files each, 2000 files of one byte.
    for (int folder = 0; folder < 40; folder++) {
        const std::string sub = big + "/d" + std::to_string(folder);
        ASSERT_EQ(create_directory(sub.c_str(), 0755), B_OK);
        for (int file = 0; file < 50; file++)
            SizeTree::Write(sub + "/f" + std::to_string(file), "x");
    }
    entry_ref bigRef;
    ASSERT_EQ(BEntry(big.c_str()).GetRef(&bigRef), B_OK);
    SizeTree small;

    KComputeDirectorySize computation(new BMessage('cdsz'), nullptr, owner.get());
    ASSERT_EQ(computation.RequestComputation(&bigRef), B_OK);
    // Sent without waiting for the first result. The first message to arrive must name the small
    // tree, which shows that the replaced walk stayed silent.
    ASSERT_EQ(computation.RequestComputation(&small.ref), B_OK);
    auto result = owner->Next();
    ASSERT_NE(result, nullptr);
    entry_ref walked;
    ASSERT_EQ(result->FindRef("refs", &walked), B_OK);
    EXPECT_EQ(walked, small.ref);
    // Ends the thread before the queue is checked, so that a late message cannot slip in after the
    // check.
    computation.KillThread();
    EXPECT_EQ(owner->Pending(), 0u);
}

TEST(HelpersTest, InvokeNeedsAMessage) {
    // Built without a message of its own and given none, Invoke has nothing to send.
    KComputeDirectorySize bare;
    EXPECT_EQ(bare.Invoke(nullptr), B_BAD_VALUE);
    KComputeDirectorySize stopped;
    stopped.KillThread(); // nothing runs: returns at once
    EXPECT_FALSE(stopped.IsRunning());
}

} // namespace

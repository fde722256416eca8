// Copies of local entries into real folders: whole trees with attributes,
// links copied as links, and the copies that must be refused.

#include "ListingFixture.h"

#include <KActualEntry.h>
#include <KEncapsuledEntry.h>
#include <KFeedBack.h>

#include <Directory.h>
#include <Entry.h>
#include <Message.h>
#include <Node.h>
#include <String.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace listing_test;
namespace fs = std::filesystem;

namespace {

// A missing last component still gives a valid reference, so a success here does not prove that
// the file exists.
KActualEntry* make_entry(const std::string& path) {
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK) << path;
    return new KActualEntry(&ref);
}

// The stream closes when the function returns, so the text is on disk before a caller opens the
// file again.
void write_file(const std::string& path, const std::string& text) {
    std::ofstream file(path);
    file << text;
}

// A file that cannot be opened reads as an empty string, which fails a comparison with any
// expected text.
std::string read_file(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Each test gets a fresh tree: a source folder with a file, a subfolder and two links, a folder
// outside the source, and an empty destination.
class LocalCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        fRoot = make_folder("copy");
        fSource = fRoot + "/src";
        fs::create_directories(fSource + "/sub");
        fs::create_directories(fRoot + "/outside");
        fs::create_directories(fRoot + "/dst");
        write_file(fSource + "/a", "hello");
        write_file(fSource + "/sub/b", "inner");
        write_file(fRoot + "/outside/big", "not to be copied");
        // The node is opened by path, so the file must be written first. The attribute is there to
        // show that a copy carries more than the data.
        BNode node((fSource + "/a").c_str());
        BString value("kept");
        ASSERT_EQ(node.WriteAttrString("META:note", &value), B_OK);
        // One link leads out of the source and the other back to its top. A copy that followed
        // them would bring in foreign files through the first and go round without end through the
        // second.
        fs::create_directory_symlink(fRoot + "/outside", fSource + "/out");
        fs::create_directory_symlink(fSource, fSource + "/self");
    }

    std::string fRoot;
    std::string fSource;
};

TEST_F(LocalCopyTest, FolderCopiesWithAttributesAndLinksAsLinks) {
    KEncapsuledEntry source(make_entry(fSource));
    BDirectory target((fRoot + "/dst").c_str());
    ASSERT_EQ(source.Entry()->CopyTo(&target, nullptr), B_OK);

    // The copy is placed under the source's own name inside the target, so dst/src is expected and
    // not the contents directly in dst.
    const std::string copy = fRoot + "/dst/src";
    EXPECT_EQ(read_file(copy + "/a"), "hello");
    EXPECT_EQ(read_file(copy + "/sub/b"), "inner");
    BNode node((copy + "/a").c_str());
    BString value;
    ASSERT_EQ(node.ReadAttrString("META:note", &value), B_OK);
    EXPECT_STREQ(value.String(), "kept");
    for (const char* link : {"out", "self"}) {
        EXPECT_TRUE(fs::is_symlink(copy + "/" + link)) << link;
        // The stored link targets are compared. They are absolute, so the copied "self" still
        // points at the source folder and not at the copy.
        EXPECT_EQ(fs::read_symlink(copy + "/" + link), fs::read_symlink(fSource + "/" + link))
            << link;
    }
    // In a correct copy out/big does exist, because the lookup goes through the link. It only
    // counts as a failure when "out" has become a real folder.
    EXPECT_FALSE(fs::exists(copy + "/out/big") && !fs::is_symlink(copy + "/out"));
}

TEST_F(LocalCopyTest, FolderIntoItselfIsRefused) {
    KEncapsuledEntry source(make_entry(fSource));
    // This link lies outside the source but leads into it. Comparing path text alone would miss
    // it, so the refusal has to look at the real folder behind the path.
    fs::create_directory_symlink(fSource + "/sub", fRoot + "/into-sub");
    for (const std::string& inside : {fSource, fSource + "/sub", fRoot + "/into-sub"}) {
        BDirectory target(inside.c_str());
        EXPECT_EQ(source.Entry()->CopyTo(&target, nullptr), B_NOT_ALLOWED) << inside;
        // The refusal must come before anything is created, so no empty "src" may be left behind.
        EXPECT_FALSE(fs::exists(inside + "/src")) << inside;
    }
}

TEST_F(LocalCopyTest, FileCopyAnnouncesItsSize) {
    ConsumerGuard window;
    KFeedBack feedback{BMessenger(window.Get())};
    KEncapsuledEntry source(make_entry(fSource + "/a"));
    BDirectory target((fRoot + "/dst").c_str());
    ASSERT_EQ(source.Entry()->CopyTo(&target, &feedback), B_OK);
    EXPECT_EQ(read_file(fRoot + "/dst/a"), "hello");

    // This takes the first K_FEEDBACK message, so the announcement of the job has to come before
    // any other report of that kind.
    std::unique_ptr<BMessage> report = window->WaitFor(K_FEEDBACK);
    ASSERT_NE(report, nullptr);
    int32 action = 0;
    const char* name = nullptr;
    int64 size = 0;
    EXPECT_EQ(report->FindInt32("action", &action), B_OK);
    EXPECT_EQ(action, K_FEEDBACK_PREPARE_JOB);
    EXPECT_EQ(report->FindString("name_of_job", &name), B_OK);
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(report->FindInt64("size_of_job", &size), B_OK);
    // The file holds "hello", which is 5 bytes.
    EXPECT_EQ(size, 5);
}

TEST_F(LocalCopyTest, CopyFromWorksOnlyOnFolders) {
    KEncapsuledEntry file(make_entry(fSource + "/a"));
    KEncapsuledEntry folder(make_entry(fRoot + "/dst"));
    KEncapsuledEntry other(make_entry(fSource + "/sub/b"));
    // CopyFrom is called on the destination. A plain file cannot take in another entry, while the
    // same call on a folder below puts the copy inside it.
    EXPECT_EQ(file.Entry()->CopyFrom(other.Entry(), nullptr), B_ERROR);
    ASSERT_EQ(folder.Entry()->CopyFrom(file.Entry(), nullptr), B_OK);
    EXPECT_EQ(read_file(fRoot + "/dst/a"), "hello");
}

} // namespace

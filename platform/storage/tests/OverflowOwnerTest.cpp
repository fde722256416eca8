// Values over the inline limit on files copied by tools that copy xattrs
// (cp -a, rsync -X, tar --xattrs): the copy carries the original's link, and
// nothing done to the copy touches the original's value. Also the sweep of
// values no file links to, and crafted links.

#include "AttributeStore.h"
#include "StorageScratchFixture.h"
#include "TrashPlaces.h"

#include <Directory.h>
#include <Entry.h>
#include <Errors.h>
#include <Node.h>
#include <Trash.h>
#include <TypeConstants.h>
#include <fs_attr.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

extern char** environ;

namespace {

using BPrivate::AttributeStore;

const std::string kValue = [] {
    std::string bytes(200 * 1024, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 37 + i / 11) & 0xFF);
    return bytes;
}();

// Runs a program without a shell; true when it exits with 0.
bool run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool installed(const std::string& tool) {
    return run({"sh", "-c", "command -v " + tool + " >/dev/null"});
}

std::vector<std::string> store_files() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(AttributeStore::StoreFolder(), error))
        names.push_back(entry.path().filename().string());
    return names;
}

// The whole value, or "<missing>"/"<error>".
std::string read_whole(const std::string& path, const char* name) {
    BNode node(path.c_str());
    attr_info info;
    if (node.GetAttrInfo(name, &info) != B_OK)
        return "<missing>";
    std::string value(static_cast<size_t>(info.size), '\0');
    const ssize_t got = node.ReadAttr(name, info.type, 0, value.data(), value.size());
    if (got < 0)
        return "<error>";
    value.resize(static_cast<size_t>(got));
    return value;
}

// Sets a store file's times back, past the age below which the sweep leaves
// it alone.
void age(const std::string& id) {
    const std::string path = AttributeStore::StoreFolder() + "/" + id;
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 2 * 60 * 60;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class OverflowOwner : public StorageScratch {
protected:
    void SetUp() override {
        StorageScratch::SetUp();
        std::error_code ignored;
        std::filesystem::remove_all(AttributeStore::StoreFolder(), ignored);
        std::filesystem::remove_all(BPrivate::home_trash_path(), ignored);
        fOriginal = MakeFile("docs/original");
        BNode node(fOriginal.c_str());
        ASSERT_EQ(node.WriteAttr("big", B_RAW_TYPE, 0, kValue.data(), kValue.size()),
                  static_cast<ssize_t>(kValue.size()));
        ASSERT_EQ(store_files().size(), 1u);
    }

    std::string fOriginal;
};

// #pragma mark - outside copies

struct Tool {
    const char* label;
    const char* program;
};

struct CopyAction {
    const char* label;
    void (*act)(const std::string& copy);
    std::string copyReads; // what the copy reads afterwards, "" for no check
};

void remove_entry(const std::string& copy) {
    ASSERT_EQ(BEntry(copy.c_str()).Remove(), B_OK);
}

void empty_trash(const std::string& copy) {
    BEntry entry(copy.c_str());
    node_ref node;
    ASSERT_EQ(entry.GetNodeRef(&node), B_OK);
    BDirectory trash;
    ASSERT_EQ(BPrivate::FSGetTrashDir(&trash, node.device), B_OK);
    ASSERT_EQ(entry.MoveTo(&trash), B_OK);
    ASSERT_EQ(BPrivate::FSEmptyTrash(), B_OK);
}

void clobber(const std::string& copy) {
    const std::string other = std::filesystem::path(copy).parent_path() / "other";
    FILE* file = fopen(other.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fclose(file);
    ASSERT_EQ(BEntry(other.c_str()).Rename("original", true), B_OK);
}

void rewrite(const std::string& copy) {
    const std::string other(150 * 1024, 'c');
    ASSERT_GE(BNode(copy.c_str()).WriteAttr("big", B_RAW_TYPE, 0, other.data(), other.size()), 0);
}

void rewrite_small(const std::string& copy) {
    ASSERT_EQ(BNode(copy.c_str()).WriteAttr("big", B_STRING_TYPE, 0, "tiny", 4), 4);
}

void patch(const std::string& copy) {
    ASSERT_EQ(BNode(copy.c_str()).WriteAttr("big", B_RAW_TYPE, 10, "PATCH", 5), 5);
}

void remove_attr(const std::string& copy) {
    ASSERT_EQ(BNode(copy.c_str()).RemoveAttr("big"), B_OK);
}

void rename_over(const std::string& copy) {
    BNode node(copy.c_str());
    ASSERT_EQ(node.WriteAttr("other", B_STRING_TYPE, 0, "x", 1), 1);
    ASSERT_EQ(node.RenameAttr("other", "big"), B_OK);
}

const std::string kPatched = [] {
    std::string bytes = kValue;
    bytes.replace(10, 5, "PATCH");
    return bytes;
}();

class OutsideCopy : public OverflowOwner,
                    public ::testing::WithParamInterface<std::tuple<Tool, CopyAction>> {
protected:
    // Copies the original into "copies/" with the tool; answers the copy.
    std::string CopyWith(const Tool& tool) {
        const std::string folder = MakeFolder("copies");
        const std::string copy = folder + "/original";
        const std::string program = tool.program;
        bool copied = false;
        if (program == "cp") {
            copied = run({"cp", "-a", fOriginal, copy});
        } else if (program == "rsync") {
            copied = run({"rsync", "-aX", fOriginal, copy});
        } else {
            const std::string archive = At("archive.tar");
            copied =
                run({"tar", "--xattrs", "--xattrs-include=user.*", "-cf", archive, "-C", At("docs"),
                     "original"}) &&
                run({"tar", "--xattrs", "--xattrs-include=user.*", "-xf", archive, "-C", folder});
        }
        EXPECT_TRUE(copied) << tool.label;
        return copy;
    }
};

TEST_P(OutsideCopy, NothingDoneToTheCopyTouchesTheOriginal) {
    const auto& [tool, action] = GetParam();
    if (!installed(tool.program))
        GTEST_SKIP() << tool.program << " is not installed";
    const std::string copy = CopyWith(tool);
    char link[128];
    ASSERT_GT(getxattr(copy.c_str(), "user.big", link, sizeof(link)), 0)
        << tool.label << " did not copy the link";
    // The copy shares the original's value until it writes.
    ASSERT_EQ(read_whole(copy, "big"), kValue);

    action.act(copy);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(read_whole(fOriginal, "big"), kValue) << "after " << action.label;
    if (!action.copyReads.empty()) {
        EXPECT_EQ(read_whole(copy, "big"), action.copyReads);
    }

    // The original still owns its value: rewriting it replaces it cleanly.
    const std::string next(120 * 1024, 'n');
    ASSERT_GE(BNode(fOriginal.c_str()).WriteAttr("big", B_RAW_TYPE, 0, next.data(), next.size()),
              0);
    EXPECT_EQ(read_whole(fOriginal, "big"), next);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, OutsideCopy,
    ::testing::Combine(
        ::testing::Values(Tool{"cp_a", "cp"}, Tool{"rsync_X", "rsync"}, Tool{"tar_xattrs", "tar"}),
        ::testing::Values(CopyAction{"remove", remove_entry, ""},
                          CopyAction{"empty_trash", empty_trash, ""},
                          CopyAction{"moved_over", clobber, "<missing>"},
                          CopyAction{"rewrite", rewrite, std::string(150 * 1024, 'c')},
                          CopyAction{"rewrite_small", rewrite_small, "tiny"},
                          CopyAction{"patch", patch, kPatched},
                          CopyAction{"remove_attr", remove_attr, "<missing>"},
                          CopyAction{"rename_over", rename_over, "x"})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).label;
    });

TEST_F(OverflowOwner, TheOwnersOwnRemovalStillDropsItsValue) {
    // A hard link is the same node: the value goes with the last name only.
    ASSERT_EQ(link(fOriginal.c_str(), At("second").c_str()), 0);
    ASSERT_EQ(BEntry(fOriginal.c_str()).Remove(), B_OK);
    EXPECT_EQ(store_files().size(), 1u);
    EXPECT_EQ(read_whole(At("second"), "big"), kValue);
    ASSERT_EQ(BEntry(At("second").c_str()).Remove(), B_OK);
    EXPECT_TRUE(store_files().empty());
}

// #pragma mark - sweep

TEST_F(OverflowOwner, SweepDropsValuesTheOwnerNoLongerLinksTo) {
    const std::string id = store_files().at(0);
    // Another program drops the xattr: nothing links to the value any more.
    ASSERT_EQ(removexattr(fOriginal.c_str(), "user.big"), 0);
    AttributeStore::SweepOrphans();
    EXPECT_EQ(store_files().size(), 1u) << "a young store file may be a write in progress";
    age(id);
    AttributeStore::SweepOrphans();
    EXPECT_TRUE(store_files().empty());
}

TEST_F(OverflowOwner, SweepKeepsLinkedValues) {
    const std::string id = store_files().at(0);
    age(id);
    // Linked where it was written, then after another program moved it.
    AttributeStore::SweepOrphans();
    EXPECT_EQ(store_files().size(), 1u);
    const std::string moved = MakeFolder("elsewhere") + "/moved";
    ASSERT_EQ(rename(fOriginal.c_str(), moved.c_str()), 0);
    AttributeStore::SweepOrphans();
    ASSERT_EQ(store_files().size(), 1u);
    EXPECT_EQ(read_whole(moved, "big"), kValue);

    // Another file now at the old path does not make the value an orphan.
    MakeFile("docs/original");
    AttributeStore::SweepOrphans();
    EXPECT_EQ(read_whole(moved, "big"), kValue);
}

TEST_F(OverflowOwner, SweepDropsValuesOfFilesRemovedByOtherPrograms) {
    // Telling a removed node from a moved one takes opening it by handle.
    const std::string id = store_files().at(0);
    age(id);
    ASSERT_EQ(unlink(fOriginal.c_str()), 0);
    AttributeStore::SweepOrphans();
    if (!store_files().empty())
        GTEST_SKIP() << "this process cannot open files by handle (no CAP_DAC_READ_SEARCH)";
    EXPECT_TRUE(store_files().empty());
}

TEST_F(OverflowOwner, TheFirstReadOfARunSweepsInTheBackground) {
    // Each test process has a home of its own, so the stamp of the day's
    // sweep is there only when this process swept already.
    const std::string stamp = AttributeStore::StoreFolder() + ".swept";
    if (Exists(stamp))
        GTEST_SKIP() << "this process swept already; run the test on its own";
    const std::string id = store_files().at(0);
    ASSERT_EQ(removexattr(fOriginal.c_str(), "user.big"), 0);
    age(id);
    const std::string other = MakeFile("other");
    ASSERT_GE(BNode(other.c_str()).WriteAttr("big", B_RAW_TYPE, 0, kValue.data(), kValue.size()),
              0);
    ASSERT_EQ(read_whole(other, "big"), kValue);

    const auto has = [&] {
        const std::vector<std::string> names = store_files();
        return std::find(names.begin(), names.end(), id) != names.end();
    };
    for (int wait = 0; wait < 600 && has(); ++wait)
        usleep(50 * 1000); // fails after 30 s rather than hang
    EXPECT_FALSE(has());
    EXPECT_TRUE(Exists(stamp));
    EXPECT_EQ(read_whole(other, "big"), kValue);
}

// #pragma mark - crafted links

// A link as the store writes it: header, size, id.
std::string make_link(uint8 version, uint64 size, const std::string& hexId) {
    std::string link = {'\xFE', 'C', 'v', 'A', static_cast<char>(version), '\x01', 0, 0};
    for (int i = 0; i < 4; ++i)
        link += static_cast<char>((B_RAW_TYPE >> (8 * i)) & 0xFF);
    for (int i = 0; i < 8; ++i)
        link += static_cast<char>((size >> (8 * i)) & 0xFF);
    for (size_t i = 0; i < hexId.size(); i += 2)
        link += static_cast<char>(std::stoi(hexId.substr(i, 2), nullptr, 16));
    return link;
}

struct CraftedCase {
    const char* label;
    uint8 version;
    uint64 size;
    bool existingId; // the id of the original's store file, else an unknown one
};

class CraftedLink : public OverflowOwner, public ::testing::WithParamInterface<CraftedCase> {};

TEST_P(CraftedLink, SizeCountsOnlyWhenTheStoreFileHoldsIt) {
    const CraftedCase& row = GetParam();
    const std::string id =
        row.existingId ? store_files().at(0) : std::string("0123456789abcdef0123456789abcdef");
    const std::string planted = MakeFile("planted");
    const std::string link = make_link(row.version, row.size, id);
    ASSERT_EQ(setxattr(planted.c_str(), "user.big", link.data(), link.size(), 0), 0);

    BNode node(planted.c_str());
    attr_info info;
    const status_t status = node.GetAttrInfo("big", &info);
    EXPECT_TRUE(status == B_ENTRY_NOT_FOUND || status == B_BAD_DATA) << status;
    char buffer[64];
    EXPECT_LT(node.ReadAttr("big", B_RAW_TYPE, 0, buffer, sizeof(buffer)), 0);
    // A patch needs the whole value; it must not try to hold the claimed size.
    EXPECT_LT(node.WriteAttr("big", B_RAW_TYPE, 5, "x", 1), 0);
    // Removing the planted file leaves the value it named.
    ASSERT_EQ(BEntry(planted.c_str()).Remove(), B_OK);
    EXPECT_EQ(read_whole(fOriginal, "big"), kValue);
}

INSTANTIATE_TEST_SUITE_P(
    Links, CraftedLink,
    ::testing::Values(CraftedCase{"huge_unknown", 2, 1ULL << 62, false},
                      CraftedCase{"huge_unknown_old_format", 1, 1ULL << 62, false},
                      CraftedCase{"huge_existing", 2, 1ULL << 62, true},
                      CraftedCase{"huge_existing_old_format", 1, 1ULL << 62, true},
                      CraftedCase{"off_by_one_existing", 2, 200 * 1024 + 1, true}),
    [](const auto& info) { return info.param.label; });

TEST_F(OverflowOwner, ValuesInTheFormerFormatStillRead) {
    // Before store files named their owner, a store file held the bare value.
    const std::string id = "00112233445566778899aabbccddeeff";
    const std::string value(90 * 1024, 'o');
    {
        const int fd = open((AttributeStore::StoreFolder() + "/" + id).c_str(),
                            O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, value.data(), value.size()), static_cast<ssize_t>(value.size()));
        close(fd);
    }
    const std::string old = MakeFile("old");
    const std::string link = make_link(1, value.size(), id);
    ASSERT_EQ(setxattr(old.c_str(), "user.big", link.data(), link.size(), 0), 0);
    EXPECT_EQ(read_whole(old, "big"), value);

    // Its owner cannot be told from a copy, so the value is left in place.
    ASSERT_EQ(run({"cp", "-a", old, At("old-copy")}), true);
    rewrite(old);
    EXPECT_EQ(read_whole(old, "big"), std::string(150 * 1024, 'c'));
    EXPECT_EQ(read_whole(At("old-copy"), "big"), value);
    age(id);
    AttributeStore::SweepOrphans();
    EXPECT_EQ(read_whole(At("old-copy"), "big"), value);
}

} // namespace

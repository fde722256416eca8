// The "Move Files..." window: moves within a file system (renames), replaces
// that never remove what they must not, and moves across file systems that
// copy, check and only then remove the source.

#include "KMultipleMove.h"
#include "MoveCheck.h"
#include "ProgressFixture.h"

#include <KEncapsuledEntry.h>
#include <Node.h>
#include <TypeConstants.h>
#include <Volume.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace copy_test;
using namespace progress_test;

namespace {

namespace fs = std::filesystem;

// Moves the entries at paths into the folder at `to`, answering every
// question through answer; the questions asked, in order.
std::vector<BPrivate::AlertQuestion>
Move(const std::vector<std::string>& paths, const std::string& to,
     std::function<std::string(const BPrivate::AlertQuestion&)> answer) {
    // Set up before the window exists and destroyed only when this function returns, so the
    // questions asked while WaitGone waits are still recorded and answered.
    AlertRecorder alerts(std::move(answer));
    BMessage refs(B_SIMPLE_DATA);
    for (const std::string& path : paths) {
        entry_ref ref = RefFor(path);
        refs.AddRef("refs", &ref);
    }
    entry_ref folderRef = RefFor(to);
    KEncapsuledEntry folder(&folderRef);
    auto* window = new KMultipleMove(); // deletes itself when it quits
    // Taken before Run: the window deletes itself when it quits, which may happen at any moment
    // once it runs, so the pointer must not be used after Run. The messenger can still be asked
    // about a target that is gone.
    const BMessenger messenger(window);
    // EXPECT rather than ASSERT, here and below, because gtest's ASSERT macros return without a
    // value and do not compile in a function that returns one.
    EXPECT_EQ(window->Run(refs, folder.Entry()), B_OK);
    EXPECT_TRUE(WaitGone(messenger)) << "the move window did not close";
    return alerts.Asked();
}

// Reduces the questions to their texts, in the order asked, so that one comparison checks how many
// there were, which ones and in what sequence.
std::vector<std::string> Texts(const std::vector<BPrivate::AlertQuestion>& asked) {
    std::vector<std::string> texts;
    for (const auto& question : asked)
        texts.push_back(question.text);
    return texts;
}

// Both texts are compared letter for letter with what the window asks. Answers also chooses by
// kReplace, so if the window's wording changes without this constant, the replace question gets
// the error answer instead.
const std::string kReplace = "A file with the same name already exists, replace it ?";
const std::string kFailed = "Error movying file !";

// Answers the replace question with `replace`, the error alert with `error`.
std::function<std::string(const BPrivate::AlertQuestion&)> Answers(std::string replace,
                                                                   std::string error) {
    // Captures copies, since the returned function outlives the parameters. Everything that is not
    // the replace question gets `error`, which is how MoveWithoutAttributes answers its own
    // question too.
    return [=](const BPrivate::AlertQuestion& question) {
        return question.text == kReplace ? replace : error;
    };
}

// The inode number of the entry itself: lstat does not follow a symbolic link. The struct starts
// zeroed, so a missing path gives 0.
ino_t Inode(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_ino;
}

// Each test starts with three files in "from" and an empty "to". A test makes a clash by writing a
// file of the same name into "to" before it calls Move.
class MultipleMove : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(scratch / "from");
        fs::create_directory(scratch / "to");
        // The content names its origin: "new two" comes from the source, while the tests write
        // "old two" at the target, so reading the file afterwards tells which one survived.
        for (const char* name : {"one", "two", "three"})
            WriteFile(scratch / "from" + "/" + name, std::string("new ") + name);
    }
    std::string From(const char* name) { return scratch / "from" + "/" + name; }
    std::string To(const char* name) { return scratch / "to" + "/" + name; }
    // The order matters to the tests that clash on "two": "one" has moved before the question
    // comes, and "three" shows what happens to the entries after it.
    std::vector<std::string> All() { return {From("one"), From("two"), From("three")}; }

    ScratchFolder scratch;
};

// "one" moves freely, "two" raises the question, and "Replace All" must also cover "three". Two
// clashes with one recorded question prove that the answer was remembered.
TEST_F(MultipleMove, ReplaceAllReplacesTheClashAndAnyLaterOneWithoutAsking) {
    WriteFile(To("two"), "old two");
    WriteFile(To("three"), "old three");
    // Read before the move, because the source path is gone afterwards.
    const ino_t moved = Inode(From("two"));
    const auto asked = Move(All(), scratch / "to", Answers("Replace All", "Abort"));
    EXPECT_EQ(Texts(asked), std::vector<std::string>{kReplace});
    EXPECT_EQ(ListFolder(scratch / "from"), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(To("two")), "new two");
    EXPECT_EQ(ReadFile(To("three")), "new three");
    EXPECT_EQ(Inode(To("two")), moved) << "a move within a file system is a rename";
}

// Declining the replacement counts as a failed move of that entry, so a second alert follows the
// question. "Continue" there skips only "two", and "three" still moves.
TEST_F(MultipleMove, DontReplaceKeepsBothAndContinueMovesTheRest) {
    WriteFile(To("two"), "old two");
    const auto asked = Move(All(), scratch / "to", Answers("Don't replace", "Continue"));
    EXPECT_EQ(Texts(asked), (std::vector<std::string>{kReplace, kFailed}));
    EXPECT_EQ(ListFolder(scratch / "from"), std::vector<std::string>{"two"});
    EXPECT_EQ(ReadFile(To("two")), "old two");
    EXPECT_EQ(ReadFile(To("three")), "new three");
}

// The same clash as above, but "Abort" stops the run: "three" stays although nothing is in its
// way, and "one", moved before the clash, is not brought back.
TEST_F(MultipleMove, AbortLeavesTheRemainingRefs) {
    WriteFile(To("two"), "old two");
    const auto asked = Move(All(), scratch / "to", Answers("Don't replace", "Abort"));
    EXPECT_EQ(Texts(asked), (std::vector<std::string>{kReplace, kFailed}));
    EXPECT_EQ(ListFolder(scratch / "from"), (std::vector<std::string>{"three", "two"}));
    EXPECT_EQ(ListFolder(scratch / "to"), (std::vector<std::string>{"one", "two"}));
}

// "Replace" never removes a non-empty folder or an entry of another kind to
// make room: the move fails and both stay.
struct ClashRow {
    // Also becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    bool sourceFolder;
    bool targetFolder;
    // Read during the setup only when targetFolder is true. A row that sets it for a file target
    // would send the final check to a path below that file.
    bool targetFull;
};

class MoveClash : public MultipleMove, public ::testing::WithParamInterface<ClashRow> {};

// The user agrees to replace and the move still has to fail, so both alerts are expected: the
// question, then the error. The target is then checked by its content, or by its kind when it is
// an empty folder.
TEST_P(MoveClash, ReplaceRefusesAndKeepsBoth) {
    const ClashRow& row = GetParam();
    const std::string source = From("clash");
    const std::string target = To("clash");
    if (row.sourceFolder) {
        fs::create_directory(source);
        WriteFile(source + "/inside", "source inside");
    } else {
        WriteFile(source, "source");
    }
    if (row.targetFolder) {
        fs::create_directory(target);
        if (row.targetFull)
            WriteFile(target + "/kept", "kept");
    } else {
        WriteFile(target, "target");
    }
    const auto asked = Move({source}, scratch / "to", Answers("Replace", "Continue"));
    EXPECT_EQ(Texts(asked), (std::vector<std::string>{kReplace, kFailed}));
    EXPECT_TRUE(Exists(source));
    // The full folder is tested first because targetFolder is true for it as well. What remains is
    // a file, checked by content, or an empty folder, which has only its kind to check.
    if (row.targetFull) {
        EXPECT_EQ(ReadFile(target + "/kept"), "kept");
    } else if (!row.targetFolder) {
        EXPECT_EQ(ReadFile(target), "target");
    } else {
        EXPECT_TRUE(fs::is_directory(target));
    }
}

// The second row has an empty folder as its target: a file must not take its place even though no
// content would be lost. A folder over an empty folder is not covered here.
INSTANTIATE_TEST_SUITE_P(Rows, MoveClash,
                         ::testing::Values(ClashRow{"FolderOverFullFolder", true, true, true},
                                           ClashRow{"FileOverFolder", false, true, false},
                                           ClashRow{"FolderOverFile", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Moves across file systems: into the shared-memory tmpfs when it is another
// file system than the test's TMPDIR.
class MoveAcross : public MultipleMove {
protected:
    // The base SetUp comes first, as it creates the source files. When the test is skipped,
    // `other` stays empty, which tells TearDown that there is nothing to remove.
    void SetUp() override {
        MultipleMove::SetUp();
        struct stat here {};
        struct stat there {};
        // The device numbers are compared only when both stat calls succeeded. Equal numbers mean
        // one file system, where a move would be a rename and the copying would go untested.
        if (stat(scratch.Path().c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 ||
            here.st_dev == there.st_dev)
            GTEST_SKIP() << "/dev/shm is missing or on the same file system as TMPDIR";
        // A writable array, because mkdtemp replaces the X characters in place. The path is kept
        // in `other` only once the folder exists.
        char pattern[] = "/dev/shm/move-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        other = pattern;
    }
    void TearDown() override {
        // gtest calls TearDown after a skipped or failed SetUp too. The error_code overload keeps
        // a failed removal from throwing.
        std::error_code error;
        if (!other.empty())
            fs::remove_all(other, error);
    }

    // Builds the same tree wherever it is called, so one can be moved and another kept for
    // comparison. It holds what a copy could lose: a nested folder, a larger file, a symbolic link
    // and an attribute.
    void MakeTree(const std::string& root) {
        fs::create_directory(root);
        fs::create_directory(root + "/sub");
        WriteFile(root + "/sub/deep", std::string(300000, 'd'));
        WriteFile(root + "/plain", "plain");
        // The link's target is relative to the folder that holds the link, so it points into its
        // own tree wherever that tree is put.
        fs::create_symlink("sub/deep", root + "/link");
        BNode node((root + "/plain").c_str());
        // Four bytes: the three letters and the terminating zero.
        node.WriteAttr("test:colour", B_STRING_TYPE, 0, "red", 4);
    }

    std::string other;
};

TEST_F(MoveAcross, CopiesChecksAndThenRemovesTheSource) {
    MakeTree(From("tree"));
    // The reference tree lies outside "from". It is needed because the source no longer exists
    // when the copy is compared.
    MakeTree(scratch / "expected");
    const auto asked = Move({From("tree"), From("one")}, other, Answers("Replace", "Continue"));
    // The text after << is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(asked.empty()) << asked.front().text;
    EXPECT_FALSE(Exists(From("tree")));
    EXPECT_FALSE(Exists(From("one")));
    std::string why;
    EXPECT_TRUE(move_check::SameTree(scratch / "expected", other + "/tree", true, &why)) << why;
    EXPECT_EQ(ReadFile(other + "/one"), "new one");
    EXPECT_EQ(ListFolder(other), (std::vector<std::string>{"one", "tree"}))
        << "the hidden folder of the copy is gone";
}

// An entry in the way across file systems: replaced by the checked copy
// after "Replace", kept with the source after "Don't replace".
struct AcrossClashRow {
    const char* answer;
    bool moved;
};

class MoveAcrossClash : public MoveAcross, public ::testing::WithParamInterface<AcrossClashRow> {};

// "Replace" leads to one question and a move. "Don't replace" leads to two, the question and the
// error alert, with the old file and the source both kept.
TEST_P(MoveAcrossClash, ReplacesOnlyWhenAsked) {
    const AcrossClashRow& row = GetParam();
    WriteFile(other + "/two", "old two");
    const auto asked = Move({From("two")}, other, Answers(row.answer, "Continue"));
    EXPECT_EQ(asked.size(), row.moved ? 1u : 2u);
    EXPECT_EQ(ReadFile(other + "/two"), row.moved ? "new two" : "old two");
    EXPECT_EQ(Exists(From("two")), !row.moved);
    // In both rows exactly one entry remains, so nothing of the copy may be left beside it.
    EXPECT_EQ(ListFolder(other), std::vector<std::string>{"two"});
}

INSTANTIATE_TEST_SUITE_P(Rows, MoveAcrossClash,
                         ::testing::Values(AcrossClashRow{"Replace", true},
                                           AcrossClashRow{"Don't replace", false}),
                         [](const auto& info) {
                             // Named after the outcome, because the answer "Don't replace" has an
                             // apostrophe and a space, which gtest does not allow in test names.
                             return std::string(info.param.moved ? "Replace" : "DontReplace");
                         });

// A tree whose copy cannot be the same (a pipe inside it) keeps its source
// and leaves nothing at the target, not even what was copied of it.
TEST_F(MoveAcross, AFailedCopyOrCheckKeepsTheSourceAndRemovesTheCopy) {
    MakeTree(From("tree"));
    ASSERT_EQ(mkfifo((From("tree") + "/pipe").c_str(), 0600), 0);
    WriteFile(other + "/two", "old two");
    const auto asked = Move({From("tree"), From("one")}, other, Answers("Replace", "Continue"));
    // Stops the test here, since the next line reads the first question.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].title, "Moving Error");
    EXPECT_TRUE(Exists(From("tree") + "/sub/deep"));
    EXPECT_TRUE(Exists(From("tree") + "/pipe"));
    // The next entry still moves.
    EXPECT_FALSE(Exists(From("one")));
    // "two" was there beforehand and must survive the cleanup, "one" is the entry moved after the
    // failure, and "tree" must be missing altogether.
    EXPECT_EQ(ListFolder(other), (std::vector<std::string>{"one", "two"}));
}

// A target that keeps no attributes (a ramfs, mounted when the test may):
// asked once, before the source of an entry that would lose some goes.
struct NoAttributesRow {
    const char* answer;
    bool moved;
};

class MoveWithoutAttributes : public MultipleMove,
                              public ::testing::WithParamInterface<NoAttributesRow> {
protected:
    // `mounted` is set only after mount succeeded, so TearDown does not unmount anything after a
    // skip. geteuid is checked first, so mount is not even tried without root.
    void SetUp() override {
        MultipleMove::SetUp();
        mountPoint = scratch / "ramfs";
        fs::create_directory(mountPoint);
        if (geteuid() != 0 || mount("none", mountPoint.c_str(), "ramfs", 0, nullptr) != 0)
            GTEST_SKIP() << "cannot mount a ramfs here (needs root)";
        mounted = true;
    }
    void TearDown() override {
        if (mounted)
            umount(mountPoint.c_str());
    }
    std::string mountPoint;
    bool mounted = false;
};

TEST_P(MoveWithoutAttributes, AsksOnceBeforeAnySourceGoes) {
    const NoAttributesRow& row = GetParam();
    // Only "one" gets an attribute, so it alone would lose something on the ramfs.
    BNode node(From("one").c_str());
    node.WriteAttr("test:colour", B_STRING_TYPE, 0, "red", 4);
    // "Replace" goes unused, as the target starts empty. The attribute question differs from
    // kReplace, so row.answer reaches it.
    const auto asked = Move(All(), mountPoint, Answers("Replace", row.answer));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].buttons, (std::vector<std::string>{"Move anyway", "Keep the originals"}))
        << asked[0].text;
    // Only an entry that would lose something stays; the others lose nothing.
    const std::vector<std::string> all = {"one", "three", "two"};
    // "Move anyway" empties the source folder. After "Keep the originals", "one" stays there and
    // must not appear on the ramfs.
    const std::vector<std::string> none;
    const std::vector<std::string> kept = {"one"};
    const std::vector<std::string> others = {"three", "two"};
    EXPECT_EQ(ListFolder(scratch / "from"), row.moved ? none : kept);
    EXPECT_EQ(ListFolder(mountPoint), row.moved ? all : others);
    if (!row.moved) {
        EXPECT_EQ(ReadFile(From("one")), "new one");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MoveWithoutAttributes,
                         ::testing::Values(NoAttributesRow{"Move anyway", true},
                                           NoAttributesRow{"Keep the originals", false}),
                         [](const auto& info) {
                             return std::string(info.param.moved ? "MoveAnyway" : "Keep");
                         });

} // namespace

// Copies that cannot carry every attribute of their source: values that
// claim absurd sizes or cannot be read, a target volume that keeps no
// attributes, a full volume. Nothing a file carries may end the process or
// leave a temporary file, a loss is never silent, and a failure names its
// cause. Each case runs through the three ways a local file is copied: the
// copy thread, CopyFile, and CopyFile with its preflight.

#include "CopyFixture.h"

#include <CopyFile.h>
#include <KActionRecursiveCopy.h>
#include <KActualEntry.h>
#include <KAttributeLoss.h>
#include <KEncapsuledEntry.h>
#include <KFeedBack.h>
#include <Message.h>
#include <Node.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/mount.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using namespace copy_test;

namespace {

// Length of a store id in bytes. Both link buffers below are 12 + 8 + 16 = 36 bytes long because
// of it.
constexpr size_t kIdBytes = 16;
// Over the inline limit: such a value lives in the store folder.
const std::string kLargeValue(100000, '\x7e');

// XDG_DATA_HOME must be set before any call, since a null pointer from getenv cannot become a
// std::string. The variable is read anew on each call.
std::string StoreFolder() {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/corvane/attributes";
}

// Gives two lowercase digits per byte, high half first, so 0x5e becomes "5e" and a whole id 32
// characters. The text is the name of the value's file in the store folder. id must point to at
// least kIdBytes bytes.
std::string HexId(const uint8* id) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < kIdBytes; ++i) {
        text += kDigits[id[i] >> 4];
        text += kDigits[id[i] & 0x0f];
    }
    return text;
}

// The bytes the attribute calls keep in the xattr of a value over the inline
// limit: a typed header with the overflow flag, the value's size and the
// store id. Written straight, the size can claim anything.
void WriteStoreLink(const std::string& path, const char* name, uint64 claimedSize,
                    const uint8* id) {
    uint8 link[12 + 8 + kIdBytes] = {0xFE, 'C', 'v', 'A', 1, 0x01, 0, 0};
    // The type goes to offsets 8 to 11, lowest byte first. Shifting instead of copying the integer
    // keeps that order on every host.
    for (int i = 0; i < 4; ++i)
        link[8 + i] = static_cast<uint8>(B_RAW_TYPE >> (8 * i));
    // The size follows at offsets 12 to 19 in the same order: 1ULL << 62 leaves 0x40 at offset 19
    // and zeros before it.
    for (int i = 0; i < 8; ++i)
        link[12 + i] = static_cast<uint8>(claimedSize >> (8 * i));
    memcpy(link + 20, id, kIdBytes);
    // Flags of 0 create the xattr or replace an existing one. A failed ASSERT leaves only this
    // helper, so the calling test still goes on.
    ASSERT_EQ(setxattr(path.c_str(), ("user." + std::string(name)).c_str(), link, sizeof(link), 0),
              0)
        << strerror(errno);
}

// The store file of a value over the inline limit.
std::string StoreFileOf(const std::string& path, const char* name) {
    uint8 link[12 + 8 + kIdBytes] = {};
    // The buffer is exactly one link long. A longer value makes getxattr fail and a shorter one
    // gives another length, so the check below catches a value that was stored inline.
    const ssize_t length =
        getxattr(path.c_str(), ("user." + std::string(name)).c_str(), link, sizeof(link));
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a mismatch the path is still built from whatever the buffer holds.
    EXPECT_EQ(length, static_cast<ssize_t>(sizeof(link))) << "not a store link";
    return StoreFolder() + "/" + HexId(link + 20);
}

// Goes through BNode, so kLargeValue gets a real store file with a matching link, while
// WriteStoreLink writes a link alone. A short write fails the test as well.
void WriteAttribute(const std::string& path, const char* name, const std::string& value) {
    BNode node(path.c_str());
    ASSERT_EQ(node.WriteAttr(name, B_RAW_TYPE, 0, value.data(), value.size()),
              static_cast<ssize_t>(value.size()))
        << name;
}

// Asks for the attribute's info only, so true does not mean that the value can be read. A path
// that cannot be opened also answers false.
bool HasAttribute(const std::string& path, const char* name) {
    BNode node(path.c_str());
    attr_info info{};
    return node.GetAttrInfo(name, &info) == B_OK;
}

// Failures come back as marker texts, which differ from an empty value and show up in the output
// of a failed comparison.
std::string ReadAttribute(const std::string& path, const char* name) {
    BNode node(path.c_str());
    attr_info info{};
    // The claimed size is limited to 1 MiB before it is used for an allocation, as a link may
    // claim 2^62 bytes. The 100000 bytes of kLargeValue pass.
    if (node.GetAttrInfo(name, &info) != B_OK || info.size > 1 << 20)
        return "<none>";
    std::string value(static_cast<size_t>(info.size), '\0');
    if (node.ReadAttr(name, info.type, 0, value.data(), value.size()) != info.size)
        return "<unreadable>";
    return value;
}

// A file system mounted for one test and unmounted at its end. Mounting
// needs privileges that a test run may not have.
class ScratchMount {
public:
    // The folder has to exist before it can be a mount point. The type doubles as the source name,
    // since ramfs and tmpfs have no device behind them. Mounting over an existing folder hides its
    // contents until the unmount.
    ScratchMount(const std::string& path, const char* type, const char* options) : fPath(path) {
        std::filesystem::create_directories(path);
        fMounted = mount(type, path.c_str(), type, 0, options) == 0;
        // Saved at once because later calls may overwrite errno. It has a meaning only when the
        // mount failed.
        fError = errno;
    }
    // Detaching works even while a file on the volume is still open. A mount inside a
    // ScratchFolder must be declared after it, so that it is destroyed first and the folder can
    // then be removed.
    ~ScratchMount() {
        if (fMounted)
            umount2(fPath.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return fMounted; }
    std::string Why() const { return std::string("cannot mount: ") + strerror(fError); }

private:
    std::string fPath;
    bool fMounted = false;
    int fError = 0;
};

// Fills the file system of folder until it has no room left.
void Fill(const std::string& folder) {
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    // A short write still counts as progress; the loop ends at the first write that stores
    // nothing. The filler file stays behind and shows up in later listings of the folder.
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
}

// A new way also needs a case in NameOf and a place in kWays, or the tests will not run it.
enum class Way { kThread, kCopyFile, kPreflight };

const char* NameOf(Way way) {
    switch (way) {
    case Way::kThread:
        return "copy thread";
    case Way::kCopyFile:
        return "CopyFile";
    case Way::kPreflight:
        return "CopyFile with preflight";
    }
    return "";
}

constexpr Way kWays[] = {Way::kThread, Way::kCopyFile, Way::kPreflight};

// What one copy of a file into a folder came to.
struct Outcome {
    // Starts as a failure so that an outcome nobody filled in cannot pass for a success.
    status_t status = B_ERROR; // B_OK, or the first failure
    std::vector<std::string> errors;
    std::vector<KAttributeLoss> losses;
    std::vector<Report> reports; // of the copy thread, or of CopyFile's feedback
};

// Copies the file at source into folder under its own name, the given way;
// the copy thread's errors are answered with "go on", as the window does.
Outcome CopyInto(Way way, const std::string& source, const std::string& folder) {
    Outcome outcome;
    RecorderHolder recorder;
    KFeedBack feedback(recorder.Get());
    const std::string name = std::filesystem::path(source).filename();
    if (way == Way::kThread) {
        auto copy = std::make_unique<KActionRecursiveCopy>(&feedback);
        // An error leaves the copy thread suspended, so without this Resume the wait for its end
        // below would time out. The handler runs on the recorder's thread and has to be set before
        // Run.
        recorder->onError = [&copy](const Report&) { copy->Resume(); };
        BMessage drop(B_SIMPLE_DATA);
        entry_ref ref = RefFor(source);
        drop.AddRef("refs", &ref);
        entry_ref folderRef = RefFor(folder);
        KEncapsuledEntry target(&folderRef);
        EXPECT_EQ(copy->SetTo(&drop, target.Entry()), B_OK);
        EXPECT_EQ(copy->Run(), B_OK);
        EXPECT_TRUE(WaitUntil([&] { return copy->State() == KThread::K_THREAD_FINISHED; }));
        copy->WaitFor();
        // The thread's end does not mean that its messages have been handled, so the reports are
        // waited for separately. A drop of one file gives two job-done reports this way; on the
        // CopyFile way the only one is sent by the call below.
        EXPECT_TRUE(WaitUntil([&] { return recorder->Count(K_FEEDBACK_JOB_DONE) == 2; }));
        // The handler holds a reference to the local copy. A looper handles messages while locked,
        // so clearing the handler under the lock guarantees that no call is running or can follow
        // once copy is destroyed.
        if (recorder->Lock()) {
            recorder->onError = nullptr;
            recorder->Unlock();
        }
        // The thread yields only a count of failures, so each failure becomes B_ERROR here. An
        // exact status can be compared on the CopyFile ways alone.
        outcome.status = copy->CountFailed() == 0 ? B_OK : B_ERROR;
        outcome.losses = copy->AttributeLosses();
    } else {
        KAttributeLoss loss;
        outcome.status = CopyFile(RefFor(source), RefFor(folder + "/" + name), &feedback, nullptr,
                                  0, false, way == Way::kPreflight, &loss);
        // Only a real loss is kept, so an empty list means the same for all three ways.
        if (!loss.Empty())
            outcome.losses.push_back(loss);
        // What CopyFile reported reaches the looper before this.
        feedback.JobDone();
        EXPECT_TRUE(WaitUntil([&] { return recorder->Count(K_FEEDBACK_JOB_DONE) == 1; }));
    }
    // Read only after the awaited job-done, when the reports sent before it have been recorded.
    outcome.errors = recorder->Errors();
    outcome.reports = recorder->Reports();
    return outcome;
}

// The attribute-loss reports among reports, each before the next job-done.
std::vector<Report> LossReports(const std::vector<Report>& reports) {
    std::vector<Report> losses;
    // Set by a loss and cleared by the next job-done. The order lost, done, done ends with false;
    // done, done, lost ends with true and fails.
    bool awaitingDone = false;
    for (const Report& report : reports) {
        if (report.action == K_FEEDBACK_ATTRIBUTES_LOST) {
            losses.push_back(report);
            awaitingDone = true;
        } else if (report.action == K_FEEDBACK_JOB_DONE) {
            awaitingDone = false;
        }
    }
    EXPECT_FALSE(awaitingDone) << "a loss was reported after its file's job-done";
    return losses;
}

// One way to plant an attribute "lost" that cannot be read as it claims.
struct PlantRow {
    const char* name;
    std::function<void(const std::string& path)> plant;
};

// One fixed id for the planted links, so that the row with a store file can name that file to
// match its link.
const uint8 kId[kIdBytes] = {0x5e, 0x11, 0x0d, 0xab, 0x01, 0x02, 0x03, 0x04,
                             0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c};

const std::vector<PlantRow>& PlantRows() {
    // Static, so the references that the tests take to a row stay valid. The row claiming ~0ULL
    // asks for 2^64 - 1 bytes, which turns into -1 when read as a signed 64-bit size.
    static const std::vector<PlantRow> rows = {
        {"a link claiming 2^62 bytes, no store file",
         [](const std::string& path) { WriteStoreLink(path, "lost", 1ULL << 62, kId); }},
        {"a link claiming 2^62 bytes over a store file of 10",
         [](const std::string& path) {
             // The folder may not exist before the first large value is stored, and WriteFile
             // would fail without a word.
             std::filesystem::create_directories(StoreFolder());
             WriteFile(StoreFolder() + "/" + HexId(kId), "ten bytes!");
             WriteStoreLink(path, "lost", 1ULL << 62, kId);
         }},
        {"a link claiming beyond 2^63 bytes",
         [](const std::string& path) { WriteStoreLink(path, "lost", ~0ULL, kId); }},
        {"a large value whose store file is gone",
         [](const std::string& path) {
             // Writing the value the normal way first gives a genuine link with the true size of
             // 100000; only the file behind it is then removed.
             WriteAttribute(path, "lost", kLargeValue);
             ASSERT_EQ(unlink(StoreFileOf(path, "lost").c_str()), 0);
         }},
        {"a large value whose store file was cut short",
         [](const std::string& path) {
             WriteAttribute(path, "lost", kLargeValue);
             // Leaves 10 of the 100000 bytes that the link still promises.
             ASSERT_EQ(truncate(StoreFileOf(path, "lost").c_str(), 10), 0);
         }},
    };
    return rows;
}

class UnreadableAttribute : public ::testing::TestWithParam<size_t> {};

// Each way starts from a new folder with a newly planted source, so the target listing can hold
// nothing from an earlier way. The readable "META:note" shows that one bad attribute does not take
// the others with it.
TEST_P(UnreadableAttribute, IsReportedLostWhileTheCopySucceeds) {
    const PlantRow& row = PlantRows()[GetParam()];
    SCOPED_TRACE(row.name);
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        ScratchFolder scratch;
        std::filesystem::create_directory(scratch / "to");
        const std::string source = scratch / "photo";
        WriteFile(source, "the data");
        WriteAttribute(source, "META:note", "kept");
        row.plant(source);

        const Outcome outcome = CopyInto(way, source, scratch / "to");
        EXPECT_EQ(outcome.status, B_OK);
        // A loss is not an error: on the copy thread an error would suspend the copy and wait for
        // the user.
        EXPECT_TRUE(outcome.errors.empty());
        // The copy is whole but for the attribute, and nothing else is left.
        EXPECT_EQ(ListFolder(scratch / "to"), (std::vector<std::string>{"photo"}));
        EXPECT_EQ(ReadFile(scratch / "to/photo"), "the data");
        EXPECT_EQ(ReadAttribute(scratch / "to/photo", "META:note"), "kept");
        // Not even the link may arrive, as a link copied byte for byte would still answer here.
        EXPECT_FALSE(HasAttribute(scratch / "to/photo", "lost"));
        ASSERT_EQ(outcome.losses.size(), 1u);
        EXPECT_STREQ(outcome.losses[0].Source().name, "photo");
        EXPECT_STREQ(outcome.losses[0].Target().name, "photo");
        // Only the start is compared, because the cause after the colon depends on the row.
        EXPECT_NE(outcome.losses[0].Reason().find("cannot read attribute \"lost\": "),
                  std::string::npos)
            << outcome.losses[0].Reason();
        const std::vector<Report> reported = LossReports(outcome.reports);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].text, outcome.losses[0].Reason());
        EXPECT_EQ(reported[0].source, "photo");
    }
}

// Reads through the entry without any copy, which separates a fault in reading attributes from one
// in copying them.
TEST_P(UnreadableAttribute, LeavesTheOtherAttributesReadable) {
    const PlantRow& row = PlantRows()[GetParam()];
    SCOPED_TRACE(row.name);
    ScratchFolder scratch;
    const std::string path = scratch / "photo";
    WriteFile(path, "x");
    WriteAttribute(path, "META:note", "kept");
    row.plant(path);
    entry_ref ref = RefFor(path);
    KEncapsuledEntry entry(new KActualEntry(&ref));
    BMessage all;
    // The bulk read succeeds and leaves out what it cannot read, while asking for the same
    // attribute alone below has to fail.
    ASSERT_EQ(entry.Entry()->ReadAllAttrs(&all), B_OK);
    EXPECT_TRUE(all.HasData("META:note", B_RAW_TYPE));
    EXPECT_FALSE(all.HasData("lost", B_ANY_TYPE));
    BMessage one;
    EXPECT_NE(entry.Entry()->ReadAttr("lost", &one), B_OK);
}

INSTANTIATE_TEST_SUITE_P(Rows, UnreadableAttribute,
                         ::testing::Range<size_t>(0, PlantRows().size()));

TEST(TargetWithoutAttributes, GetsTheDataAndReportsTheLoss) {
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        ScratchFolder scratch;
        // ramfs keeps no user attributes.
        ScratchMount bare(scratch / "bare", "ramfs", "");
        if (!bare.Mounted())
            GTEST_SKIP() << bare.Why();
        const std::string source = scratch / "photo";
        WriteFile(source, std::string(70000, 'd'));
        WriteAttribute(source, "META:note", "kept");
        // Two attributes are lost, yet one reason is expected, since it speaks of the volume and
        // not of single attributes.
        WriteAttribute(source, "thumbnail", kLargeValue);

        const Outcome outcome = CopyInto(way, source, scratch / "bare");
        EXPECT_EQ(outcome.status, B_OK);
        EXPECT_TRUE(outcome.errors.empty());
        EXPECT_EQ(ListFolder(scratch / "bare"), (std::vector<std::string>{"photo"}));
        // Comparing inside EXPECT_TRUE keeps 70000 characters out of the output when it fails.
        EXPECT_TRUE(ReadFile(scratch / "bare/photo") == std::string(70000, 'd'));
        ASSERT_EQ(outcome.losses.size(), 1u);
        EXPECT_EQ(outcome.losses[0].Reason(), "the target volume keeps no attributes");
        const std::vector<Report> reported = LossReports(outcome.reports);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].text, "the target volume keeps no attributes");
        EXPECT_EQ(reported[0].source, "photo");
        EXPECT_EQ(reported[0].name, "photo");
    }
}

TEST(TargetWithoutAttributes, ASourceWithoutAttributesLosesNothing) {
    ScratchFolder scratch;
    ScratchMount bare(scratch / "bare", "ramfs", "");
    if (!bare.Mounted())
        GTEST_SKIP() << bare.Why();
    WriteFile(scratch / "plain", "no attributes");
    // The volume is shared by the three ways, so from the second on "plain" is already there and
    // the copy has to succeed over an existing file.
    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        const Outcome outcome = CopyInto(way, scratch / "plain", scratch / "bare");
        EXPECT_EQ(outcome.status, B_OK);
        EXPECT_TRUE(outcome.losses.empty());
        EXPECT_TRUE(LossReports(outcome.reports).empty());
    }
}

struct FullRow {
    const char* name;
    bool storeFull; // the store folder's volume is full, else the target's
    // Compared on the copy thread only; the CopyFile ways are checked by their status,
    // B_DEVICE_FULL.
    const char* error;
};

class FullVolume : public ::testing::TestWithParam<FullRow> {};

TEST_P(FullVolume, FailsNamingTheCauseAndLeavesNothing) {
    const FullRow& row = GetParam();
    ScratchFolder scratch;
    const std::string full = row.storeFull ? StoreFolder() : scratch / "full";
    // Mounted before the source gets its attributes. When the store is the full volume, the
    // source's own large value thus lies on it, and 100000 bytes fit into 512k while it is still
    // empty.
    ScratchMount volume(full, "tmpfs", "size=512k");
    if (!volume.Mounted())
        GTEST_SKIP() << volume.Why();
    const std::string target = row.storeFull ? scratch / "to" : full;
    std::filesystem::create_directories(target);
    const std::string source = scratch / "photo";
    WriteFile(source, std::string(200000, 'd'));
    WriteAttribute(source, "META:note", "kept");
    WriteAttribute(source, "thumbnail", kLargeValue);
    // Must come after the attributes are written, or the source could not store its thumbnail.
    Fill(full);
    // Holds the filler when the target is the full volume and is empty otherwise. Comparing with
    // it after each copy reveals a partial or temporary file, and shows that the next way starts
    // from the same state.
    const std::vector<std::string> before = ListFolder(target);

    for (const Way way : kWays) {
        SCOPED_TRACE(NameOf(way));
        const Outcome outcome = CopyInto(way, source, target);
        if (way == Way::kThread) {
            EXPECT_EQ(outcome.errors, (std::vector<std::string>{row.error}));
            EXPECT_NE(outcome.status, B_OK);
        } else {
            EXPECT_EQ(outcome.status, B_DEVICE_FULL);
        }
        EXPECT_EQ(ListFolder(target), before);
    }
    // The source keeps its value.
    EXPECT_TRUE(ReadAttribute(source, "thumbnail") == kLargeValue);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FullVolume,
    ::testing::Values(
        FullRow{"StoreVolume", true, "cannot open target file: No space left on device"},
        FullRow{"TargetVolume", false, "error writing to target file: No space left on device"}),
    [](const ::testing::TestParamInfo<FullRow>& info) { return std::string(info.param.name); });

TEST(AttributeLoss, ReasonPutsTheTargetFirstAndNamesAFewAttributes) {
    KAttributeLoss loss(entry_ref(1, 2, "a"), entry_ref(3, 4, "b"));
    EXPECT_TRUE(loss.Empty());
    EXPECT_EQ(loss.Reason(), "");
    loss.Unreadable("first", B_BAD_DATA);
    EXPECT_FALSE(loss.Empty());
    EXPECT_EQ(loss.Reason(), "cannot read attribute \"first\": Bad data");
    // With "first" this makes ten unreadable attributes. The reason names eight, "first" and
    // "more0" to "more6", and sums up "more7" and "more8" as "and 2 more".
    for (int i = 0; i < 9; ++i)
        loss.Unreadable(("more" + std::to_string(i)).c_str(), B_ENTRY_NOT_FOUND);
    // Called twice to show that the sentence appears once, and last to show that it still comes
    // first in the text.
    loss.NotSupported();
    loss.NotSupported();
    const std::string reason = loss.Reason();
    EXPECT_EQ(reason.rfind("the target volume keeps no attributes; cannot read attribute "
                           "\"first\": Bad data; cannot read attribute \"more0\": ",
                           0),
              0u)
        << reason;
    EXPECT_NE(reason.find("\"more6\""), std::string::npos) << reason;
    EXPECT_EQ(reason.find("\"more7\""), std::string::npos) << reason;
    const std::string more = "; and 2 more";
    EXPECT_EQ(reason.substr(reason.size() - more.size()), more) << reason;

    KAttributeLoss notSupported;
    notSupported.NotSupported();
    EXPECT_FALSE(notSupported.Empty());
    // Resetting drops both kinds of loss and takes the new references, so one object can serve
    // file after file.
    loss.Reset(entry_ref(5, 6, "c"), entry_ref(7, 8, "d"));
    EXPECT_TRUE(loss.Empty());
    EXPECT_STREQ(loss.Source().name, "c");
}

} // namespace

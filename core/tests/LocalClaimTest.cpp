// Local files that a plug-in opens as volumes: they count as folders, list and
// watch through their volume, accept only what the volume can write, and own
// the volume they had to make until someone mounts it.

#include "ListingFixture.h"

#include <KActualEntry.h>
#include <KContents.h>
#include <KDataAccess.h>
#include <KEncapsuledEntry.h>
#include <KVFS_FileHandler.h>
#include <KVFS_Roster.h>
#include <KVFS_UniversalHandler.h>

#include <Entry.h>
#include <Message.h>
#include <Node.h>
#include <NodeInfo.h>
#include <NodeMonitor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace listing_test;
namespace fs = std::filesystem;

namespace {

// MakeArchive writes this type and TestPlugIn compares against it; the match is all that makes a
// file count as an archive here.
constexpr const char* kArchiveType = "application/x-vnd.corvane-test-archive";

// A copy side that does nothing: enough to say "this volume can write".
class NullWriter : public KDataAccess {
public:
    explicit NullWriter(entry_ref* ref) : KDataAccess(ref, K_ACCESS_TARGET, 0) {}
    status_t Open(off_t) override { return B_OK; }
    status_t Accept() override { return B_OK; }
    // The buffer is left alone and nothing is reported as transferred, so this writer must not be
    // used to check copied data.
    int32 Exchange(KBuffer*) override { return 0; }
    status_t Close() override { return B_OK; }
};

// The volume of one test archive: two children at its root; it writes when
// the archive's name says "writable" and mounts itself on listing when it
// says "mounting".
class TestVolume : public KVFS_FileHandler {
public:
    // The constructor and destructor keep the live count, which lets the tests see when a volume
    // is really deleted and not just let go.
    explicit TestVolume(const entry_ref& file) : fFile(file) { live.fetch_add(1); }
    ~TestVolume() override { live.fetch_sub(1); }

    // The archive file itself serves as the root of its volume.
    status_t GetRoot(entry_ref* ref) override {
        *ref = fFile;
        return B_OK;
    }
    KPureEntry* FindPureEntry(entry_ref*) override { return nullptr; }
    status_t ExploreRoot(KContents* consumer) override {
        // Mounting comes before the loop because the child references below use Device(), which
        // must already be the mounted number. A failed mount ends the listing before a child is
        // sent.
        if (std::strstr(fFile.name, "mounting") != nullptr && MountDevice() != B_OK)
            return B_ERROR;
        for (const char* name : {"inside-a", "inside-b"}) {
            // The consumer is asked before each child, and stopping early still counts as success.
            if (!consumer->Continue())
                break;
            entry_ref child(Device(), 1, name);
            consumer->SendItem(&child, nullptr);
        }
        return B_OK;
    }
    KDataAccess* InstanciateWriter(entry_ref* ref) override {
        // The name decides whether the volume can write: "writable.tst" gets a writer,
        // "readonly.tst" gets NULL.
        if (std::strstr(fFile.name, "writable") == nullptr)
            return nullptr;
        return new NullWriter(ref);
    }

    // Mounted volumes outlive the test that made them, so tests compare against a count taken at
    // their start and not against zero.
    static std::atomic<int32> live;

private:
    entry_ref fFile;
};

std::atomic<int32> TestVolume::live{0};

class TestPlugIn : public KVFS_UniversalHandler {
public:
    // The decision rests on the type alone. A missing type is refused before strcmp could read
    // through a null pointer.
    bool CanHandleFile(BEntry*, char* mime) override {
        return mime != nullptr && std::strcmp(mime, kArchiveType) == 0;
    }
    KVFS_FileHandler* HandleFile(BEntry* entry) override {
        entry_ref ref;
        if (entry->GetRef(&ref) != B_OK)
            return nullptr;
        return new TestVolume(ref);
    }
};

class Names : public KContents {
public:
    virtual ~Names() = default;
    void SendItem(entry_ref* ref, KPureEntry*) override { names.push_back(ref->name); }
    bool Continue() override { return true; }
    std::vector<std::string> names;
};

class LocalClaimTest : public ::testing::Test {
protected:
    // This runs once for the suite, not once per test, so the plug-in is registered a single time.
    static void SetUpTestSuite() {
        // Plug-ins stay registered for the process, as in the program.
        universal_roster->RegisterUniversalHandler(new TestPlugIn);
    }

    // The name chooses the volume's behaviour, since TestVolume searches it for "mounting" and
    // "writable". The file has to exist before the node is opened, because the type is stored on
    // the node.
    std::string MakeArchive(const std::string& name) {
        const std::string folder = make_folder("claim");
        const std::string path = folder + "/" + name;
        touch(path);
        BNode node(path.c_str());
        BNodeInfo info(&node);
        EXPECT_EQ(info.SetType(kArchiveType), B_OK);
        return path;
    }

    // The entry is returned bare, and each caller puts it into a KEncapsuledEntry at once.
    static KActualEntry* Make(const std::string& path) {
        entry_ref ref;
        EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
        return new KActualEntry(&ref);
    }
};

TEST_F(LocalClaimTest, ClaimedFileIsARootThatListsItsVolume) {
    const std::string archive = MakeArchive("box.tst");
    // The link carries no archive type of its own, so its checks pass only if the claim is decided
    // on the file it points to.
    fs::create_symlink(archive, archive + ".link");
    for (const std::string& path : {archive, archive + ".link"}) {
        KEncapsuledEntry holder(Make(path));
        KPureEntry* entry = holder.Entry();
        EXPECT_EQ(entry->Type(), K_DIRECTORY_ENTRY) << path;
        EXPECT_TRUE(entry->IsRoot()) << path;
        EXPECT_TRUE(entry->HasContents()) << path;
        // The entry still reports no handler although a plug-in opens it; the volume is reached
        // through Volume().
        EXPECT_EQ(entry->Handler(), nullptr) << path;
        Names names;
        ASSERT_EQ(entry->Explore(&names), B_OK) << path;
        EXPECT_EQ(names.names, (std::vector<std::string>{"inside-a", "inside-b"})) << path;
    }
}

TEST_F(LocalClaimTest, UnmountedVolumeDiesWithTheEntryAndAMountedOneLives) {
    // Earlier tests may have left mounted volumes alive, so every check below is relative to this
    // count.
    const int32 before = TestVolume::live.load();
    {
        KEncapsuledEntry holder(Make(MakeArchive("box.tst")));
        Names names;
        ASSERT_EQ(holder.Entry()->Explore(&names), B_OK);
        // Listing made one volume, and it must last as long as the entry that made it. The check
        // after this block shows that it goes with the entry.
        EXPECT_EQ(TestVolume::live.load(), before + 1);
    }
    EXPECT_EQ(TestVolume::live.load(), before);

    const std::string mounting = MakeArchive("mounting.tst");
    // This is declared outside the block so the address can be compared after the entry is gone.
    // It stays usable because mounting has moved the volume to the roster.
    KVFS_FileHandler* volume = nullptr;
    {
        KEncapsuledEntry holder(Make(mounting));
        Names names;
        ASSERT_EQ(holder.Entry()->Explore(&names), B_OK);
        volume = static_cast<KActualEntry*>(holder.Entry())->Volume();
        ASSERT_NE(volume, nullptr);
        EXPECT_LT(volume->Device(), -1);
    }
    EXPECT_EQ(TestVolume::live.load(), before + 1); // the roster owns it now
    KEncapsuledEntry again(Make(mounting));
    // A second entry for the same file has to find the mounted volume instead of making another
    // one.
    EXPECT_EQ(static_cast<KActualEntry*>(again.Entry())->Volume(), volume);
}

TEST_F(LocalClaimTest, WatchingRegistersWithTheVolume) {
    KEncapsuledEntry holder(Make(MakeArchive("box.tst")));
    auto* entry = static_cast<KActualEntry*>(holder.Entry());
    ConsumerGuard consumer;
    BMessenger messenger(consumer.Get());
    // Nothing was listed before this call, so WatchNode itself has to bring up the volume. The
    // monitor is counted there, and the stop call with the same messenger must take the count from
    // 1 back to 0.
    ASSERT_EQ(entry->WatchNode(B_WATCH_DIRECTORY, messenger), B_OK);
    KVFS_FileHandler* volume = entry->Volume();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->CountMonitors(), 1);
    EXPECT_EQ(entry->WatchNode(B_STOP_WATCHING, messenger), B_OK);
    EXPECT_EQ(volume->CountMonitors(), 0);
}

// The writable archive offers action 2 alone and the read-only one offers none. CopyFrom fails for
// both, so even a writable volume is not filled through that call.
TEST_F(LocalClaimTest, DropOnAClaimedFileNeverMovesAndCopiesOnlyWhenTheVolumeWrites) {
    const std::string folder = make_folder("claim-drop");
    touch(folder + "/source");
    KEncapsuledEntry source(Make(folder + "/source"));
    struct Row {
        const char* archive;
        status_t status;
        std::vector<int32> actions;
    };
    const std::vector<Row> rows = {
        {"writable.tst", B_OK, {2}},
        {"readonly.tst", B_ERROR, {}},
    };
    for (const Row& row : rows) {
        KEncapsuledEntry target(Make(MakeArchive(row.archive)));
        BMessage reply;
        EXPECT_EQ(target.Entry()->CanAcceptEntry(source.Entry(), &reply), row.status)
            << row.archive;
        std::vector<int32> actions;
        int32 action = 0;
        // A BMessage field can hold several values. The loop raises the index until one is not
        // found, so a reply without the field gives an empty list.
        for (int32 i = 0; reply.FindInt32("actions", i, &action) == B_OK; i++)
            actions.push_back(action);
        EXPECT_EQ(actions, row.actions) << row.archive;
        EXPECT_EQ(target.Entry()->CopyFrom(source.Entry(), nullptr), B_ERROR) << row.archive;
    }
}

} // namespace

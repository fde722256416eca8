// The entry model and its holders: reference counting, the base answers of
// an entry, writing all attributes, and the two holder classes.

#include "VolumeTreeFixture.h"

#include <KEncapsuledEntry.h>
#include <KEntryHolder.h>
#include <KPureEntry.h>
#include <KVFS_Roster.h>

#include <Entry.h>
#include <EntryRef.h>
#include <Errors.h>
#include <Message.h>
#include <Path.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace tree_test;

namespace {

// The smallest concrete entry: counts its deletions, records attribute writes.
class ProbeEntry : public KPureEntry {
public:
    // The counter is optional and not owned. A test that passes one declares it before the entry,
    // because the destructor writes through the pointer. It is atomic because the last release may
    // run the destructor on another thread.
    explicit ProbeEntry(std::atomic<int32>* deleted = nullptr) : fDeleted(deleted) {}
    ~ProbeEntry() override {
        if (fDeleted != nullptr)
            (*fDeleted)++;
    }

    bool Exists() override { return true; }
    status_t EnforceDirectory() override { return B_OK; }
    bool IsDirectory() override { return false; }
    const char* Name() override { return "probe"; }
    const char* Path() override { return "/probe"; }
    status_t GetPath(BPath*) override { return B_ERROR; }
    KPureEntry* Parent() override { return nullptr; }
    status_t GetParent(BPath*) override { return B_ERROR; }
    status_t GetRef(entry_ref*) override { return B_ERROR; }
    status_t GetNodeRef(node_ref*) override { return B_ERROR; }
    status_t GetTrackerIcon(BBitmap*, icon_size) override { return B_ERROR; }
    status_t GetMimeType(char*) override { return B_ERROR; }
    status_t GetMimeType(BMimeType*) override { return B_ERROR; }
    status_t GetStandardAttrInfo(BMessage*) override { return B_ERROR; }
    status_t WatchNode(uint32, BMessenger) override { return B_ERROR; }
    status_t StopWatching(BMessenger) override { return B_ERROR; }
    status_t Explore(KContents*) override { return B_ERROR; }
    void Invoke() override {}
    status_t CopyTo(BDirectory*, KFeedBack*) override { return B_ERROR; }
    status_t CopyFrom(KPureEntry*, KFeedBack*) override { return B_ERROR; }

    // The name is recorded before the result is worked out, so a failing field still shows up in
    // the list. Any field present in the message, whatever its type, answers B_ERROR, which makes
    // every write of a WriteAllAttrs walk over that message fail.
    status_t WriteAttr(const char* name, BMessage* in) override {
        written.push_back(name);
        return in->HasData(name, B_ANY_TYPE) ? B_ERROR : B_OK; // failures must not stop the walk
    }

    // Names in call order. Nothing clears the list, so two walks on one entry add up.
    std::vector<std::string> written;

private:
    std::atomic<int32>* fDeleted;
};

// A holder whose hooks record the order of calls.
class RecordingHolder : public KEntryHolder {
public:
    // The log belongs to the test and has to outlive the holder, since tests read it after the
    // holder has changed or gone.
    explicit RecordingHolder(std::vector<std::string>* log) : fLog(log) {}
    void EntryUnset(KPureEntry* old) override {
        fLog->push_back(std::string("unset:") + (old != nullptr ? old->Name() : "null"));
    }
    // SetEntry hands this status back to its caller, so the null case can be told apart there by
    // B_ENTRY_NOT_FOUND.
    status_t EntrySet(KPureEntry* current) override {
        fLog->push_back(std::string("set:") + (current != nullptr ? current->Name() : "null"));
        return current != nullptr ? B_OK : B_ENTRY_NOT_FOUND;
    }

private:
    std::vector<std::string>* fLog;
};

} // namespace

TEST(EntryCounting, AnEntryNobodyHoldsIsDisposed) {
    std::atomic<int32> deleted{0};
    auto* entry = new ProbeEntry(&deleted);
    EXPECT_EQ(entry->CountReferences(), 0);
    // With a count of zero, Dispose deletes the entry and returns true. The pointer is dead from
    // here on, so only the outside counter may be read.
    EXPECT_TRUE(entry->Dispose());
    EXPECT_EQ(deleted.load(), 1);
}

TEST(EntryCounting, AHeldEntryOutlivesDisposeAndDiesAtTheLastRelease) {
    std::atomic<int32> deleted{0};
    auto* entry = new ProbeEntry(&deleted);
    entry->Acquire();
    // One reference is enough for Dispose to refuse, and the entry stays usable after the call.
    EXPECT_FALSE(entry->Dispose());
    entry->Acquire();
    entry->Release();
    // The count has gone 1, 2, 1 by now. Only the next Release takes it to 0 and deletes.
    EXPECT_EQ(deleted.load(), 0);
    entry->Release();
    EXPECT_EQ(deleted.load(), 1);
}

TEST(EntryCounting, ConcurrentReleasesDeleteExactlyOnce) {
    std::atomic<int32> deleted{0};
    for (int32 round = 0; round < 200; round++) {
        auto* entry = new ProbeEntry(&deleted);
        constexpr int32 kHolders = 4;
        // All four references are taken before the first thread starts. If each thread acquired
        // its own, an early release could bring the count to 0 while others were still to come.
        for (int32 index = 0; index < kHolders; index++)
            entry->Acquire();
        std::vector<std::thread> threads;
        for (int32 index = 0; index < kHolders; index++)
            threads.emplace_back([entry] { entry->Release(); });
        for (std::thread& thread : threads)
            thread.join();
    }
    // One deletion for each of the 200 rounds. A lost deletion would leave the sum lower, a double
    // one would push it higher.
    EXPECT_EQ(deleted.load(), 200);
}

TEST(EntryBase, DefaultAnswers) {
    ProbeEntry entry;
    entry.Acquire(); // keep the stack object from deleting itself
    BMessage message;
    struct stat st;
    EXPECT_EQ(entry.Type(), K_FILE_ENTRY);
    EXPECT_FALSE(entry.HasContents());
    EXPECT_FALSE(entry.IsRoot());
    EXPECT_EQ(entry.Handler(), nullptr);
    EXPECT_EQ(entry.Rename("x", false), B_NOT_ALLOWED);
    EXPECT_EQ(entry.GetStat(&st), B_ERROR);
    EXPECT_EQ(entry.ReadAttr("a", &message), B_ERROR);
    EXPECT_EQ(entry.ReadAllAttrs(&message), B_ERROR);
    EXPECT_EQ(entry.CanAcceptEntry(&entry, &message), B_ERROR);
    EXPECT_EQ(entry.MoveTo(&entry, false), B_ERROR);
    EXPECT_EQ(entry.MoveToTrash(true), B_ERROR);
    // There is no status to compare and the handler is null, so this only shows that the call
    // returns without one.
    entry.NeedUpdate();
}

TEST(EntryBase, HasContentsExactlyForFolders) {
    struct Row {
        abstract_type type;
        bool contents;
    };
    for (const Row& row : std::vector<Row>{
             {K_ABSTRACT_ENTRY, false}, {K_DIRECTORY_ENTRY, true}, {K_FILE_ENTRY, false}}) {
        ProbeEntry entry;
        entry.Acquire();
        entry.SetType(row.type);
        // The type is streamed so that a failure tells which row it came from.
        EXPECT_EQ(entry.HasContents(), row.contents) << row.type;
    }
}

// ProbeEntry answers B_ERROR for every field it finds, so three recorded names prove that the walk
// goes on after a failed write. An empty message must cause no write at all.
TEST(EntryBase, WriteAllAttrsWritesEveryFieldInOrderWhateverTheResults) {
    ProbeEntry entry;
    entry.Acquire();
    BMessage empty;
    entry.WriteAllAttrs(&empty);
    EXPECT_TRUE(entry.written.empty());

    BMessage three;
    three.AddString("first", "1");
    three.AddInt32("second", 2);
    three.AddBool("third", true);
    entry.WriteAllAttrs(&three);
    EXPECT_EQ(entry.written, (std::vector<std::string>{"first", "second", "third"}));
}

TEST(EncapsuledEntry, SettingTheHeldEntryAgainKeepsItAlive) {
    std::atomic<int32> deleted{0};
    auto* entry = new ProbeEntry(&deleted);
    KEncapsuledEntry holder(entry);
    EXPECT_EQ(entry->CountReferences(), 1);
    // The holder has the only reference. Releasing the old entry before acquiring the new one
    // would take the count from 1 to 0 and delete the very entry being set.
    EXPECT_EQ(holder.SetTo(entry), B_OK);
    EXPECT_EQ(entry->CountReferences(), 1);
    EXPECT_EQ(deleted.load(), 0);
    // SetTo also accepts an entry_ref pointer, so a bare nullptr would be ambiguous and the cast
    // picks the overload. Setting null drops the last reference, which deletes the entry.
    holder.SetTo(static_cast<KPureEntry*>(nullptr));
    EXPECT_EQ(holder.Entry(), nullptr);
    EXPECT_EQ(deleted.load(), 1);
}

TEST(EncapsuledEntry, RefsResolveThroughTheRoster) {
    // A virtual device never handed out resolves to nothing.
    entry_ref unmounted(-90, 0, "x");
    KEncapsuledEntry none(&unmounted);
    EXPECT_EQ(none.Entry(), nullptr);
    // B_OK does not mean that an entry was found: the same ref left the holder empty above.
    // Callers have to look at Entry() as well.
    EXPECT_EQ(none.SetTo(&unmounted), B_OK);

    // A real volume always gives a local entry, even for a missing file.
    std::string missing = ::testing::TempDir();
    entry_ref ref;
    // The folder has to exist for this call, but the last part of the path may be missing, which
    // is what gives a valid ref to a file that is not there.
    ASSERT_EQ(get_ref_for_path((missing + "/no-such-file").c_str(), &ref), B_OK);
    KEncapsuledEntry local(&ref);
    ASSERT_NE(local.Entry(), nullptr);
    EXPECT_FALSE(local.Entry()->Exists());
    EXPECT_EQ(local.Entry()->CountReferences(), 1);

    // An entry given with its ref wins over the ref.
    ProbeEntry* probe = new ProbeEntry();
    // On the heap because the holder's reference is the last one, and its release deletes the
    // entry.
    KEncapsuledEntry both(&unmounted, probe);
    EXPECT_EQ(both.Entry(), probe);
}

TEST(EncapsuledEntry, ParentOfATopLevelNodeIsTheFileTheVolumeWasOpenedFrom) {
    std::string archive = ::testing::TempDir() + "/holder-parent.tst";
    FILE* created = fopen(archive.c_str(), "w");
    ASSERT_NE(created, nullptr);
    fclose(created);
    entry_ref root;
    ASSERT_EQ(get_ref_for_path(archive.c_str(), &root), B_OK);

    auto volume = std::make_unique<TestVolume>();
    ASSERT_EQ(volume->InitDevice(-1), B_OK);
    // This ref is what GetParent falls back on for a node directly below Top(), so the parent's
    // name is that of the archive file, not of a node inside the volume.
    volume->SetRoot(root);
    auto* member = new TestNode(volume->Top(), "member.txt", K_FILE_ENTRY);
    ASSERT_GE(member->ReserveNode(), 0);
    {
        // The inner block ends both holders, and with them their references, while the volume that
        // the node belongs to still exists.
        KEncapsuledEntry holder(member);
        KEncapsuledEntry parent;
        ASSERT_EQ(holder.GetParent(&parent), B_OK);
        ASSERT_NE(parent.Entry(), nullptr);
        EXPECT_STREQ(parent.Entry()->Name(), "holder-parent.tst");
    }

    // The root folder of the file system has no parent, and an empty holder
    // none either.
    entry_ref slash;
    ASSERT_EQ(get_ref_for_path("/", &slash), B_OK);
    KEncapsuledEntry top(&slash);
    ASSERT_NE(top.Entry(), nullptr);
    KEncapsuledEntry out;
    EXPECT_EQ(top.GetParent(&out), B_ERROR);
    KEncapsuledEntry empty;
    EXPECT_EQ(empty.GetParent(&out), B_ERROR);
}

TEST(EntryHolder, HooksRunUnsetThenSetAndSeeNullForUnresolvedRefs) {
    std::vector<std::string> log;
    RecordingHolder holder(&log);
    auto* entry = new ProbeEntry();
    EXPECT_EQ(holder.SetEntry(entry), B_OK);
    entry_ref unmounted(-91, 0, "x");
    // The old entry is still alive inside EntryUnset, as the hook reads its name there. The new
    // one is null because the ref resolves to nothing, and the error returned is the one EntrySet
    // chose.
    EXPECT_EQ(holder.SetEntry(&unmounted), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(log,
              (std::vector<std::string>{"unset:null", "set:probe", "unset:probe", "set:null"}));
    entry_ref ref;
    // The failed set left the holder empty instead of restoring the probe, so there is no ref to
    // give.
    EXPECT_EQ(holder.GetRef(&ref), B_NO_INIT);
}

TEST(EntryHolder, GetEntryGivesAReferenceOfItsOwn) {
    std::atomic<int32> deleted{0};
    auto* entry = new ProbeEntry(&deleted);
    KEncapsuledEntry copy;
    {
        KEntryHolder holder;
        holder.SetEntry(entry);
        ASSERT_EQ(holder.GetEntry(&copy), B_OK);
        // One reference is the holder's, the other belongs to the copy. The end of the block drops
        // the first, leaving 1, so the entry survives its original holder.
        EXPECT_EQ(entry->CountReferences(), 2);
    }
    EXPECT_EQ(deleted.load(), 0);
    EXPECT_EQ(copy.Entry(), entry);
}

TEST(EntryHolder, DestructionRunsNoSubclassHook) {
    std::vector<std::string> log;
    std::atomic<int32> deleted{0};
    {
        RecordingHolder holder(&log);
        holder.SetEntry(new ProbeEntry(&deleted));
        // Drops the two lines logged by SetEntry, so whatever is in the log later can only come
        // from destruction.
        log.clear();
    }
    // The subclass part is already gone when the base destructor runs, so an override of
    // EntryUnset cannot be reached from there. A subclass that needs that hook at the end has to
    // empty the holder earlier. The reference is released all the same.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(deleted.load(), 1);
}

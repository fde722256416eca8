// The in-memory volume tree: node ids, the folder table, lookups, listing
// with its cache and removal notices, folders made on demand, and lookups
// racing a growing tree.

#include "VolumeTreeFixture.h"

#include <KEncapsuledEntry.h>
#include <KVFS_Roster.h>

#include <Entry.h>
#include <Errors.h>
#include <NodeMonitor.h>
#include <TypeConstants.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace tree_test;

namespace {

// A volume with its table and top folder, not mounted (device -1).
std::unique_ptr<TestVolume> fresh_volume(int32 slots = 50) {
    // The checks here are EXPECT, because ASSERT can only return from a void function; a failed
    // set-up is recorded and the test still gets the volume.
    auto volume = std::make_unique<TestVolume>(slots);
    EXPECT_EQ(volume->InitDevice(-1), B_OK);
    return volume;
}

// A mounted volume: it belongs to the roster from now on and is never deleted.
TestVolume* mounted_volume() {
    auto* volume = new TestVolume();
    EXPECT_EQ(universal_roster->MountDevice(volume), B_OK);
    return volume;
}

// A reserved child of folder.
TestNode* add(KVFS_Node<TestVolume>* folder, const char* name, abstract_type type) {
    // ReserveNode gives the node its id and also links it into folder, which is why tests find and
    // count it right after this call. A negative result is a failure, and the message then shows
    // the child's name.
    auto* node = new TestNode(folder, name, type);
    EXPECT_GE(node->ReserveNode(), 0) << name;
    return node;
}

// The -1 stays when the message has no opcode field, so such a message fails the comparison with a
// real opcode.
int32 opcode_of(const BMessage& message) {
    int32 opcode = -1;
    message.FindInt32("opcode", &opcode);
    return opcode;
}

} // namespace

// Folders and files are numbered apart: the top folder is 0, the next folders are 2 and 4, and the
// files are 1 and 3. Creating f1, d1, f2, d2 in turn therefore happens to give 1, 2, 3, 4.
TEST(VolumeTreeIds, FoldersEvenFilesOddInReservationOrder) {
    auto volume = fresh_volume();
    TestNode* top = volume->Top();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->ID(), 0);
    EXPECT_EQ(add(top, "f1", K_FILE_ENTRY)->ID(), 1);
    EXPECT_EQ(add(top, "d1", K_DIRECTORY_ENTRY)->ID(), 2);
    EXPECT_EQ(add(top, "f2", K_FILE_ENTRY)->ID(), 3);
    EXPECT_EQ(add(top, "d2", K_DIRECTORY_ENTRY)->ID(), 4);
    EXPECT_EQ(top->CountChildren(), 4);
}

// The table starts with 50 slots and the top folder takes the first. The 50 folders added here
// make 51, one more than fits, so the table has to grow to 100.
TEST(VolumeTreeIds, TableDoublesAndEarlierFoldersKeepTheirIds) {
    auto volume = fresh_volume(50);
    TestNode* top = volume->Top();
    std::vector<TestNode*> folders{top};
    for (int32 index = 1; index < 51; index++)
        folders.push_back(add(top, ("d" + std::to_string(index)).c_str(), K_DIRECTORY_ENTRY));
    EXPECT_EQ(volume->Capacity(), 100);
    // Growing must not renumber or lose anything: folder 50, the last one, has id 100 and is found
    // under it, just as the top folder still is under 0.
    for (int32 index = 0; index < 51; index++) {
        EXPECT_EQ(folders[index]->ID(), index * 2);
        EXPECT_EQ(volume->Node(index * 2), folders[index]);
    }
}

// Only the top folder (0) and d (2) exist. Id 4 is even and would be the third folder, still
// within the 50 slots but not given out, while 2000 lies past the end of the table.
TEST(VolumeTreeIds, NodeLookupRefusesOddNegativeAndUnknownIds) {
    auto volume = fresh_volume();
    add(volume->Top(), "d", K_DIRECTORY_ENTRY);
    struct Row {
        const char* name;
        int32 id;
    };
    for (const Row& row : std::vector<Row>{
             {"odd", 1}, {"minus two", -2}, {"beyond the folders", 4}, {"far beyond", 2000}}) {
        EXPECT_EQ(volume->Node(row.id), nullptr) << row.name;
    }
    EXPECT_EQ(volume->Slot(-1), nullptr);
    EXPECT_NE(volume->Node(2), nullptr);
}

// InitDevice is not called here, so there is no folder table to reserve in. The node stays outside
// the tree and the test has to dispose of it itself.
TEST(VolumeTreeIds, FoldersFindNoSlotBeforeTheVolumeIsMounted) {
    TestVolume volume;
    TestNode* loose = new TestNode(&volume, "/", nullptr, K_DIRECTORY_ENTRY);
    EXPECT_LT(loose->ReserveNode(), 0);
    EXPECT_FALSE(loose->Exists());
    EXPECT_TRUE(loose->Dispose());
}

// A usable name that is not there gives a placeholder, not null. It knows its father, but the
// father does not count it as a child, and each lookup makes another one, so the caller has to
// dispose of both.
TEST(VolumeTreeLookup, MissingNameGivesANewAbstractEntryEachTime) {
    auto volume = fresh_volume();
    TestNode* top = volume->Top();
    TestNode* file = add(top, "present", K_FILE_ENTRY);
    EXPECT_EQ(top->FindEntry("present"), file);

    KVFS_Node<TestVolume>* first = top->FindEntry("absent");
    KVFS_Node<TestVolume>* second = top->FindEntry("absent");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Type(), K_ABSTRACT_ENTRY);
    EXPECT_FALSE(first->Exists());
    EXPECT_FALSE(first->IsDirectory());
    EXPECT_EQ(first->Father(), top);
    EXPECT_EQ(top->CountChildren(), 1);
    EXPECT_TRUE(first->Dispose());
    EXPECT_TRUE(second->Dispose());
}

TEST(VolumeTreeLookup, TheFirstChildOfANameIsFoundUntilItLeaves) {
    auto volume = fresh_volume();
    TestNode* top = volume->Top();
    NameCollector empty;
    // Listing the empty source first marks the folder as read before children are added by hand.
    ASSERT_EQ(top->Explore(&empty), B_OK);
    TestNode* first = add(top, "twin", K_FILE_ENTRY);
    TestNode* second = add(top, "twin", K_FILE_ENTRY);
    EXPECT_EQ(top->FindEntry("twin"), first);

    // A read of the source keeps only the second: the name now finds it.
    top->PrepareUpdate();
    // PrepareUpdate leaves the children stale, and CommitUpdate drops those that still are.
    // Clearing the mark on the second twin is what spares it, so the count falls from 2 to 1; the
    // first must not be used after the commit.
    second->SetStale(false);
    top->CommitUpdate();
    EXPECT_EQ(top->CountChildren(), 1);
    EXPECT_EQ(top->FindChild("twin"), second);
}

// A name with a slash, a dot name, an empty name and null all give null, unlike a usable but
// absent name, which gives a placeholder to dispose of.
TEST(VolumeTreeLookup, UnusableNamesFindNothingAndThrowNothing) {
    auto volume = fresh_volume();
    TestNode* top = volume->Top();
    for (const char* name : {"a/b", "..", ".", "", "/abs"})
        EXPECT_EQ(top->FindEntry(name), nullptr) << '"' << name << '"';
    EXPECT_EQ(top->FindEntry(nullptr), nullptr);

    // Directory 0 is the top folder and exists, so the name alone makes this lookup fail.
    entry_ref bad(volume->Device(), 0, "x/y");
    EXPECT_EQ(volume->FindPureEntry(&bad), nullptr);
}

// The directory of a ref is a folder id to look up first, and the name is then searched in that
// folder. Both steps have to succeed.
TEST(VolumeTreeLookup, FindPureEntryGoesThroughTheFolderTable) {
    auto volume = fresh_volume();
    TestNode* folder = add(volume->Top(), "docs", K_DIRECTORY_ENTRY);
    TestNode* file = add(folder, "a.txt", K_FILE_ENTRY);

    entry_ref inFolder(volume->Device(), folder->ID(), "a.txt");
    EXPECT_EQ(volume->FindPureEntry(&inFolder), file);
    // GetRef gives -1 as the directory of the top folder, but no folder has that id, so such a ref
    // cannot be turned back into a node.
    entry_ref topRef(volume->Device(), -1, "");
    EXPECT_EQ(volume->FindPureEntry(&topRef), nullptr);
    // A file has an odd id and no place in the folder table, so nothing can be looked up inside
    // it.
    entry_ref inFile(volume->Device(), file->ID(), "a.txt");
    EXPECT_EQ(volume->FindPureEntry(&inFile), nullptr);
}

// An entry_ref carries the id of the father, a node_ref that of the node itself. The top folder
// has no father and gives -1, docs gives 0, and a.txt gives the id of docs.
TEST(VolumeTreeLookup, RefsNameTheFatherAndNodeRefsTheNode) {
    auto volume = fresh_volume();
    TestNode* top = volume->Top();
    TestNode* folder = add(top, "docs", K_DIRECTORY_ENTRY);
    TestNode* file = add(folder, "a.txt", K_FILE_ENTRY);

    entry_ref ref;
    ASSERT_EQ(top->GetRef(&ref), B_OK);
    EXPECT_EQ(ref.directory, -1);
    ASSERT_EQ(folder->GetRef(&ref), B_OK);
    EXPECT_EQ(ref.directory, 0);
    EXPECT_STREQ(ref.name, "docs");
    ASSERT_EQ(file->GetRef(&ref), B_OK);
    EXPECT_EQ(ref.directory, folder->ID());
    EXPECT_EQ(ref.device, volume->Device());
    node_ref node;
    ASSERT_EQ(file->GetNodeRef(&node), B_OK);
    EXPECT_EQ(node.node, file->ID());
    EXPECT_STREQ(file->Path(), "/docs/a.txt");
    EXPECT_EQ(folder->Handler(), volume.get());
}

// docs lies directly in the top folder, so its parent is the file the volume was opened from: null
// until SetRoot names one. Deeper down, as for a.txt, the parent is simply the father.
TEST(VolumeTreeLookup, ParentIsTheFatherBelowTheTopAndElseTheOpenedFile) {
    auto volume = fresh_volume();
    TestNode* folder = add(volume->Top(), "docs", K_DIRECTORY_ENTRY);
    TestNode* file = add(folder, "a.txt", K_FILE_ENTRY);
    EXPECT_EQ(file->Parent(), folder);
    EXPECT_EQ(folder->Parent(), nullptr); // the volume was opened from no file

    std::string archive = ::testing::TempDir() + "/parent-archive.tst";
    // An empty file will do, since only its name is compared.
    FILE* created = fopen(archive.c_str(), "w");
    ASSERT_NE(created, nullptr);
    fclose(created);
    entry_ref root;
    ASSERT_EQ(get_ref_for_path(archive.c_str(), &root), B_OK);
    volume->SetRoot(root);
    // The holder keeps the returned entry while its name is read and lets go of it at the end of
    // the test.
    KEncapsuledEntry parent(folder->Parent());
    ASSERT_NE(parent.Entry(), nullptr);
    EXPECT_STREQ(parent.Entry()->Name(), "parent-archive.tst");
}

// AddChild answers 0 when it takes the node and -1 when it refuses. A refusal must leave the
// father as it was, still a file without children; only an accepted child turns it into a folder
// and changes its MIME type.
TEST(VolumeTreeChildren, AddChildRefusesANodeWithChildrenAndMakesTheFatherAFolder) {
    auto volume = fresh_volume();
    TestNode* top = volume->Top();
    TestNode* file = add(top, "plain", K_FILE_ENTRY);
    char mime[B_MIME_TYPE_LENGTH];
    file->GetMimeType(mime);
    EXPECT_STREQ(mime, B_FILE_MIME_TYPE);

    auto* parentless = new TestNode(volume.get(), "/other", nullptr, K_DIRECTORY_ENTRY);
    auto* grandchild = new TestNode(parentless, "inner", K_FILE_ENTRY);
    ASSERT_EQ(parentless->AddChild(grandchild), 0);
    EXPECT_EQ(file->AddChild(parentless), -1);
    EXPECT_EQ(file->CountChildren(), 0);
    EXPECT_EQ(file->Type(), K_FILE_ENTRY);

    auto* loose = new TestNode(volume.get(), "/loose", nullptr, K_FILE_ENTRY);
    ASSERT_EQ(file->AddChild(loose), 0);
    EXPECT_EQ(file->Type(), K_DIRECTORY_ENTRY);
    file->GetMimeType(mime);
    EXPECT_STREQ(mime, B_DIRECTORY_MIME_TYPE);
    EXPECT_EQ(loose->Father(), file);
    EXPECT_EQ(file->AddChild(loose), -1); // linked already
    // This node was refused and belongs to no folder. Taking one reference and dropping it again
    // brings the count back to zero, which frees it together with its own child.
    parentless->Acquire();
    parentless->Release();
}

// A node that has a father refuses another with B_NOT_ALLOWED, and a null father gives B_ERROR
// without changing anything.
TEST(VolumeTreeChildren, AFatherIsSetOnceAndOnlyToANodeOfTheSameTree) {
    auto volume = fresh_volume();
    TestNode* top = volume->Top();
    TestNode* child = add(top, "child", K_FILE_ENTRY);
    EXPECT_EQ(child->SetFather(top), B_NOT_ALLOWED);

    auto* loose = new TestNode(volume.get(), "/loose", nullptr, K_FILE_ENTRY);
    // The test keeps its own reference while it tries fathers on this node, and gives it back once
    // done.
    loose->Acquire();
    EXPECT_EQ(loose->SetFather(nullptr), B_ERROR);
    EXPECT_EQ(loose->Father(), nullptr);
    EXPECT_EQ(loose->SetFather(top), B_OK);
    EXPECT_EQ(loose->Father(), top);
    loose->Release();

    auto* brother = new TestNode(volume.get(), "/brother", nullptr, K_FILE_ENTRY);
    // A brother takes over the father of the node it is added to, and can be found there by name.
    child->AddBrother(brother);
    EXPECT_EQ(brother->Father(), top);
    EXPECT_EQ(top->FindChild("brother"), brother);
}

TEST(VolumeTreeChildren, AFolderLetsGoOfItsChildrenButNotOfThoseHeldElsewhere) {
    auto volume = fresh_volume();
    // The live counter is shared by all test nodes, including the volume's own top folder, so only
    // differences from this starting value mean anything.
    int32 before = TestNode::live.load();
    auto* folder = new TestNode(volume.get(), "/detached", nullptr, K_DIRECTORY_ENTRY);
    folder->Acquire();
    TestNode* kept = new TestNode(folder, "kept", K_FILE_ENTRY);
    ASSERT_EQ(folder->AddChild(kept), 0);
    ASSERT_EQ(folder->AddChild(new TestNode(folder, "dropped", K_FILE_ENTRY)), 0);
    // The folder, kept and dropped make three live nodes. Releasing the folder frees it and
    // dropped, but this holder still has a reference to kept, so one remains, with its father
    // cleared so that it does not point at a freed folder.
    KEncapsuledEntry holder(kept);
    EXPECT_EQ(TestNode::live.load(), before + 3);
    folder->Release();
    EXPECT_EQ(TestNode::live.load(), before + 1);
    EXPECT_EQ(kept->Father(), nullptr);
    // The cast picks the SetTo overload for entries, as a bare nullptr would fit more than one
    // pointer type. Emptying the holder drops the last reference to kept.
    holder.SetTo(static_cast<KPureEntry*>(nullptr));
    EXPECT_EQ(TestNode::live.load(), before);
}

TEST(VolumeTreeListing, SecondListingComesFromTheTreeUntilAnUpdateIsAsked) {
    RecorderGuard watcher;
    TestVolume* volume = mounted_volume();
    TestNode* top = volume->Top();
    ASSERT_NE(top, nullptr);
    // Watching starts before anything is listed, so the notice for the child removed later cannot
    // be missed.
    ASSERT_EQ(top->WatchNode(B_WATCH_DIRECTORY, BMessenger(watcher.Get())), B_OK);
    volume->SetFolder("/", {{"a", K_FILE_ENTRY}, {"b", K_DIRECTORY_ENTRY}, {"c", K_FILE_ENTRY}});

    NameCollector first;
    ASSERT_EQ(top->Explore(&first), B_OK);
    EXPECT_EQ(first.names, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(volume->reads.load(), 1);
    // The id is noted now, because b is no longer in the tree when the notice about it is checked.
    int32 removedId = top->FindChild("b")->ID();

    // The read counter staying at 1 is what shows that this listing came from the tree and not
    // from the source.
    NameCollector cached;
    ASSERT_EQ(top->Explore(&cached), B_OK);
    EXPECT_EQ(cached.names, first.names);
    EXPECT_EQ(cached.withEntry, 3);
    EXPECT_EQ(volume->reads.load(), 1);

    volume->SetFolder("/", {{"a", K_FILE_ENTRY}, {"c", K_FILE_ENTRY}});
    // Without this call the tree would go on listing b, as it does not notice by itself that the
    // source has changed.
    top->NeedUpdate();
    NameCollector reread;
    ASSERT_EQ(top->Explore(&reread), B_OK);
    EXPECT_EQ(reread.names, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(volume->reads.load(), 2);
    EXPECT_EQ(volume->Node(removedId), nullptr);

    std::unique_ptr<BMessage> notice = watcher->WaitFor(B_NODE_MONITOR);
    ASSERT_NE(notice, nullptr) << "no removal notice";
    EXPECT_EQ(opcode_of(*notice), B_ENTRY_REMOVED);
    // The default of -5 is no id the tree gives out, so a missing field fails the check instead of
    // passing as the top folder.
    EXPECT_EQ(notice->GetInt64("directory", -5), 0);
    EXPECT_EQ(notice->GetInt64("node", -5), removedId);
    EXPECT_EQ(notice->GetInt32("device", 0), volume->Device());
    // Sync comes before the wait of zero length, which could otherwise end before a second notice
    // had arrived.
    watcher->Sync();
    EXPECT_EQ(watcher->WaitFor(B_NODE_MONITOR, 0), nullptr) << "one notice per removed child";
}

// A failed read must not mark the folder as read. Both attempts are counted, so the counter stands
// at 2 after the listing that works.
TEST(VolumeTreeListing, AFailedReadIsTriedAgainAtTheNextListing) {
    auto volume = fresh_volume();
    volume->readStatus = B_ERROR;
    NameCollector failed;
    EXPECT_EQ(volume->Top()->Explore(&failed), B_ERROR);
    volume->readStatus = B_OK;
    volume->SetFolder("/", {{"x", K_FILE_ENTRY}});
    NameCollector listed;
    EXPECT_EQ(volume->Top()->Explore(&listed), B_OK);
    EXPECT_EQ(volume->reads.load(), 2);
    EXPECT_EQ(listed.names, std::vector<std::string>{"x"});
}

// One bad name does not spoil the listing: the status stays B_OK and the usable entries keep the
// order of the source.
TEST(VolumeTreeListing, EntriesWithUnusableNamesAreSkipped) {
    auto volume = fresh_volume();
    volume->SetFolder("/", {{"ok", K_FILE_ENTRY},
                            {"bad/name", K_FILE_ENTRY},
                            {"..", K_DIRECTORY_ENTRY},
                            {"", K_FILE_ENTRY},
                            {"fine.gif", K_FILE_ENTRY}});
    NameCollector listed;
    EXPECT_EQ(volume->Top()->Explore(&listed), B_OK);
    EXPECT_EQ(listed.names, (std::vector<std::string>{"ok", "fine.gif"}));
}

// The source answering that the folder is there already counts as success. On a refusal its status
// is passed on and the node stays unreserved, although its type has already become that of a
// folder.
TEST(VolumeTreeEnforce, FoldersAreMadeOnlyWhenTheSourceAgrees) {
    struct Row {
        const char* name;
        status_t create;
        status_t expected;
        bool reserved;
    };
    for (const Row& row : std::vector<Row>{
             {"created", B_OK, B_OK, true},
             {"there already", B_IS_A_DIRECTORY, B_OK, true},
             {"read-only volume", B_NOT_ALLOWED, B_NOT_ALLOWED, false},
             {"source error", B_ERROR, B_ERROR, false},
         }) {
        auto volume = fresh_volume();
        volume->createStatus = row.create;
        // The name is absent, so this is a placeholder; the holder owns it, also in the rows where
        // it never joins the tree.
        KEncapsuledEntry target(volume->Top()->FindEntry("new"));
        auto* node = dynamic_cast<TestNode*>(target.Entry());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->EnforceDirectory(), row.expected) << row.name;
        EXPECT_EQ(node->Exists(), row.reserved) << row.name;
        EXPECT_EQ(node->Type(), K_DIRECTORY_ENTRY) << row.name;
        if (row.reserved) {
            EXPECT_EQ(node->ID() % 2, 0) << row.name;
            EXPECT_EQ(volume->Top()->FindChild("new"), node) << row.name;
            // Asking again for a folder that now exists succeeds.
            EXPECT_EQ(node->EnforceDirectory(), B_OK) << row.name;
        }
    }
}

TEST(VolumeTreeEnforce, AnExistingFileIsNotAFolder) {
    auto volume = fresh_volume();
    TestNode* file = add(volume->Top(), "plain", K_FILE_ENTRY);
    EXPECT_EQ(file->EnforceDirectory(), B_NOT_A_DIRECTORY);
}

TEST(VolumeTreeEnforce, ANewFolderIsAnnouncedWithItsHolder) {
    RecorderGuard watcher;
    TestVolume* volume = mounted_volume();
    volume->createStatus = B_OK;
    TestNode* docs = add(volume->Top(), "docs", K_DIRECTORY_ENTRY);
    BMessenger messenger(watcher.Get());
    // docs is in place before the monitor is added, so the notice read below is the one for the
    // new folder.
    ASSERT_EQ(volume->AddMonitor(messenger), B_OK);

    KEncapsuledEntry target(docs->FindEntry("made"));
    ASSERT_EQ(target.Entry()->EnforceDirectory(), B_OK);
    std::unique_ptr<BMessage> notice = watcher->WaitFor(B_NODE_MONITOR);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(opcode_of(*notice), B_ENTRY_CREATED);
    EXPECT_EQ(notice->GetInt64("directory", -5), docs->ID());
    EXPECT_STREQ(notice->GetString("name", ""), "made");
    node_ref made;
    target.Entry()->GetNodeRef(&made);
    EXPECT_EQ(notice->GetInt64("node", -5), made.node);
    // The holder field has to be the ref of docs itself, not of the new folder, so a receiver
    // learns where the folder was made.
    entry_ref holder, docsRef;
    ASSERT_EQ(notice->FindRef("holder", &holder), B_OK);
    docs->GetRef(&docsRef);
    EXPECT_EQ(holder, docsRef);
}

// Registrations of one messenger are counted, whichever node they go through: two calls still make
// one monitor. The first stop leaves one registration and answers B_ERROR; the second removes the
// monitor and answers B_OK.
TEST(VolumeTreeWatching, WatchingANodeIsWatchingTheVolumeAndStopsAsOften) {
    RecorderGuard watcher;
    auto volume = fresh_volume();
    TestNode* file = add(volume->Top(), "f", K_FILE_ENTRY);
    BMessenger messenger(watcher.Get());
    EXPECT_EQ(file->WatchNode(B_WATCH_STAT, messenger), B_OK);
    EXPECT_EQ(volume->Top()->WatchNode(B_WATCH_DIRECTORY, messenger), B_OK);
    EXPECT_EQ(volume->CountMonitors(), 1);
    EXPECT_EQ(file->StopWatching(messenger), B_ERROR); // one registration left
    EXPECT_EQ(volume->CountMonitors(), 1);
    EXPECT_EQ(volume->Top()->StopWatching(messenger), B_OK);
    EXPECT_EQ(volume->CountMonitors(), 0);
}

// Lookups and cached listings race a thread that grows the folder table and
// the top folder's chain; run under TSan this shows any unguarded access.
TEST(VolumeTreeThreads, LookupsNeverReadATableBeingGrown) {
    // Starting from 2 slots makes the table grow often: it has to hold 1500 folders and the top
    // one, and doubling reaches 2048 only after ten steps.
    auto volume = fresh_volume(2);
    TestNode* top = volume->Top();
    NameCollector empty;
    ASSERT_EQ(top->Explore(&empty), B_OK); // the top folder is read: later listings are cached

    constexpr int32 kFolders = 1500;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int32 index = 0; index < kFolders; index++) {
            add(top, ("d" + std::to_string(index)).c_str(), K_DIRECTORY_ENTRY);
            add(top, ("f" + std::to_string(index)).c_str(), K_FILE_ENTRY);
        }
        // Set after the last node is added, this ends the readers' loops, so they run for as long
        // as the tree grows.
        done = true;
    });
    std::vector<std::thread> readers;
    std::atomic<int32> found{0};
    for (int32 reader = 0; reader < 3; reader++) {
        readers.emplace_back([&, reader] {
            int32 round = 0;
            while (!done.load()) {
                // These are even ids from 2 to 3000, spread over the whole range; reader 1 in
                // round 3 asks for 2 * (1 + 22) = 46. Many are not given out yet, so null is a
                // normal answer here.
                int32 id = 2 * (1 + (round * 7 + reader) % kFolders);
                if (KPureEntry* node = volume->Node(id))
                    found += node->IsDirectory() ? 1 : 0;
                volume->Slot(round % kFolders);
                std::string name = "d" + std::to_string(round % kFolders);
                // The answer is either a node of the tree, which must be left alone, or a new
                // placeholder, which the reader owns and has to dispose of. Exists tells them
                // apart.
                KVFS_Node<TestVolume>* child = top->FindEntry(name.c_str());
                if (child != nullptr && !child->Exists())
                    child->Dispose();
                // Listing walks the whole chain of children, so it is done in one round of 50 to
                // leave room for many lookups.
                if (round % 50 == 0) {
                    NameCollector listing;
                    top->Explore(&listing);
                }
                round++;
            }
        });
    }
    // All threads have ended before the checks below, which therefore see the finished tree.
    writer.join();
    for (std::thread& reader : readers)
        reader.join();

    EXPECT_EQ(top->CountChildren(), 2 * kFolders);
    for (int32 index = 1; index <= kFolders; index++)
        ASSERT_NE(volume->Node(2 * index), nullptr) << index;
    NameCollector listing;
    ASSERT_EQ(top->Explore(&listing), B_OK);
    // The source of this volume lists nothing, so all 3000 names can only come from the tree.
    EXPECT_EQ(static_cast<int32>(listing.names.size()), 2 * kFolders);
}

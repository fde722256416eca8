// The background listing job against a real looper consumer: batch shapes,
// the stop reply, the folder watch and the failures a view must hear about.

#include "ListingFixture.h"

#include <KActualEntry.h>
#include <KMainTeam.h>

#include <AppDefs.h>
#include <Entry.h>
#include <NodeMonitor.h>
#include <OS.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace listing_test;

namespace {

// Stops the job team before exit, as the application does when it quits, so
// every worker is joined while the process is whole.
class TeamShutdown : public ::testing::Environment {
public:
    void TearDown() override { KMainTeam::Stop(true); }
};

// Registered during static initialisation, before the tests run. GoogleTest owns the environment
// and deletes it.
const ::testing::Environment* const kTeamShutdown =
    ::testing::AddGlobalTestEnvironment(new TeamShutdown);

class ListingJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old speed is saved first because TearDown restores it, which also happens after a
        // failed assertion. With 20000 the job's initial wait is about 10 ms.
        get_click_speed(&fClickSpeed);
        // A short wait keeps the tests quick; one test checks the wait itself.
        set_click_speed(20000);
    }
    void TearDown() override { set_click_speed(fClickSpeed); }

    // Assigns a RowJob for path to the team; the job holds the folder entry.
    std::shared_ptr<JobEnd> StartJob(FeedConsumer* consumer, const std::string& path,
                                     int32 momentum, int32 batchSize,
                                     std::function<bool(const char*)> keep = nullptr) {
        entry_ref ref;
        // EXPECT is used because ASSERT macros only work in functions that return void.
        EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
        auto end = std::make_shared<JobEnd>();
        auto* job =
            new RowJob(BMessenger(consumer), momentum, new KActualEntry(&ref), batchSize, end);
        // The filter must be in place before AssignJob, since a worker may run the job at once.
        // After that call the job may already be destroyed, so only the shared JobEnd is used to
        // follow it.
        job->keep = std::move(keep);
        EXPECT_EQ(KMainTeam::AssignJob(job), 0);
        return end;
    }

    bigtime_t fClickSpeed = 500000;
};

struct ShapeCase {
    const char* name;
    int32 files;
    int32 batchSize;
    bool evenOnly; // MakeItem leaves out every child with an odd number
    // Expected row counts in arrival order. An entry equal to batchSize is also expected to have
    // been sent synchronously.
    std::vector<int32> batches;
};

class ListingShapeTest : public ListingJobTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ListingShapeTest, BatchesFullSynchronouslyAndTheRestWithoutWaiting) {
    const ShapeCase& row = GetParam();
    const std::string folder = make_folder(row.name);
    make_files(folder, row.files);
    ConsumerGuard consumer;
    consumer->SetGeneration(7);
    std::function<bool(const char*)> keep;
    // Looks at the last digit of the name, so f012 stays and f013 goes. Of 23 files, f000 to f022,
    // 12 stay, which gives batches of 10 and 2.
    if (row.evenOnly)
        keep = [](const char* name) { return (name[std::strlen(name) - 1] - '0') % 2 == 0; };
    auto end = StartJob(consumer.Get(), folder, 7, row.batchSize, keep);

    // The end message is handled by the same looper after the batches, so once it is here the list
    // of batches is complete.
    std::unique_ptr<BMessage> done = consumer->WaitFor(K_FEED_DONE);
    ASSERT_NE(done, nullptr);
    int32 error = 1;
    EXPECT_EQ(done->FindInt32("error", &error), B_OK);
    EXPECT_EQ(error, B_OK);
    entry_ref dir;
    entry_ref expectedDir;
    ASSERT_EQ(done->FindRef("dir", &dir), B_OK);
    ASSERT_EQ(get_ref_for_path(folder.c_str(), &expectedDir), B_OK);
    EXPECT_EQ(dir, expectedDir);

    const std::vector<Batch> batches = consumer->Batches();
    // This has to be an ASSERT because the loop below indexes the expected sizes by the position
    // of the received batch. It also shows that 10 files in batches of 10 give no empty batch at
    // the end.
    ASSERT_EQ(batches.size(), row.batches.size());
    std::vector<std::string> listed;
    for (size_t i = 0; i < batches.size(); i++) {
        EXPECT_EQ(static_cast<int32>(batches[i].names.size()), row.batches[i]) << "batch " << i;
        const bool full = row.batches[i] == row.batchSize;
        EXPECT_EQ(batches[i].synchronous, full) << "batch " << i;
        EXPECT_EQ(batches[i].momentum, 7);
        listed.insert(listed.end(), batches[i].names.begin(), batches[i].names.end());
    }
    EXPECT_EQ(listed, consumer->KeptNames()); // in listing order, nothing lost
    // The expected names come from the disk in no particular order, so both lists are sorted. That
    // must follow the comparison with KeptNames, which depends on the listing order.
    std::vector<std::string> expected;
    for (const auto& child : std::filesystem::directory_iterator(folder)) {
        const std::string name = child.path().filename().string();
        if (!row.evenOnly || (name.back() - '0') % 2 == 0)
            expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);

    ASSERT_TRUE(end->Wait());
    // The consumer is still alive and holds the accepted rows, so the count equals the number of
    // names. A higher count means a leaked row. The counter is shared by the whole process and
    // relies on earlier consumers having freed theirs.
    EXPECT_EQ(Row::live.load(), static_cast<int32>(expected.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ListingShapeTest,
    ::testing::Values(ShapeCase{"EmptyFolder", 0, 10, false, {}},
                      ShapeCase{"ExactlyOneFullBatch", 10, 10, false, {10}},
                      ShapeCase{"TwoFullAndOnePartial", 23, 10, false, {10, 10, 3}},
                      ShapeCase{"LeftOutChildrenDoNotCount", 23, 10, true, {10, 2}},
                      ShapeCase{"ThumbnailBatches", 12, 5, false, {5, 5, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// The job carries momentum 1 while the view is at generation 2. Its first full batch of 10 is
// refused, and the remaining 15 children must never be sent.
TEST_F(ListingJobTest, StaleBatchStopsTheJobAndLeavesNoWatch) {
    const std::string stale = make_folder("stale");
    const std::string current = make_folder("current");
    make_files(stale, 25);
    ConsumerGuard consumer;
    consumer->SetGeneration(2);
    auto staleEnd = StartJob(consumer.Get(), stale, 1, 10);
    ASSERT_NE(consumer->WaitFor(K_FEED_DONE), nullptr);
    ASSERT_TRUE(staleEnd->Wait());

    const std::vector<Batch> batches = consumer->Batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_FALSE(batches[0].accepted);
    // Refused rows are deleted as MessageReceived returns, and the looper handles K_FEED_DONE only
    // after that, so the count is settled here.
    EXPECT_EQ(Row::live.load(), 0); // the refused rows went with the batch

    // The current job's watch proves the stale one's absence: the monitor
    // delivers in event order, so a stale event would come first.
    auto currentEnd = StartJob(consumer.Get(), current, 2, 10);
    ASSERT_NE(consumer->WaitFor(K_FEED_DONE), nullptr);
    ASSERT_TRUE(currentEnd->Wait());
    // The stale folder is touched first on purpose. With a watch left on it, late-stale would be
    // the first event and the name check below would fail.
    touch(stale + "/late-stale");
    touch(current + "/late-current");
    std::unique_ptr<BMessage> event = consumer->WaitFor(B_NODE_MONITOR);
    ASSERT_NE(event, nullptr);
    const char* name = nullptr;
    ASSERT_EQ(event->FindString("name", &name), B_OK);
    EXPECT_STREQ(name, "late-current");
}

TEST_F(ListingJobTest, ChangesAfterTheListingReachTheView) {
    const std::string folder = make_folder("after");
    make_files(folder, 3);
    ConsumerGuard consumer;
    auto end = StartJob(consumer.Get(), folder, 0, 10);
    ASSERT_NE(consumer->WaitFor(K_FEED_DONE), nullptr);
    ASSERT_TRUE(end->Wait());

    struct Change {
        std::function<void()> make;
        int32 opcode;
        const char* name;
    };
    const std::vector<Change> changes = {
        {[&] { touch(folder + "/new"); }, B_ENTRY_CREATED, "new"},
        {[&] { std::filesystem::remove(folder + "/f001"); }, B_ENTRY_REMOVED, "f001"},
    };
    // Each change is made only after the event of the previous one was taken, so every event can
    // be matched to its change.
    for (const Change& change : changes) {
        change.make();
        std::unique_ptr<BMessage> event = consumer->WaitFor(B_NODE_MONITOR);
        ASSERT_NE(event, nullptr) << change.name;
        int32 opcode = 0;
        const char* name = nullptr;
        EXPECT_EQ(event->FindInt32("opcode", &opcode), B_OK);
        EXPECT_EQ(opcode, change.opcode);
        ASSERT_EQ(event->FindString("name", &name), B_OK);
        EXPECT_STREQ(name, change.name);
    }
}

TEST_F(ListingJobTest, ChangeMadeDuringTheListingIsNotLost) {
    const std::string folder = make_folder("during");
    make_files(folder, 15);
    ConsumerGuard consumer;
    bool made = false;
    // The first batch of 10 is synchronous, so the job is still waiting for its reply while this
    // creates the file. The change therefore falls in the middle of the listing, with 5 of the 15
    // children still to be delivered.
    consumer->onBatch = [&](const BMessage*) {
        if (!made)
            touch(folder + "/during");
        made = true;
    };
    auto end = StartJob(consumer.Get(), folder, 0, 10);
    // The event may come before or after the end of the listing.
    bool done = false;
    bool seen = false;
    // Both messages are needed, in either order. Events for other names are skipped, and a timeout
    // fails the test instead of looping on.
    while (!done || !seen) {
        std::unique_ptr<BMessage> message = consumer->NextOther();
        ASSERT_NE(message, nullptr) << "done " << done << ", seen " << seen;
        const char* name = nullptr;
        if (message->what == K_FEED_DONE)
            done = true;
        else if (message->what == B_NODE_MONITOR && message->FindString("name", &name) == B_OK)
            seen = seen || std::string(name) == "during";
    }
    ASSERT_TRUE(end->Wait());
}

struct FailureCase {
    const char* name;
    std::function<std::string()> make; // the path to list
    status_t error;
};

class ListingFailureTest : public ListingJobTest,
                           public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ListingFailureTest, UnreadableFolderIsReportedInDone) {
    const FailureCase& row = GetParam();
    if (row.error == B_PERMISSION_DENIED && geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    const std::string path = row.make();
    ConsumerGuard consumer;
    auto end = StartJob(consumer.Get(), path, 0, 10);
    std::unique_ptr<BMessage> done = consumer->WaitFor(K_FEED_DONE);
    ASSERT_NE(done, nullptr);
    // Starts as B_OK, which no case expects, so a value that was never filled in cannot pass.
    int32 error = B_OK;
    EXPECT_EQ(done->FindInt32("error", &error), B_OK);
    EXPECT_EQ(error, row.error);
    EXPECT_TRUE(consumer->Batches().empty());
    ASSERT_TRUE(end->Wait());
    // Gives the locked folder its access back so that it can be deleted later. For the missing
    // path the call just fails.
    chmod(path.c_str(), 0755);
}

// The missing path still has an existing parent, so get_ref_for_path succeeds in StartJob and the
// error has to come from the job itself.
INSTANTIATE_TEST_SUITE_P(
    Failures, ListingFailureTest,
    ::testing::Values(FailureCase{"Missing", [] { return make_folder("gone") + "/missing"; },
                                  B_ENTRY_NOT_FOUND},
                      FailureCase{"PlainFile",
                                  [] {
                                      std::string file = make_folder("plain") + "/file";
                                      touch(file);
                                      return file;
                                  },
                                  B_NOT_A_DIRECTORY},
                      FailureCase{"NoPermission",
                                  [] {
                                      std::string folder = make_folder("locked");
                                      make_files(folder, 3);
                                      chmod(folder.c_str(), 0);
                                      return folder;
                                  },
                                  B_PERMISSION_DENIED}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListingJobTest, RowsOfBatchesThatNeverArriveAreFreed) {
    const std::string folder = make_folder("nobody");
    make_files(folder, 25);
    ConsumerGuard consumer;
    // The messenger is made while the looper lives and outlasts it, so the job gets a target that
    // is already gone. StartJob cannot be used here because it builds its messenger from a live
    // consumer.
    BMessenger gone(consumer.Get());
    consumer.Quit();
    entry_ref ref;
    ASSERT_EQ(get_ref_for_path(folder.c_str(), &ref), B_OK);
    auto end = std::make_shared<JobEnd>();
    ASSERT_EQ(KMainTeam::AssignJob(new RowJob(gone, 0, new KActualEntry(&ref), 10, end)), 0);
    ASSERT_TRUE(end->Wait());
    EXPECT_EQ(Row::live.load(), 0);
}

// A view that goes before its looper read a batch: the rows of a full batch
// (its job waits) and of the last one (posted without waiting) are freed.
struct UnreadCase {
    const char* name;
    int32 files;
};

class UnreadBatchTest : public ListingJobTest, public ::testing::WithParamInterface<UnreadCase> {};

TEST_P(UnreadBatchTest, RowsOfBatchesLeftUnreadAreFreed) {
    const std::string folder = make_folder(GetParam().name);
    make_files(folder, GetParam().files);
    ConsumerGuard consumer;
    // Holding the looper's lock keeps its thread from dispatching, so MessageReceived never runs
    // for these batches.
    ASSERT_TRUE(consumer->Lock()); // reads nothing from here on
    auto end = StartJob(consumer.Get(), folder, 0, 10);
    // The job waits on its full batch; the partial batch is posted at once.
    if (GetParam().files < 10)
        ASSERT_TRUE(end->Wait());
    else
        snooze(100000);
    // Looper locks nest, so Quit can lock again on this thread. Deleting the looper runs the
    // destructor that drops the unread rows, and it releases a job still waiting for a reply.
    consumer.Quit();
    ASSERT_TRUE(end->Wait());
    EXPECT_EQ(Row::live.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreadBatchTest,
                         ::testing::Values(UnreadCase{"full_batch", 25},
                                           UnreadCase{"last_batch", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListingJobTest, ListingStartsAfterHalfTheClickInterval) {
    set_click_speed(200000);
    const std::string folder = make_folder("patient");
    ConsumerGuard consumer;
    // The clock starts before the job is assigned, so the measured time covers the whole wait:
    // half of 200000 is 100000 microseconds. Only the lower bound is checked, as a busy machine
    // may take longer.
    const bigtime_t start = system_time();
    auto end = StartJob(consumer.Get(), folder, 0, 10);
    ASSERT_NE(consumer->WaitFor(K_FEED_DONE), nullptr);
    EXPECT_GE(system_time() - start, 100000);
    ASSERT_TRUE(end->Wait());
}

} // namespace

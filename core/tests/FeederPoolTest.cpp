// Feeders and their pool: per-owner stopping, deletion of finished feeders,
// and the bounded wait for a feeder that does not stop.
#include <KFeeder.h>
#include <KPooler.h>

#include "ThreadsTestSupport.h"

#include <Handler.h>

#include <gtest/gtest.h>

#include <atomic>

using threads_test::WaitUntil;

namespace {

// Both counts are atomic because a feeder's own thread raises `started` while the test thread
// reads it. Each destructor raises `deleted`, so the counters have to outlive the feeders: the
// tests declare them before the pool.
struct Counters {
    std::atomic<int> deleted{0};
    std::atomic<int> started{0};
};

// Runs until asked to quit, or returns at once when `oneShot`; with `deaf`
// it ignores quit requests until `release` is set.
class TestFeeder : public KFeeder {
public:
    TestFeeder(BHandler* owner, Counters* counters, bool oneShot = false,
               std::atomic<bool>* release = nullptr)
        : KFeeder(owner, B_NORMAL_PRIORITY), fCounters(counters), fOneShot(oneShot),
          fRelease(release) {}
    ~TestFeeder() override { fCounters->deleted++; }

    int32 Main() override {
        fCounters->started++;
        if (fOneShot)
            return 0;
        for (;;) {
            // With a release flag the state is not looked at, so a quit request goes unnoticed
            // until the flag is set. Without one the loop sees a quit request within about one
            // snooze.
            if (fRelease != nullptr) {
                if (fRelease->load())
                    return 0;
            } else if (State() == K_FEEDER_QUIT) {
                return 0;
            }
            snooze(500);
        }
    }

private:
    Counters* fCounters;
    bool fOneShot;
    std::atomic<bool>* fRelease;
};

TEST(FeederPoolTest, StopAllStopsOnlyTheOwnersFeeders) {
    BHandler ownerA("a"), ownerB("b");
    Counters counters;
    KPooler pool;
    ASSERT_EQ(pool.AddFeeder(new TestFeeder(&ownerA, &counters)), B_OK);
    ASSERT_EQ(pool.AddFeeder(new TestFeeder(&ownerB, &counters)), B_OK);
    ASSERT_EQ(pool.AddFeeder(new TestFeeder(&ownerA, &counters)), B_OK);
    ASSERT_TRUE(WaitUntil([&] { return counters.started.load() == 3; }));

    // StopAll returns how many matching feeders still run, so 0 means that all of them ended. Two
    // of the three belong to `ownerA`: two are deleted and one stays.
    EXPECT_EQ(pool.StopAll(&ownerA), 0);
    EXPECT_EQ(counters.deleted, 2);
    EXPECT_EQ(pool.CountFeeders(), 1);

    // A null owner matches the feeders of every owner, which takes the remaining one.
    EXPECT_EQ(pool.StopAll(nullptr), 0);
    EXPECT_EQ(counters.deleted, 3);
    EXPECT_EQ(pool.CountFeeders(), 0);
}

TEST(FeederPoolTest, FinishedFeederStaysUntilTheNextAdd) {
    BHandler owner("owner");
    Counters counters;
    KPooler pool;
    auto* oneShot = new TestFeeder(&owner, &counters, true);
    ASSERT_EQ(pool.AddFeeder(oneShot), B_OK);
    // Reading `oneShot` after its run is valid only because the pool keeps a finished feeder until
    // the next AddFeeder or CleanUp.
    ASSERT_TRUE(WaitUntil([&] { return oneShot->State() == KFeeder::K_FEEDER_FINISHED; }));
    EXPECT_EQ(pool.CountFeeders(), 1);
    EXPECT_EQ(counters.deleted, 0);

    // Adding sweeps out finished feeders. One leaves and one enters, so the count is still 1.
    ASSERT_EQ(pool.AddFeeder(new TestFeeder(&owner, &counters)), B_OK);
    EXPECT_EQ(counters.deleted, 1);
    EXPECT_EQ(pool.CountFeeders(), 1);
}

TEST(FeederPoolTest, FeederThatIgnoresQuitDoesNotHangStopAll) {
    BHandler owner("owner");
    Counters counters;
    std::atomic<bool> release{false};
    KPooler pool;
    auto* deaf = new TestFeeder(&owner, &counters, false, &release);
    ASSERT_EQ(pool.AddFeeder(deaf), B_OK);
    // Makes sure that the feeder is inside Main, so that StopAll has a running thread to wait for.
    ASSERT_TRUE(WaitUntil([&] { return counters.started.load() == 1; }));

    // The second argument limits the wait. The result 1 is the feeder that outlasted it; its state
    // already shows the quit request.
    EXPECT_EQ(pool.StopAll(&owner, 20000), 1);
    EXPECT_EQ(deaf->State(), KFeeder::K_FEEDER_QUIT);
    EXPECT_EQ(pool.CountFeeders(), 1) << "a feeder that still runs stays in the pool";
    EXPECT_EQ(counters.deleted, 0);

    // Main can return from here on. Finishing alone does not remove the feeder, so CleanUp has to
    // collect it.
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return deaf->State() == KFeeder::K_FEEDER_FINISHED; }));
    pool.CleanUp();
    EXPECT_EQ(counters.deleted, 1);
    EXPECT_EQ(pool.CountFeeders(), 0);
}

TEST(FeederPoolTest, FeederStopsByItself) {
    struct Row {
        const char* name;
        bool useOwner;   // StopAndQuit with its own owner, else Quit
        bool otherOwner; // StopAndQuit with another owner: nothing happens
    };
    const std::vector<Row> rows = {
        {"Quit", false, false},
        {"StopAndQuit by its owner", true, false},
        {"StopAndQuit by another owner", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BHandler owner("owner"), other("other");
        Counters counters;
        // No pool is involved here: a feeder that is stopped deletes itself. The deletion count is
        // read without a wait, so the call returns only after the deletion, and `feeder` must not
        // be used after that.
        auto* feeder = new TestFeeder(&owner, &counters);
        EXPECT_EQ(feeder->State(), KFeeder::K_FEEDER_CREATED);
        EXPECT_EQ(feeder->Owner(), &owner);
        ASSERT_EQ(feeder->Run(), B_OK);
        EXPECT_EQ(feeder->State(), KFeeder::K_FEEDER_RUNNING);
        if (!row.useOwner)
            feeder->Quit();
        else
            feeder->StopAndQuit(row.otherOwner ? &other : &owner);
        if (row.otherOwner) {
            EXPECT_EQ(counters.deleted, 0);
            EXPECT_EQ(feeder->State(), KFeeder::K_FEEDER_RUNNING);
            // The refused call left the feeder running. A null owner stops it whoever owns it, so
            // this row also ends with one deletion.
            feeder->StopAndQuit(nullptr);
        }
        EXPECT_EQ(counters.deleted, 1);
    }
}

TEST(FeederPoolTest, PoolRefusesNoFeederAndStopsWhatIsLeftWhenDeleted) {
    BHandler owner("owner");
    Counters counters;
    {
        // The inner scope runs the pool's destructor before the count is checked. It has to stop
        // and delete both feeders, as no StopAll comes first.
        KPooler pool;
        EXPECT_EQ(pool.AddFeeder(nullptr), B_BAD_VALUE);
        ASSERT_EQ(pool.AddFeeder(new TestFeeder(&owner, &counters)), B_OK);
        ASSERT_EQ(pool.AddFeeder(new TestFeeder(&owner, &counters)), B_OK);
        pool.SuspendAll(nullptr);
        pool.ResumeAll(&owner);
    }
    EXPECT_EQ(counters.deleted, 2);
}

} // namespace

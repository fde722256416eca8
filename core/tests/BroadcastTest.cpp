// Broadcast lists: order, removal, uniqueness and delivery to real loopers.
#include <KBroadcast.h>

#include "ThreadsTestSupport.h"

#include <Message.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using threads_test::RecordingLooper;
using threads_test::RunningLooper;

namespace {

// Every looper of a test appends its name here when a message arrives.
struct Arrivals {
    // Looper hooks append from their own threads while the test thread reads, so both sides take
    // this lock.
    std::mutex lock;
    std::vector<std::string> names;
    void Add(const char* name) {
        std::lock_guard guard(lock);
        names.push_back(name);
    }
    // Returns a copy taken under the lock. The list is never cleared within a test, so names from
    // successive deliveries add up.
    std::vector<std::string> Get() {
        std::lock_guard guard(lock);
        return names;
    }
};

class BroadcastTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (RecordingLooper* looper : {a.get(), b.get(), c.get()}) {
            looper->onMessage = [this, looper](BMessage*) { arrivals.Add(looper->Name()); };
        }
    }

    // Sends one message and waits for it at each looper named.
    std::vector<std::string> Deliver(KBroadcast& list, std::vector<RecordingLooper*> receivers,
                                     bool sync = false) {
        BMessage message('ping');
        EXPECT_EQ(sync ? list.BroadcastMessageSync(&message) : list.BroadcastMessage(&message),
                  B_OK);
        for (RecordingLooper* looper : receivers)
            EXPECT_NE(looper->Next(), nullptr) << looper->Name() << " got nothing";
        return arrivals.Get();
    }

    // Declared before the loopers, so it is destroyed after them: a hook that still runs during
    // their teardown appends to a live list.
    Arrivals arrivals;
    RunningLooper<RecordingLooper> a{"A"};
    RunningLooper<RecordingLooper> b{"B"};
    RunningLooper<RecordingLooper> c{"C"};
};

TEST_F(BroadcastTest, NewestTargetHearsFirst) {
    KBroadcast list;
    EXPECT_TRUE(list.AddTarget(nullptr, a.get(), false));
    EXPECT_TRUE(list.AddTarget(nullptr, b.get(), false));
    EXPECT_TRUE(list.AddTarget(nullptr, c.get(), false));
    // Synchronous sends fix the order of arrival.
    EXPECT_EQ(Deliver(list, {a.get(), b.get(), c.get()}, true),
              (std::vector<std::string>{"C", "B", "A"}));
}

TEST_F(BroadcastTest, RemovalTakesOutEveryCopyAndOnlyThose) {
    KBroadcast list;
    const BMessenger toA(nullptr, a.get()), toB(nullptr, b.get()), toC(nullptr, c.get());
    list.AddTarget(toA, false);
    list.AddTarget(toB, false);
    list.AddTarget(toB, false);
    list.AddTarget(toC, false);
    // With the unique flag false, the second add of B counts as an entry of its own: A, B, B, C.
    EXPECT_EQ(list.CountTargets(), 4);

    EXPECT_TRUE(list.RemoveTarget(toA)); // the oldest, at the end of the list
    EXPECT_EQ(list.CountTargets(), 3);
    EXPECT_TRUE(list.RemoveTarget(toB)); // added twice: both go
    EXPECT_EQ(list.CountTargets(), 1);
    // The answer is true even when nothing matched, so it cannot be used to tell whether a target
    // was in the list.
    EXPECT_TRUE(list.RemoveTarget(toA)); // absent: nothing changes
    EXPECT_EQ(list.CountTargets(), 1);
    EXPECT_EQ(Deliver(list, {c.get()}), (std::vector<std::string>{"C"}));
    EXPECT_EQ(a->Pending() + b->Pending(), 0u);
}

TEST_F(BroadcastTest, UniqueAddRefusesATargetAlreadyThere) {
    KBroadcast list;
    EXPECT_TRUE(list.AddTarget(nullptr, a.get(), true));
    EXPECT_FALSE(list.AddTarget(nullptr, a.get(), true));
    // Uniqueness is a matter of each call, not of the entry: A went in with the flag set, yet a
    // later add without it makes a second copy.
    EXPECT_TRUE(list.AddTarget(nullptr, a.get(), false));
    EXPECT_EQ(list.CountTargets(), 2);
    EXPECT_TRUE(list.RemoveTarget(nullptr, a.get()));
    EXPECT_EQ(list.CountTargets(), 0);
}

TEST_F(BroadcastTest, TargetThatIsGoneIsSkipped) {
    KBroadcast list;
    // A plain pointer, because a running looper deletes itself in Quit. Quit needs the looper
    // locked, and the pointer must not be used afterwards.
    auto* gone = new RecordingLooper("gone");
    gone->Run();
    list.AddTarget(nullptr, a.get(), false);
    list.AddTarget(nullptr, gone, false);
    list.AddTarget(nullptr, b.get(), false);
    ASSERT_TRUE(gone->Lock());
    gone->Quit();
    // The dead target sits between B and A in the list, so this shows that delivery goes on past
    // it and still answers B_OK.
    EXPECT_EQ(Deliver(list, {a.get(), b.get()}).size(), 2u);
    // Four, not two: the two arrivals of the asynchronous round are still recorded.
    EXPECT_EQ(Deliver(list, {a.get(), b.get()}, true).size(), 4u);
    EXPECT_EQ(list.BroadcastMessage(nullptr), B_BAD_VALUE);
}

} // namespace

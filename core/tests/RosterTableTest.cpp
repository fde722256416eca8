// The roster's table of mounted volumes is full at 100: further mounts are
// refused and nothing reads or writes past the table, even when many threads
// mount at once. (A process of its own: the table never empties.)

#include "VolumeTreeFixture.h"

#include <KVFS_Roster.h>

#include <Errors.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using namespace tree_test;

TEST(RosterTable, MountsBeyondTheTableAreRefusedAndLeaveTheHandlerUnmounted) {
    constexpr int32 kThreads = 4;
    constexpr int32 kPerThread = 30;
    std::mutex lock;
    std::vector<TestVolume*> refused;
    std::set<int32> devices;
    std::vector<std::thread> threads;
    for (int32 thread = 0; thread < kThreads; thread++) {
        threads.emplace_back([&] {
            for (int32 index = 0; index < kPerThread; index++) {
                auto* volume = new TestVolume();
                status_t status = universal_roster->MountDevice(volume);
                std::lock_guard<std::mutex> guard(lock);
                if (status == B_OK) {
                    devices.insert(volume->Device());
                } else {
                    EXPECT_EQ(status, B_DEVICE_FULL);
                    EXPECT_EQ(volume->Device(), -1);
                    refused.push_back(volume);
                }
                EXPECT_LE(universal_roster->CountMounts(), KVFS_Roster::kMaxVolumes);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(static_cast<int32>(devices.size()), KVFS_Roster::kMaxVolumes);
    EXPECT_EQ(*devices.rbegin(), -2);
    EXPECT_EQ(*devices.begin(), -(KVFS_Roster::kMaxVolumes + 1));
    EXPECT_EQ(static_cast<int32>(refused.size()), kThreads * kPerThread - KVFS_Roster::kMaxVolumes);
    EXPECT_EQ(universal_roster->CountMounts(), KVFS_Roster::kMaxVolumes);

    entry_ref beyond(-(KVFS_Roster::kMaxVolumes + 2), 0, "x");
    EXPECT_EQ(universal_roster->FindPureEntry(&beyond), nullptr);
    EXPECT_EQ(universal_roster->FindHandler(&beyond, false), nullptr);
    entry_ref last(-(KVFS_Roster::kMaxVolumes + 1), -1, "");
    EXPECT_NE(universal_roster->FindHandler(&last, false), nullptr);
    for (TestVolume* volume : refused)
        delete volume; // never mounted: still their maker's
}

// The VFS roster and the volume interfaces: device numbers, routing of refs
// to entries and handlers, plug-in order, mounting containers, watchers of a
// volume, mount notices and launching.

#include "VolumeTreeFixture.h"

#include <KEncapsuledEntry.h>
#include <KPureEntry.h>
#include <KVFS_Roster.h>

#include <Entry.h>
#include <EntryRef.h>
#include <Errors.h>
#include <File.h>
#include <NodeInfo.h>
#include <NodeMonitor.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace tree_test;

namespace {

// A new empty file in the test's folder, typed when `type` is given.
entry_ref make_file(const std::string& name, const char* type = nullptr) {
    // An existing file of the same name is emptied and used again.
    std::string path = ::testing::TempDir() + "/" + name;
    FILE* file = fopen(path.c_str(), "w");
    // The ASSERT macros need a function returning void, so failures here are only noted and the
    // null file has to be tested before fclose().
    EXPECT_NE(file, nullptr);
    if (file != nullptr)
        fclose(file);
    entry_ref ref;
    EXPECT_EQ(get_ref_for_path(path.c_str(), &ref), B_OK);
    if (type != nullptr) {
        // The type is written to the node itself, which is why the file is opened again for
        // reading and writing.
        BFile node(&ref, B_READ_WRITE);
        BNodeInfo info(&node);
        EXPECT_EQ(info.SetType(type), B_OK);
    }
    return ref;
}

// Plug-ins stay registered for the process: each test uses types of its own.
TestPlugin* register_plugin(const char* name, const char* type) {
    // The roster keeps using the plug-in after the test, so no test deletes it.
    auto* plugin = new TestPlugin(name, type);
    universal_roster->RegisterUniversalHandler(plugin);
    return plugin;
}

} // namespace

TEST(RosterMount, NumbersCountDownFromMinusTwoAndAreGivenOnce) {
    // Other tests in this process may have mounted volumes already, so expected numbers are worked
    // out from the count. With none before, first gets -2 and second -3.
    int32 before = universal_roster->CountMounts();
    auto* first = new TestVolume();
    auto* second = new TestVolume();
    EXPECT_EQ(first->Device(), -1);
    ASSERT_EQ(universal_roster->MountDevice(first), B_OK);
    ASSERT_EQ(second->MountDevice(), B_OK);
    EXPECT_EQ(first->Device(), -(before + 2));
    EXPECT_EQ(second->Device(), first->Device() - 1);
    // Mounting a mounted volume again succeeds but changes nothing: it keeps its number and the
    // count does not grow.
    EXPECT_EQ(universal_roster->MountDevice(first), B_OK);
    EXPECT_EQ(first->Device(), -(before + 2));
    EXPECT_EQ(universal_roster->CountMounts(), before + 2);
    EXPECT_EQ(universal_roster->FindHandler(first->Device()), first);
}

TEST(RosterMount, AFailedInitLeavesTheHandlerUnmountedAndItsNumberUnused) {
    auto* failing = new TestVolume();
    failing->initStatus = B_NO_MEMORY;
    int32 before = universal_roster->CountMounts();
    EXPECT_EQ(universal_roster->MountDevice(failing), B_NO_MEMORY);
    EXPECT_EQ(failing->Device(), -1);
    // The number the failed volume would have had leads nowhere. With no mounts before, that is
    // -2.
    EXPECT_EQ(universal_roster->FindHandler(-(before + 2)), nullptr);

    auto* next = new TestVolume();
    ASSERT_EQ(universal_roster->MountDevice(next), B_OK);
    // The failed number is skipped, not given to the next volume: from a count of 0, -2 is lost
    // and next becomes -3.
    EXPECT_EQ(next->Device(), -(before + 3));
    delete failing; // never mounted: still its maker's
}

TEST(RosterRouting, RefsGoToLocalEntriesOrMountedVolumesByTheirDevice) {
    auto* volume = new TestVolume();
    ASSERT_EQ(universal_roster->MountDevice(volume), B_OK);
    auto* file = new TestNode(volume->Top(), "inside", K_FILE_ENTRY);
    ASSERT_GE(file->ReserveNode(), 0);

    // Directory 0 is the volume's top folder, so this ref names the node created directly below
    // Top().
    entry_ref inside(volume->Device(), 0, "inside");
    EXPECT_EQ(universal_roster->FindPureEntry(&inside), file);

    // Device -1 means not mounted, so the roster makes a local entry without a handler. The caller
    // has to dispose of it, unlike the volume's own node found above.
    entry_ref unmountedHandler(-1, 5, "x");
    KPureEntry* local = universal_roster->FindPureEntry(&unmountedHandler);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->Handler(), nullptr);
    EXPECT_TRUE(local->Dispose());

    // The first number not yet given: with one volume mounted, -2 is in use and this is -3.
    entry_ref neverMounted(-(universal_roster->CountMounts() + 2), 0, "x");
    EXPECT_EQ(universal_roster->FindPureEntry(&neverMounted), nullptr);
    EXPECT_EQ(universal_roster->FindHandler(&neverMounted, false), nullptr);
    // INT32_MIN has no positive counterpart in 32 bits, so turning it into a table index would
    // overflow. The lookup has to answer null instead.
    entry_ref farAway(INT32_MIN, 0, "x");
    EXPECT_EQ(universal_roster->FindPureEntry(&farAway), nullptr);
    EXPECT_EQ(universal_roster->FindPureEntry(nullptr), nullptr);

    EXPECT_EQ(universal_roster->GetHandler(file), volume);
}

TEST(RosterRouting, RealDevicesGiveANewLocalHandlerEachTimeUnlessAskedNotTo) {
    entry_ref real = make_file("routing-real");
    // With true the roster offers only what it already has, and it has nothing for a real device.
    EXPECT_EQ(universal_roster->FindHandler(&real, true), nullptr);
    KVFS_FileHandler* first = universal_roster->FindHandler(&real, false);
    KVFS_FileHandler* second = universal_roster->FindHandler(&real, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Device(), -1); // a real volume is never mounted in the roster
    // Each handler was made for this call alone and belongs to the caller.
    delete first;
    delete second;

    // FindPureEntry() makes a local entry for device -1, but FindHandler() has no handler to give
    // for it, not even a new one.
    entry_ref none(-1, 0, "x");
    EXPECT_EQ(universal_roster->FindHandler(&none, false), nullptr);

    KEncapsuledEntry plain(&real);
    ASSERT_NE(plain.Entry(), nullptr);
    EXPECT_EQ(universal_roster->GetHandler(plain.Entry()), nullptr);
}

TEST(RosterPlugins, TheFirstRegisteredPluginThatTakesTheTypeWins) {
    const char* type = "application/x-vnd.corvane-test-order";
    // The type is passed in a writable buffer, so the literal is copied first.
    char mime[64];
    snprintf(mime, sizeof(mime), "%s", type);
    // Asked before registration, to show that no earlier plug-in takes this type.
    EXPECT_EQ(universal_roster->CanHandleFile(nullptr, mime), nullptr);
    EXPECT_EQ(universal_roster->HandleFile(nullptr, mime), nullptr);

    TestPlugin* first = register_plugin("first", type);
    register_plugin("second", type);
    EXPECT_EQ(universal_roster->CanHandleFile(nullptr, mime), first);
    KVFS_FileHandler* handler = universal_roster->HandleFile(nullptr, mime);
    ASSERT_NE(handler, nullptr);
    // One handler after both calls: CanHandleFile() only names the plug-in, while HandleFile() has
    // it make a volume.
    EXPECT_EQ(first->made.load(), 1);
    // The new handler is not mounted, so it is still the caller's to delete.
    EXPECT_EQ(handler->Device(), -1);
    delete handler;
    // The cast picks the overload that takes a plug-in; a bare nullptr would not say which one is
    // meant.
    EXPECT_EQ(universal_roster->HandleFile(nullptr, static_cast<KVFS_UniversalHandler*>(nullptr)),
              nullptr);
    // Only a lower bound, because plug-ins from other tests stay in the list.
    EXPECT_GE(universal_roster->UniversalHandlers()->CountItems(), 2);
}

TEST(RosterPlugins, InitPreparesEveryPlugin) {
    TestPlugin* plugin = register_plugin("prepared", "application/x-vnd.corvane-test-init");
    EXPECT_EQ(universal_roster->Init(), B_OK);
    // Exactly one, so registering and Init() together prepare a plug-in a single time.
    EXPECT_EQ(plugin->prepared.load(), 1);
}

TEST(RosterMount, MountEntryMountsAContainerOnceAndAnnouncesIt) {
    const char* type = "application/x-vnd.corvane-test-container";
    TestPlugin* plugin = register_plugin("container", type);
    // Set before anything is mounted, since the plug-in uses the list for the volumes it makes.
    plugin->topItems = {{"member.txt", K_FILE_ENTRY}};
    RecorderGuard watcher;
    // Watching starts before the mount, or the notice would be missed.
    ASSERT_EQ(universal_roster->WatchMount(watcher.Get()), B_OK);

    entry_ref archive = make_file("mount-entry.tst", type);
    KEncapsuledEntry container(&archive);
    ASSERT_NE(container.Entry(), nullptr);
    KVFS_FileHandler* volume = universal_roster->MountEntry(container.Entry());
    ASSERT_NE(volume, nullptr);
    EXPECT_LT(volume->Device(), -1);
    // Asking again, by entry or by ref, finds the mounted volume, so the plug-in has made only
    // one.
    EXPECT_EQ(universal_roster->MountEntry(container.Entry()), volume);
    EXPECT_EQ(universal_roster->HandleFile(&archive), volume);
    EXPECT_EQ(plugin->made.load(), 1);

    std::unique_ptr<BMessage> notice = watcher->WaitFor(B_NODE_MONITOR);
    ASSERT_NE(notice, nullptr) << "no mount notice";
    EXPECT_EQ(notice->GetInt32("opcode", -1), B_DEVICE_MOUNTED);
    // "new device" is the number given to the volume, while "device" and "directory" below name
    // the container file's own node.
    EXPECT_EQ(notice->GetInt32("new device", 0), volume->Device());
    node_ref file;
    ASSERT_EQ(container.Entry()->GetNodeRef(&file), B_OK);
    // The fallback -5 makes a missing field fail the comparison.
    EXPECT_EQ(notice->GetInt32("device", -5), file.device);
    EXPECT_EQ(notice->GetInt64("directory", -5), file.node);
    EXPECT_EQ(universal_roster->StopWatching(watcher.Get()), B_OK);

    entry_ref untyped = make_file("mount-untyped.txt");
    KEncapsuledEntry plain(&untyped);
    // No plug-in takes this file, so there is nothing to mount and the answer is null.
    EXPECT_EQ(universal_roster->MountEntry(plain.Entry()), nullptr);
    EXPECT_EQ(universal_roster->MountEntry(nullptr), nullptr);
}

TEST(RosterMount, WatchersThatStoppedHearNoMoreMounts) {
    RecorderGuard stopped;
    RecorderGuard still;
    ASSERT_EQ(universal_roster->WatchMount(BMessenger(stopped.Get())), B_OK);
    ASSERT_EQ(universal_roster->StopWatching(BMessenger(stopped.Get())), B_OK);
    ASSERT_EQ(universal_roster->WatchMount(still.Get()), B_OK);
    // A messenger without a target is refused at once.
    EXPECT_EQ(universal_roster->WatchMount(BMessenger()), B_ERROR);

    auto* volume = new TestVolume();
    // The volume gets a real file as its root, which gives the mount something to announce.
    volume->SetRoot(make_file("watched-mount"));
    ASSERT_EQ(universal_roster->MountDevice(volume), B_OK);
    // Waiting for the other watcher first proves the notice went out. Only then does syncing the
    // stopped one and counting 0 mean that it was left out.
    ASSERT_NE(still->WaitFor(B_NODE_MONITOR), nullptr);
    stopped->Sync();
    EXPECT_EQ(stopped->Count(), 0);
    universal_roster->StopWatching(still.Get());
}

TEST(VolumeWatchers, EachRegistrationIsGivenBackOnce) {
    RecorderGuard watcher;
    TestVolume volume;
    BMessenger messenger(watcher.Get());
    BMessenger other(universal_roster.Get());
    EXPECT_EQ(volume.RemoveMonitor(messenger), B_OK); // no watcher yet
    ASSERT_EQ(volume.AddMonitor(messenger), B_OK);
    // A second registration of the same watcher is counted but adds no second entry, so
    // CountMonitors() stays at 1.
    ASSERT_EQ(volume.AddMonitor(messenger), B_OK);
    EXPECT_EQ(volume.CountMonitors(), 1);
    // This messenger was never registered, so its removal fails and leaves the others as they
    // were.
    EXPECT_EQ(volume.RemoveMonitor(other), B_ERROR);
    // Two registrations need two removals. The first answers B_ERROR and keeps the watcher; the
    // second answers B_OK and takes it out.
    EXPECT_EQ(volume.RemoveMonitor(messenger), B_ERROR);
    EXPECT_EQ(volume.CountMonitors(), 1);
    EXPECT_EQ(volume.RemoveMonitor(messenger), B_OK);
    EXPECT_EQ(volume.CountMonitors(), 0);
}

TEST(VolumeWatchers, BroadcastsReachOnlyWatchersStillRegistered) {
    RecorderGuard kept;
    RecorderGuard gone;
    TestVolume volume;
    BMessage notice(B_NODE_MONITOR);
    notice.AddInt32("opcode", B_ENTRY_CREATED);
    volume.BroadcastMonitors(&notice); // no list: nothing happens

    BMessenger keptMessenger(kept.Get());
    BMessenger goneMessenger(gone.Get());
    volume.AddMonitor(keptMessenger);
    volume.AddMonitor(goneMessenger);
    volume.RemoveMonitor(goneMessenger);
    volume.BroadcastMonitors(&notice);
    // As with mounts, the kept watcher's notice shows that the broadcast is over before the
    // removed one is checked.
    ASSERT_NE(kept->WaitFor(B_NODE_MONITOR), nullptr);
    gone->Sync();
    EXPECT_EQ(gone->Count(), 0);
}

TEST(RosterLaunch, VirtualRefsGoThroughTheApplicationsHook) {
    auto* volume = new TestVolume();
    ASSERT_EQ(universal_roster->MountDevice(volume), B_OK);
    entry_ref virtualRef(volume->Device(), 0, "file.txt");
    // No hook is set yet, and a ref on a mounted volume cannot be launched without one.
    EXPECT_EQ(universal_roster->Launch("application/x-vnd.test", &virtualRef), B_NOT_SUPPORTED);

    std::string seenSignature;
    entry_ref seenRef;
    // The hook captures local variables by reference, so it must be cleared before the test
    // returns. The signature may be null and is tested before use.
    universal_roster->SetLaunchHook([&](const char* signature, const entry_ref* ref) {
        seenSignature = signature != nullptr ? signature : "";
        seenRef = *ref;
        return B_OK;
    });
    EXPECT_EQ(universal_roster->Launch("application/x-vnd.test", &virtualRef), B_OK);
    EXPECT_EQ(seenSignature, "application/x-vnd.test");
    EXPECT_EQ(seenRef, virtualRef);

    entry_ref unmounted(-1, 0, "file.txt");
    // The hook answers B_OK to everything, so B_ERROR here comes from the roster's own check of
    // the device.
    EXPECT_EQ(universal_roster->Launch("application/x-vnd.test", &unmounted), B_ERROR);
    EXPECT_EQ(universal_roster->Launch("application/x-vnd.test", nullptr), B_BAD_VALUE);
    universal_roster->SetLaunchHook(nullptr);
    EXPECT_EQ(universal_roster->Launch("application/x-vnd.test", &virtualRef), B_NOT_SUPPORTED);
}

TEST(ClaimedFiles, StopWatchingEndsTheRegistrationMadeWithTheVolume) {
    const char* type = "application/x-vnd.corvane-test-claimed-watch";
    TestPlugin* plugin = register_plugin("claimed-watch", type);
    plugin->topItems = {{"member", K_FILE_ENTRY}};
    entry_ref archive = make_file("claimed-watch.tst", type);
    KEncapsuledEntry container(&archive);
    ASSERT_NE(container.Entry(), nullptr);
    ASSERT_TRUE(container.Entry()->IsRoot());
    NameCollector listing;
    // Listing the file's contents makes the plug-in's volume and mounts it, so HandleFile() below
    // can find it.
    ASSERT_EQ(container.Entry()->Explore(&listing), B_OK);
    EXPECT_EQ(listing.names, std::vector<std::string>{"member"});
    KVFS_FileHandler* volume = universal_roster->HandleFile(&archive);
    ASSERT_NE(volume, nullptr);

    RecorderGuard watcher;
    BMessenger messenger(watcher.Get());
    ASSERT_EQ(container.Entry()->WatchNode(B_WATCH_DIRECTORY, messenger), B_OK);
    // Watching the entry also registers the messenger with the volume, and StopWatching() has to
    // give that registration back.
    EXPECT_EQ(volume->CountMonitors(), 1);
    container.Entry()->StopWatching(messenger);
    EXPECT_EQ(volume->CountMonitors(), 0) << "the volume still sends this watcher its notices";
}

TEST(ClaimedFiles, AVolumeThatCouldNotBeMountedBelongsToTheEntryThatMadeIt) {
    const char* type = "application/x-vnd.corvane-test-claimed-unmounted";
    TestPlugin* plugin = register_plugin("claimed-unmounted", type);
    // Makes the volumes of this plug-in fail when they are mounted.
    plugin->initStatus = B_NO_MEMORY;
    entry_ref archive = make_file("claimed-unmounted.tst", type);
    // Other tests leave volumes alive, so the live count is compared with its value before the
    // container exists.
    int32 before = TestVolume::live.load();
    {
        KEncapsuledEntry container(&archive);
        ASSERT_NE(container.Entry(), nullptr);
        NameCollector listing;
        EXPECT_NE(container.Entry()->Explore(&listing), B_OK);
        EXPECT_EQ(plugin->made.load(), 1);
        // A volume that failed to mount is not offered to others. Only the entry knows it, so the
        // entry has to free it.
        EXPECT_EQ(universal_roster->HandleFile(&archive), nullptr);
    }
    // The inner scope has ended, and the volume has gone with the entry that made it.
    EXPECT_EQ(TestVolume::live.load(), before);
}

// Views register and unregister on their own threads while the roster's
// thread broadcasts; run under TSan this shows any unguarded access.
TEST(VolumeWatchers, RegistrationsRaceBroadcastsSafely) {
    RecorderGuard steady;
    RecorderGuard coming;
    TestVolume volume;
    BMessenger steadyMessenger(steady.Get());
    ASSERT_EQ(volume.AddMonitor(steadyMessenger), B_OK);

    std::atomic<bool> done{false};
    std::thread churn([&] {
        BMessenger messenger(coming.Get());
        // The flag is read only between rounds, so each AddMonitor() is followed by its
        // RemoveMonitor() even when the test ends.
        while (!done.load()) {
            volume.AddMonitor(messenger);
            volume.RemoveMonitor(messenger);
        }
    });
    constexpr int32 kNotices = 200;
    BMessage notice(B_NODE_MONITOR);
    for (int32 index = 0; index < kNotices; index++)
        volume.BroadcastMonitors(&notice);
    done = true;
    // Joined before the volume is inspected, so the last removal is done and the locals used by
    // the thread are still alive.
    churn.join();

    // The steady watcher was registered throughout, so it must receive all 200 notices whatever
    // the other thread does to the list.
    for (int32 index = 0; index < kNotices; index++)
        ASSERT_NE(steady->WaitFor(B_NODE_MONITOR), nullptr) << index;
    // Only the steady watcher is left, since the other thread undid each of its registrations.
    EXPECT_EQ(volume.CountMonitors(), 1);
}
